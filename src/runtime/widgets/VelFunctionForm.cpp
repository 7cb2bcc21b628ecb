#include "runtime/widgets/VelFunctionForm.h"

#include "base/VelError.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "runtime/VelGlobalObjects.h"
#include "editors/widgets/VelDBGrid.h"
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
  FDBGrid = std::make_unique<TVelDBGrid>(FGrid);
  FStatus = new QLabel(this);
  layout->addWidget(FGrid, 1);
  layout->addWidget(FStatus);
}

Tfrm_sys_maintain::~Tfrm_sys_maintain() = default;

bool Tfrm_sys_maintain::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  FDBGrid->SetGlobalParamstr(GlobalParam->Str());
  if (FFunctionSchema->Grids().Exists(QStringLiteral("Default")))
    FDBGrid->Initialize(FFunctionSchema->Grids().Default());
  else if (FFunctionSchema->Datas().Count() > 0)
    FDBGrid->Initialize(FFunctionSchema->Datas().Default()->Name());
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

bool Tfrm_sys_maintain::Query() {
  Tcio_sys_data proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  TVelParameters session;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParam->Str(), QVariant(), session.Str(), rstno, rststr, rstrs) == 0) return false;
  // Columns from the data object's elements: only those its query returns
  // (a voucher's detail elements stay out of its header list).
  if (!FColumnsFitted && !FFunctionSchema->Grids().Exists(QStringLiteral("Default"))) {
    FDBGrid->RefreshColumns(rstrs);
    FColumnsFitted = true;
  }
  FDBGrid->SetRecordset(rstrs);
  FStatus->setText(QStringLiteral("共 %1 条记录").arg(FGrid->_RowCount()));
  return true;
}
