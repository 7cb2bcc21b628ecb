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
// The text a flag column of a design row has to hold to count as set. ReadElement passes it to
// Row.Is for each yes/no column.
const QString Yes = QStringLiteral("是");
// The columns of an element row, in the order of ElementColumns.
enum TElementColumn {
  // The values count up from 0 and serve as positions in ElementColumns, so a new column has to be
  // inserted at the same place in both lists. Added to only one of them, it would shift the
  // columns behind it and fill elements from the wrong fields.
  ecCaption, ecFullName, ecTableName, ecFieldName, ecDataType, ecMaxLength, ecAttribute, ecIsAk,
  ecIsIndex, ecSection, ecFormula, ecReference, ecGroup, ecColSpan, ecRowSpan, ecPostfix,
  ecDefault, ecDataDicName, ecContent, ecAllowEmpty, ecLock, ecHint, ecMatch, ecEnabled,
  ecInteractive, ecWidth, ecDispPrecision, ecSumType, ecSumFormula, ecMultiColumn, ecStatistics, ecParamDepend
};
const char* const ElementColumns[] = {
    "sCaption", "sFullName", "sTableName", "sFieldName", "sDataType", "iMaxLength", "sAttribute", "sIsAk",
    "sIsIndex", "sSection", "sFormula", "sReference", "sGroup", "iColSpan", "iRowSpan", "sPostfix",
    "sDefault", "sDataDicName", "sContent", "sAllowEmpty", "sLock", "sHint", "sMatch", "sEnabled",
    "sInteractive", "iWidth", "iDispPrecision", "sSumType", "sSumFormula", "sMultiColumn", "sStatistics", "sParamDepend"};
// Accepts an optional sign, digits and an optional fraction: "12" and "-3.50" pass, while "1e5",
// ".5", "5." and an empty text do not. ApplyParameterBindings uses it to decide whether a value
// may stand unquoted in a condition.
bool IsPlainNumber(const QString& s) {
  static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
  return number.match(s).hasMatch();
}
// "$MasterTable" (capitals ignored) in a default element's text replaced by
// the data object's table.
QString WithMasterTable(const QString& Text, const QString& Table) {
  // Text without a dollar sign is returned at once. Otherwise a copy is changed, since replace
  // works in place: "$mastertable_hSheet" with the table "Orders" gives "Orders_hSheet".
  if (!Text.contains(QLatin1Char('$'))) return Text;
  return QString(Text).replace(QStringLiteral("$MasterTable"), Table, Qt::CaseInsensitive);
}
}  // namespace VelBuilderV43102Datas

using namespace VelBuilderV43102Datas;

// Builds at most one data object, from the current "Data" row, and fills it with default elements
// first and the function's own element rows after them. Without a "Data" row nothing is added, so
// later steps have to cope with an empty Datas list, as BuildStatistics does with its count check.
void TVelFunctionSchemaBuilderV43102::ReadDatas() {
  const TVelRecordsetPtr rows = GetDesignRecordset(QStringLiteral("Data"));
  if (rows->RecordCount() == 0) return;
  auto owned = std::make_unique<TVelDataInfo>();
  owned->SetName(DesignText(*rows, "sDataName"));
  owned->SetKind(DesignText(*rows, "sKind"));
  owned->SetCaption(DesignText(*rows, "sCaption"));
  owned->SetTableName(DesignText(*rows, "sTableName"));
  owned->SetSheet(DesignText(*rows, "sSheet"));
  // Add takes over ownership; the plain pointer it returns is what the rest of the method fills.
  TVelDataInfo* data = FFunctionSchema.Datas().Add(std::move(owned));

  // Only these two kinds of data object receive the default elements; for other kinds the element
  // rows are the whole list.
  if (VelSameText(data->Kind(), QStringLiteral("实体")) || VelSameText(data->Kind(), QStringLiteral("单据"))) {
    const TVelRecordsetPtr defaults = GetDesignRecordset(QStringLiteral("DefaultElement"));
    const TVelDesignFields row(*defaults, ElementColumns);
    for (; !defaults->Eof(); defaults->Next()) {
      std::unique_ptr<TVelElementInfo> e = ReadElement(row);
      // The table name is put in before the element is stored, so that the lookup by full name in
      // the element loop below compares real names and not the "$MasterTable" form.
      e->SetTableName(WithMasterTable(e->TableName(), data->TableName()));
      e->SetFullName(WithMasterTable(e->FullName(), data->TableName()));
      CompleteElement(*e, row, true, *data);
      data->AddElement(std::move(e));
    }
  }

  // The lookup in this loop also sees element rows already added, so of two element rows with one
  // full name the first is kept and the second dropped.
  const TVelRecordsetPtr elements = GetDesignRecordset(QStringLiteral("Element"));
  const TVelDesignFields row(*elements, ElementColumns);
  for (; !elements->Eof(); elements->Next()) {
    // A default element wins over an element row of the same name.
    if (data->FindElement(row.Text(ecFullName).trimmed())) continue;
    std::unique_ptr<TVelElementInfo> e = ReadElement(row);
    CompleteElement(*e, row, false, *data);
    data->AddElement(std::move(e));
  }
}

// Sets what depends on more than the row's own columns. Default elements get the key mark for
// hSheet when the data object names a sheet; ordinary elements get their sequence number instead,
// which is looked up by table and field.
void TVelFunctionSchemaBuilderV43102::CompleteElement(TVelElementInfo& Element, const TVelDesignFields& Row,
                                                      bool IsDefault, const TVelDataInfo& Data) const {
  if (IsDefault) {
    if (VelSameText(Element.FieldName(), QStringLiteral("hSheet")) && !Data.Sheet().isEmpty()) Element.SetIsAK(true);
  } else {
    Element.SetSequenceNo(FindSequenceNo(Element.TableName(), Element.FieldName()));
  }
  const QString paramDepend = Row.Text(ecParamDepend);
  // The parameter can only hide an element, not bring back one that its row already hides. Both
  // the visible flag and the interactive means have to change, because grid columns take their
  // visibility from the flag while form edits test for imHide.
  if (Element.Visible() && !paramDepend.isEmpty()) {
    Element.SetVisible(IsParamYes(paramDepend));
    if (!Element.Visible()) Element.SetInteractiveMeans(imHide);
  }
}

// Turns the current row into a free-standing element that the caller owns. Names and the data type
// are trimmed because they are compared later; the other texts are kept as they stand in the row.
std::unique_ptr<TVelElementInfo> TVelFunctionSchemaBuilderV43102::ReadElement(const TVelDesignFields& Row) const {
  auto e = std::make_unique<TVelElementInfo>();
  e->SetCaption(Row.Text(ecCaption).trimmed());
  e->SetFullName(Row.Text(ecFullName).trimmed());
  e->SetTableName(Row.Text(ecTableName).trimmed());
  e->SetFieldName(Row.Text(ecFieldName).trimmed());
  const QString dataType = Row.Text(ecDataType).trimmed();
  const TVelDataType type = DataTypeFromName(dataType);  // raises for an unknown name
  e->SetDataType(dataType);
  e->SetMaxLength(Row.Int(ecMaxLength));
  // The precision follows from the data type, not from a column of the row. The number of decimals
  // to show is separate and comes from iDispPrecision further down.
  e->SetPrecision(GetDataTypeScale(type));
  e->SetAttribute(StrToElementAttribute(Row.Text(ecAttribute)));
  e->SetIsAK(Row.Is(ecIsAk, Yes));
  e->SetIsIndex(Row.Is(ecIsIndex, Yes));
  e->SetSection(Row.Text(ecSection));
  e->SetFormula(Row.Text(ecFormula));
  e->SetReference(Row.Text(ecReference));
  e->SetGroup(Row.Text(ecGroup));
  e->SetColSpan(Row.Int(ecColSpan));
  e->SetRowSpan(Row.Int(ecRowSpan));
  e->SetPostfix(Row.Text(ecPostfix));
  e->SetDefault(Row.Text(ecDefault));
  e->SetDataDicName(Row.Text(ecDataDicName));
  e->SetContent(Row.Text(ecContent));
  e->SetAllowEmpty(Row.Is(ecAllowEmpty, Yes));
  e->SetLock(Row.Is(ecLock, Yes));
  e->SetHint(Row.Text(ecHint));
  e->SetMatch(Row.Text(ecMatch));
  e->SetEnabled(Row.Is(ecEnabled, Yes));
  const QString interactive = Row.Text(ecInteractive);
  // One column feeds two settings: the visible flag here and the interactive means near the end.
  e->SetVisible(interactive != QStringLiteral("隐藏"));
  e->SetWidth(Row.Int(ecWidth));
  e->SetDisplayPrecision(Row.Int(ecDispPrecision));
  e->SetSumType(Row.Text(ecSumType));
  e->SetSumFormula(Row.Text(ecSumFormula));
  e->SetMultiColumn(Row.Is(ecMultiColumn, Yes));
  e->SetStatisticsMeans(StrToStatisticsMeans(Row.Text(ecStatistics)));
  e->SetInteractiveMeans(StrToInteractiveMeans(interactive));
  return e;
}

// Scans FSequenceNos by row index, so the recordset has to be loaded before elements are read. The
// first row whose table and field both match, capitals ignored, decides. An empty result stands
// for no sequence number, whether no row matched or the name was null.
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

// Fetches the parameter bindings, stores them as global parameters and turns each one that matches
// an element into a fixed default, a hidden filter and a hint. It needs the elements in place, and
// has to run before forms are made from them, because EditFromElement copies Default and Enabled
// at that moment.
void TVelFunctionSchemaBuilderV43102::ApplyParameterBindings() {
  Tcio_sys_function proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  const QVariant none = TVelParameters().Str();
  // A result of 0 leaves the global parameters and the elements as they were, including bindings
  // stored earlier.
  if (proxy.GetParamBind(FGlobalParam.Str(), none, none, rstno, rststr, rstrs) == 0) return;

  const QString prefix = QStringLiteral("参数绑定.");
  QStringList stale;
  // The names are collected first and cleared afterwards, since this recordset belongs to
  // FGlobalParam itself and SetValue should not work on it during the scan.
  const TVelRecordset& names = *FGlobalParam.Recordset();
  for (int i = 0, n = names.RecordCount(); i < n; ++i) {
    QStringView name;
    if (names.TextViewAt(i, TVelParameters::pcName, name) ? name.startsWith(prefix, Qt::CaseInsensitive)
                                                           : names.TextAt(i, TVelParameters::pcName).startsWith(prefix, Qt::CaseInsensitive))
      stale << names.TextAt(i, TVelParameters::pcName);
  }
  // Old bindings are emptied before the new ones are written, so a parameter that is no longer
  // bound does not keep its former value.
  for (const QString& name : stale) FGlobalParam.SetValue(name, QVariant());
  bool bound = false;
  if (const TVelRecordsetPtr rows = VarToRecordset(rstrs)) {
    for (rows->First(); !rows->Eof(); rows->Next()) {
      FGlobalParam.SetValue(prefix + DesignText(*rows, "sParamName"), DesignText(*rows, "sParamValue"));
      bound = true;
    }
  }
  // Without any binding, old or new, no element has one.
  if (!bound && stale.isEmpty()) return;

  TVelDataInfo* data = FFunctionSchema.DefaultDataObject();
  QString where, hint, joiner;
  for (int i = 0; i < data->ElementCount(); ++i) {
    TVelElementInfo* e = data->Element(i);
    const QVariant v = FGlobalParam.GetValue(prefix + e->FieldName());
    const QString value = v.toString();
    // A missing, null or empty value and the text "0" all mean that the field is not bound.
    if (VarIsEmptyOrNull(v) || value.isEmpty() || value == QStringLiteral("0")) continue;
    e->SetDefault(value);
    e->SetEnabled(false);
    hint += e->Caption() + QStringLiteral(" = ") + value + QStringLiteral("  ");
    // A numeric field takes the value as a number; a value that is no plain
    // number stays a quoted text, so it can never add to the condition.
    const bool number = IsNumericTypeName(e->DataType()) && VelBuilderV43102Datas::IsPlainNumber(value);
    const QString literal = number ? value : VelSqlQuoted(value);
    where += joiner + e->TableName() + QLatin1Char('.') + e->FieldName() + QStringLiteral(" = ") + literal;
    // The joiner is empty for the first term only. With iDept bound to 7 and sCode to A1 in the
    // table Orders, the condition becomes Orders.iDept = 7 AND Orders.sCode = followed by the
    // quoted A1.
    joiner = QStringLiteral(" AND ");
  }
  // The filter is checked but hidden and disabled, so the condition is in force without being
  // offered for change. The parentheses keep the AND chain together as one term.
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

// Sorts the elements of the first data object into grouping fields and result fields by their
// statistics means. The lists are not cleared first, so it is meant to run once per schema, after
// the elements are complete.
void TVelFunctionSchemaBuilderV43102::BuildStatistics(bool LeaveOutInputAndHidden) {
  if (FFunctionSchema.Datas().Count() == 0) return;
  const TVelDataInfo* data = FFunctionSchema.Datas().GetItem(0);
  TVelStatisticsInfo& stats = FFunctionSchema.StatisticsInfo();
  for (int i = 0; i < data->ElementCount(); ++i) {
    const TVelElementInfo* e = data->Element(i);
    if (e->StatisticsMeans() == smNone) continue;
    if (LeaveOutInputAndHidden && (e->InteractiveMeans() == imInput || e->InteractiveMeans() == imHide)) continue;
    // Grouping and multi-column elements both become grouping fields. For the remaining means the
    // value itself is passed on as the sum type of a result field.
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

// Applies the script's masks to elements that already exist. A mask can hide or disable but not
// show or enable, and names or mask types that are not known are passed over. Forms and grids copy
// these settings, so masks have to be read before those are built from the elements.
void TVelFunctionSchemaBuilderV43102::ReadElementMasks(const TVelScriptElement& Node) {
  for (TVelScriptElement c = Node.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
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
