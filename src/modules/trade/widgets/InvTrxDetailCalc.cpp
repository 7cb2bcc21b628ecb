#include "modules/trade/widgets/InvTrxDetailCalc.h"

#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "core/cio_inv_special.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/widgets/VelCostingRun.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace InvTrxDetailCalcImpl {
QString IT(const char* utf8) { return QString::fromUtf8(utf8); }
QString DateText(const QDate& d) { return d.toString(Qt::ISODate); }
}  // namespace InvTrxDetailCalcImpl

using InvTrxDetailCalcImpl::IT;

QString VelCostingWindowFunction(const QString& Function, const QString& Caption) {
  return Function + QLatin1Char('-') + QString(Caption).replace(QLatin1Char('\\'), QLatin1Char('-'));
}

TfrmInvTrxDetailCalcSet::TfrmInvTrxDetailCalcSet(QWidget* AOwner) : Tfrm_sys_range_date_sel(AOwner) {
  setWindowTitle(IT("存货核价"));
  dat_begindate->setObjectName(IT("dat_begin"));
  dat_begindate->_EditLabel()->SetCaption(IT("开始日期"));
  dat_enddate->setObjectName(IT("dat_end"));
  dat_enddate->_EditLabel()->SetCaption(IT("截止日期"));
}

TfrmInvTrxDetailCalc::TfrmInvTrxDetailCalc(QWidget* AOwner) : TVelFunctionForm(AOwner, false) {
  setWindowTitle(IT("存货核价"));
  setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint);
  resize(720, 420);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  btn_Ok = new QPushButton(IT("核价"), this);
  btn_Ok->setObjectName(IT("btn_Ok"));
  btn_cancel = new QPushButton(IT("取消"), this);
  btn_cancel->setObjectName(IT("btn_cancel"));
  btn_cancel->setToolTip(IT("按ESC关闭"));
  btn_cancel->setShortcut(QKeySequence(Qt::Key_Escape));
  bar->addWidget(btn_Ok);
  bar->addWidget(btn_cancel);
  bar->addStretch(1);
  layout->addLayout(bar);
  grd_data = new TVELDBGrids(this);
  grd_data->setObjectName(IT("grd_data"));
  layout->addWidget(grd_data, 1);
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  DBGrid = std::make_unique<TVelDBGrid>(grd_data);
}

TfrmInvTrxDetailCalc::~TfrmInvTrxDetailCalc() = default;

bool TfrmInvTrxDetailCalc::FormInit() {
  const bool result = TVelFunctionForm::FormInit();
  SetFunctionSchema(CreateOwnFunctionSchema());
  DBGrid->SetGlobalParamstr(GlobalParamstr());
  DBGrid->SetShowCheckColumn(true);
  if (FunctionSchema()) DBGrid->Initialize(FunctionSchema()->Grids().Default());
  Tcio_sys_data proxy(GlobalParam->GetValue(IT("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(IT("begdate"), InvTrxDetailCalcImpl::DateText(FBeginDate));
  session.SetValue(IT("enddate"), InvTrxDetailCalcImpl::DateText(FEndDate));
  session.SetValue(IT("会话信息.操作名称"), IT("查询"));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) != 0) {
    if (const TVelRecordsetPtr rows = VarToRecordset(rstrs); rows && !rows->HasField(IT("selectcol")))
      rows->AddFilledField(IT("selectcol"), TVelFieldType::ftBoolean, 0, false);
    DBGrid->SetRecordset(rstrs);
  }
  return result;
}

void TfrmInvTrxDetailCalc::btn_OkClick() {
  const TVelRecordsetPtr rows = grd_data->DataSet();
  if (!rows || rows->IsEmpty()) return;
  Tcio_inv_special proxy(GlobalParam->GetValue(IT("帐套信息.帐套位置")).toString());
  proxy.SetSilenceMode(true);
  TVelParameters session;
  const QString prefix = FTableName + QLatin1Char('_');
  TVelCostingRun run;
  run.Ticked = true;
  run.PriceRow = [&](const TVelRecordset& row, QString& message) {
    session.SetValue(IT("begdate"), InvTrxDetailCalcImpl::DateText(FBeginDate));
    session.SetValue(IT("enddate"), InvTrxDetailCalcImpl::DateText(FEndDate));
    session.SetValue(IT("sCalcMeans"), row.HasField(prefix + IT("sIssCalcMeans")) ? row.Value(prefix + IT("sIssCalcMeans")).toString() : QString());
    session.SetValue(IT("会话信息.操作表名"), FTableName);
    for (const char* f : {"sItemCode", "sItemName", "sItemSpec", "sItemType", "sItemUom"}) {
      const QString field = prefix + IT(f);
      session.SetValue(IT(f), row.HasField(field) ? row.Value(field).toString() : QString());
    }
    int rstno = 0;
    QVariant rstrs;
    const bool ok = proxy.InvCalc(GlobalParamstr(), QVariant(), session.Str(), rstno, message, rstrs) == 1;
    return ok;
  };
  run.Run(rows);
}

TVelActionResult TInvTrxDetailCalc::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = SessionParam.GetValue(IT("会话信息.操作表名")).toString().trimmed();
  TfrmInvTrxDetailCalcSet dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  TVelParameters period(dialog.SessionParamstr());
  TVelParameters global(GlobalParamstr());
  global.SetValue(IT("功能信息.功能名称"),
                  VelCostingWindowFunction(GlobalParam.GetValue(IT("功能信息.功能名称")).toString(), ActionInfo().Caption()));
  TfrmInvTrxDetailCalc window;
  window.SetGlobalParamstr(global.Str());
  window.FTableName = table.isEmpty() ? VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam) : table;
  window.FBeginDate = QDate::fromString(period.GetValue(IT("begdate")).toString().left(10), Qt::ISODate);
  window.FEndDate = QDate::fromString(period.GetValue(IT("enddate")).toString().left(10), Qt::ISODate);
  window.FormInit();
  VelDialogs::ExecModal(&window);
  return result;
}
