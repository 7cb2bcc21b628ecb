// The data object and its elements from the design rows, and what is derived
// from the finished elements: parameter bindings, statistics, element masks.
#include "core/VelDataTypes.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_function.h"
#include "core/VelDesignRows.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaBuilderV43102.h"
#include "definitions/VelScriptXml.h"
#include "core/VelTextTables.h"

#include <QRegularExpression>

namespace VelBuilderV43102Datas {
bool IsYes(const QString& s) { return s == QStringLiteral("是"); }
bool IsPlainNumber(const QString& s) {
  static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
  return number.match(s).hasMatch();
}
}  // namespace VelBuilderV43102Datas

using namespace VelBuilderV43102Datas;

void TVelFunctionSchemaBuilderV43102::ReadDatas() {
  const TVelRecordsetPtr rows = GetDesignRecordset(QStringLiteral("Data"));
  if (rows->RecordCount() == 0) return;
  auto owned = std::make_unique<TVelDataInfo>();
  owned->SetName(DesignText(*rows, "sDataName"));
  owned->SetKind(DesignText(*rows, "sKind"));
  owned->SetCaption(DesignText(*rows, "sCaption"));
  owned->SetTableName(DesignText(*rows, "sTableName"));
  owned->SetSheet(DesignText(*rows, "sSheet"));
  TVelDataInfo* data = FFunctionSchema.Datas().Add(std::move(owned));

  if (VelSameText(data->Kind(), QStringLiteral("实体")) || VelSameText(data->Kind(), QStringLiteral("单据"))) {
    const TVelRecordsetPtr defaults = GetDesignRecordset(QStringLiteral("DefaultElement"));
    for (; !defaults->Eof(); defaults->Next()) {
      std::unique_ptr<TVelElementInfo> e = ReadElement(*defaults);
      e->SetTableName(QString(e->TableName()).replace(QStringLiteral("$MasterTable"), data->TableName(), Qt::CaseInsensitive));
      e->SetFullName(QString(e->FullName()).replace(QStringLiteral("$MasterTable"), data->TableName(), Qt::CaseInsensitive));
      CompleteElement(*e, *defaults, true, *data);
      data->AddElement(std::move(e));
    }
  }

  const TVelRecordsetPtr elements = GetDesignRecordset(QStringLiteral("Element"));
  for (; !elements->Eof(); elements->Next()) {
    // A default element wins over an element row of the same name.
    if (data->FindElement(DesignText(*elements, "sFullName").trimmed())) continue;
    std::unique_ptr<TVelElementInfo> e = ReadElement(*elements);
    CompleteElement(*e, *elements, false, *data);
    data->AddElement(std::move(e));
  }
}

void TVelFunctionSchemaBuilderV43102::CompleteElement(TVelElementInfo& Element, const TVelRecordset& Row,
                                                      bool IsDefault, const TVelDataInfo& Data) const {
  if (IsDefault) {
    if (VelSameText(Element.FieldName(), QStringLiteral("hSheet")) && !Data.Sheet().isEmpty()) Element.SetIsAK(true);
  } else {
    Element.SetSequenceNo(FindSequenceNo(Element.TableName(), Element.FieldName()));
  }
  const QString paramDepend = DesignText(Row, "sParamDepend");
  if (Element.Visible() && !paramDepend.isEmpty()) {
    Element.SetVisible(IsParamYes(paramDepend));
    if (!Element.Visible()) Element.SetInteractiveMeans(imHide);
  }
}

std::unique_ptr<TVelElementInfo> TVelFunctionSchemaBuilderV43102::ReadElement(const TVelRecordset& Row) const {
  auto e = std::make_unique<TVelElementInfo>();
  e->SetCaption(DesignText(Row, "sCaption").trimmed());
  e->SetFullName(DesignText(Row, "sFullName").trimmed());
  e->SetTableName(DesignText(Row, "sTableName").trimmed());
  e->SetFieldName(DesignText(Row, "sFieldName").trimmed());
  const QString dataType = DesignText(Row, "sDataType").trimmed();
  const TVelDataType type = DataTypeFromName(dataType);  // raises for an unknown name
  e->SetDataType(dataType);
  e->SetMaxLength(DesignInt(Row, "iMaxLength"));
  e->SetPrecision(GetDataTypeScale(type));
  e->SetAttribute(StrToElementAttribute(DesignText(Row, "sAttribute")));
  e->SetIsAK(IsYes(DesignText(Row, "sIsAk")));
  e->SetIsIndex(IsYes(DesignText(Row, "sIsIndex")));
  e->SetSection(DesignText(Row, "sSection"));
  e->SetFormula(DesignText(Row, "sFormula"));
  e->SetReference(DesignText(Row, "sReference"));
  e->SetGroup(DesignText(Row, "sGroup"));
  e->SetColSpan(DesignInt(Row, "iColSpan"));
  e->SetRowSpan(DesignInt(Row, "iRowSpan"));
  e->SetPostfix(DesignText(Row, "sPostfix"));
  e->SetDefault(DesignText(Row, "sDefault"));
  e->SetDataDicName(DesignText(Row, "sDataDicName"));
  e->SetContent(DesignText(Row, "sContent"));
  e->SetAllowEmpty(IsYes(DesignText(Row, "sAllowEmpty")));
  e->SetLock(IsYes(DesignText(Row, "sLock")));
  e->SetHint(DesignText(Row, "sHint"));
  e->SetMatch(DesignText(Row, "sMatch"));
  e->SetEnabled(IsYes(DesignText(Row, "sEnabled")));
  const QString interactive = DesignText(Row, "sInteractive");
  e->SetVisible(interactive != QStringLiteral("隐藏"));
  e->SetWidth(DesignInt(Row, "iWidth"));
  e->SetDisplayPrecision(DesignInt(Row, "iDispPrecision"));
  e->SetSumType(DesignText(Row, "sSumType"));
  e->SetSumFormula(DesignText(Row, "sSumFormula"));
  e->SetMultiColumn(IsYes(DesignText(Row, "sMultiColumn")));
  e->SetStatisticsMeans(StrToStatisticsMeans(DesignText(Row, "sStatistics")));
  e->SetInteractiveMeans(StrToInteractiveMeans(interactive));
  return e;
}

QString TVelFunctionSchemaBuilderV43102::FindSequenceNo(const QString& TableName, const QString& FieldName) const {
  const TVelRecordset& rs = *FSequenceNos;
  const int table = rs.FieldByName(QStringLiteral("sTableName"));
  const int field = rs.FieldByName(QStringLiteral("sFieldName"));
  const int name = rs.FieldByName(QStringLiteral("sName"));
  for (int row = 0; row < rs.RecordCount(); ++row) {
    if (VelSameText(rs.ValueAt(row, table).toString(), TableName) && VelSameText(rs.ValueAt(row, field).toString(), FieldName)) {
      const QVariant v = rs.ValueAt(row, name);
      return VarIsNull(v) ? QString() : v.toString();
    }
  }
  return QString();
}

void TVelFunctionSchemaBuilderV43102::ApplyParameterBindings() {
  Tcio_sys_function proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  const QVariant none = TVelParameters().Str();
  if (proxy.GetParamBind(FGlobalParam.Str(), none, none, rstno, rststr, rstrs) == 0) return;

  const QString prefix = QStringLiteral("参数绑定.");
  QStringList stale;
  for (int i = 0, n = FGlobalParam.Count(); i < n; ++i)
    if (FGlobalParam.GetName(i).startsWith(prefix, Qt::CaseInsensitive)) stale << FGlobalParam.GetName(i);
  for (const QString& name : stale) FGlobalParam.SetValue(name, QVariant());
  if (const TVelRecordsetPtr rows = VarToRecordset(rstrs)) {
    for (rows->First(); !rows->Eof(); rows->Next())
      FGlobalParam.SetValue(prefix + DesignText(*rows, "sParamName"), DesignText(*rows, "sParamValue"));
  }

  TVelDataInfo* data = FFunctionSchema.DefaultDataObject();
  QString where, hint, joiner;
  for (int i = 0; i < data->ElementCount(); ++i) {
    TVelElementInfo* e = data->Element(i);
    const QVariant v = FGlobalParam.GetValue(prefix + e->FieldName());
    const QString value = v.toString();
    if (VarIsEmptyOrNull(v) || value.isEmpty() || value == QStringLiteral("0")) continue;
    e->SetDefault(value);
    e->SetEnabled(false);
    hint += e->Caption() + QStringLiteral(" = ") + value + QStringLiteral("  ");
    // A numeric field takes the value as a number; a value that is no plain
    // number stays a quoted text, so it can never add to the condition.
    const bool number = IsNumericTypeName(e->DataType()) && VelBuilderV43102Datas::IsPlainNumber(value);
    const QString literal = number ? value : VelSqlQuoted(value);
    where += joiner + e->TableName() + QLatin1Char('.') + e->FieldName() + QStringLiteral(" = ") + literal;
    joiner = QStringLiteral(" AND ");
  }
  if (!where.isEmpty()) {
    auto filter = std::make_unique<TVelFilterInfo>();
    filter->SetCaption(QStringLiteral("__参数绑定__"));
    filter->SetChecked(true);
    filter->SetVisible(false);
    filter->SetEnabled(false);
    filter->SetOnWhereString(QLatin1Char('(') + where + QLatin1Char(')'));
    FFunctionSchema.Filters().Add(std::move(filter));
  }
  if (!hint.isEmpty()) FFunctionSchema.Hints().append(QStringLiteral("参数绑定: ") + hint);
}

void TVelFunctionSchemaBuilderV43102::BuildStatistics(bool LeaveOutInputAndHidden) {
  if (FFunctionSchema.Datas().Count() == 0) return;
  const TVelDataInfo* data = FFunctionSchema.Datas().GetItem(0);
  TVelStatisticsInfo& stats = FFunctionSchema.StatisticsInfo();
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    if (e->StatisticsMeans() == smNone) continue;
    if (LeaveOutInputAndHidden && (e->InteractiveMeans() == imInput || e->InteractiveMeans() == imHide)) continue;
    if (e->StatisticsMeans() == smGroupBy || e->StatisticsMeans() == smMultiColumn) {
      auto g = std::make_unique<TVelGroupByFieldInfo>();
      g->SetName(e->FullName());
      g->SetCaption(e->Caption());
      g->SetTableName(e->TableName());
      g->SetFieldName(e->FieldName());
      g->SetActive(true);
      stats.AddGroupByField(std::move(g));
    } else {
      auto r = std::make_unique<TVelResultFieldInfo>();
      r->SetName(e->FullName());
      r->SetCaption(e->Caption());
      r->SetSumType(e->StatisticsMeans());
      stats.AddResultField(std::move(r));
    }
  }
}

void TVelFunctionSchemaBuilderV43102::ReadElementMasks(const QDomElement& Node) {
  for (QDomElement c = Node.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
    const QString fullName = ReplaceWildcards(ScriptAttr(c, "FullName"));
    const QString maskType = ScriptAttr(c, "MaskType");
    TVelElementInfo* e = FFunctionSchema.DefaultDataObject()->FindElement(fullName);
    if (!e) continue;
    if (maskType == QStringLiteral("可见性")) {
      e->SetVisible(false);
      e->SetInteractiveMeans(imHide);
    } else if (maskType == QStringLiteral("可用性")) {
      e->SetEnabled(false);
    }
  }
}
