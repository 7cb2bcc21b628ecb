#include "runtime/widgets/VelFunctionForm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "runtime/VelGlobalObjects.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelRecordsetModel.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

bool TVelFunctionForm::FormInit() {
  const bool result = TVelForm::FormInit();
  const QString name = GlobalParam->GetValue(QStringLiteral("功能信息.功能名称")).toString();
  if (TVelGlobalObjects* objects = VelGlobalObjects())
    FFunctionSchema = objects->FunctionSchemaProvider().Get(name);
  else
    throw EVelError(QStringLiteral("没有登录会话，无法打开功能“%1”。").arg(name));
  // The window works with what the schema publishes of its data ("数据信息.*").
  GlobalParam->AddParamstr(FFunctionSchema->GlobalParamstr());
  return result;
}

Tfrm_sys_maintain::Tfrm_sys_maintain(QWidget* AOwner, bool IsMdiChild) : TVelFunctionForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("数据维护"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FGrid = new TVELDBGrids(this);
  FStatus = new QLabel(this);
  layout->addWidget(FGrid, 1);
  layout->addWidget(FStatus);
}

bool Tfrm_sys_maintain::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  Query();
  return result;
}

bool Tfrm_sys_maintain::PerformInvokeRefresh() { return Query(); }

void VelApplyElementColumns(QTableView* Grid, TVelRecordsetModel* Model, const TVelDataInfo* data) {
  const TVelRecordsetPtr& rows = Model->Recordset();
  if (!data || !rows) return;
  QHash<QString, QString> captions;
  QVector<QPair<int, int>> shown;  // element position, column
  for (int c = 0; c < rows->FieldCount(); ++c) {
    const QString name = rows->FieldDef(c).Name;
    const TVelElementInfo* e = data->FindElement(name);
    if (!e) continue;
    captions.insert(name, e->Caption().isEmpty() ? name : e->Caption());
    if (!e->Visible()) continue;
    int position = 0;
    while (position < data->ElementCount() && data->Element(position) != e) ++position;
    shown.append({position, c});
  }
  if (captions.isEmpty()) return;
  Model->SetCaptions(captions);
  std::sort(shown.begin(), shown.end());
  QHeaderView* header = Grid->horizontalHeader();
  for (int c = 0; c < rows->FieldCount(); ++c) Grid->setColumnHidden(c, true);
  for (int i = 0; i < shown.size(); ++i) {
    const int column = shown[i].second;
    Grid->setColumnHidden(column, false);
    header->moveSection(header->visualIndex(column), i);
    const int width = data->FindElement(rows->FieldDef(column).Name)->Width();
    if (width > 0) Grid->setColumnWidth(column, width);
  }
}

void Tfrm_sys_maintain::ApplyElementColumns(const TVelRecordsetPtr& rows) {
  const TVelDataInfo* data = FFunctionSchema ? FFunctionSchema->Datas().Default() : nullptr;
  QVector<TVelGridColumn> columns;
  if (data && rows) {
    QVector<QPair<int, TVelGridColumn>> shown;  // element position, column
    QVector<TVelGridColumn> hidden;
    for (int c = 0; c < rows->FieldCount(); ++c) {
      const TVelFieldDef& field = rows->FieldDef(c);
      TVelGridColumn column = VelFieldColumn(field);
      const TVelElementInfo* e = data->FindElement(field.Name);
      if (!e || !e->Visible()) {
        column.Visible = false;
        hidden << column;
        if (!e) continue;
      }
      if (!e->Caption().isEmpty()) column.Title = e->Caption();
      if (e->Width() > 0) column.Width = e->Width();
      column.Precision = e->Precision();
      if (VelFieldTypeIsNumeric(field.DataType) && e->DisplayPrecision() > 0) column.DispPrecision = e->DisplayPrecision();
      const QString sum = e->SumType();
      column.Footer.ValueType = sum == QStringLiteral("合计") ? fvtSum
                                : sum == QStringLiteral("平均") ? fvtAvg
                                : sum == QStringLiteral("计数") ? fvtCount
                                                                : fvtNon;
      if (!e->Visible()) {
        hidden.back() = column;
        hidden.back().Visible = false;
        continue;
      }
      int position = 0;
      while (position < data->ElementCount() && data->Element(position) != e) ++position;
      shown.append({position, column});
    }
    if (!shown.isEmpty()) {
      std::stable_sort(shown.begin(), shown.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      for (const auto& s : shown) columns << s.second;
      columns += hidden;
    }
  }
  // The first shown column counts the rows when no element sums anything.
  bool footers = false;
  for (const TVelGridColumn& c : columns) footers = footers || c.Footer.ValueType != fvtNon;
  if (!columns.isEmpty() && !footers) columns.first().Footer.ValueType = fvtCount;
  // The same columns as before keep the user's markers, widths and order.
  const QVector<TVelGridColumn>& current = FGrid->Columns();
  bool same = current.size() == columns.size();
  for (int c = 0; same && c < columns.size(); ++c)
    same = current[c].FieldName.compare(columns[c].FieldName, Qt::CaseInsensitive) == 0 && current[c].Title == columns[c].Title;
  if (!same) FGrid->SetColumns(columns);
}

bool Tfrm_sys_maintain::Query() {
  Tcio_sys_data proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  TVelParameters session;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParam->Str(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return false;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  ApplyElementColumns(rows);
  FGrid->Set_RecordSet(VarFromRecordset(rows));
  FStatus->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
  return true;
}
