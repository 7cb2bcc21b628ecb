/*
 * Plans ticked MRP or MES rows level by level and lets the user confirm the planned rows in a
 * modal preview. For each row GenerateRecord builds a TVelMrpPlanCalc and gives it callbacks to
 * query, store, preview, append and report, so the calculation works through this form.
 * BeforeGenerate keeps a copy of the globals for queries that ask for the form's own. The MES
 * variant changes only the setup, while the related-requirement form stores the captured values
 * directly.
 */
#include "modules/production/widgets/MrpPlanCalcForms.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "modules/production/VelMrpPlanCalc.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

// ---- 物料计划生成预览 -------------------------------------------------------------

Tfrm_mrp_calc_preview::Tfrm_mrp_calc_preview(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("物料计划生成预览"));
  resize(760, 420);
  auto* layout = new QVBoxLayout(this);
  pnl_button = new QWidget(this);
  pnl_button->setObjectName(QStringLiteral("pnl_button"));
  auto* bar = new QHBoxLayout(pnl_button);
  bar->setContentsMargins(0, 0, 0, 0);
  btn_Ok = new QPushButton(QStringLiteral("确定"), pnl_button);
  btn_Ok->setObjectName(QStringLiteral("btn_Ok"));
  btn_cancel = new QPushButton(QStringLiteral("取消"), pnl_button);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  btn_cancel->setToolTip(QStringLiteral("按ESC关闭"));
  bar->addWidget(btn_Ok);
  bar->addWidget(btn_cancel);
  bar->addStretch(1);
  layout->addWidget(pnl_button);
  grd_data = new TVELDBGrids(this);
  grd_data->setObjectName(QStringLiteral("grd_data"));
  // The planned rows are shown, not edited: the level is confirmed or dropped as a whole.
  grd_data->SetReadOnly(true);
  layout->addWidget(grd_data, 1);
  connect(btn_Ok, &QPushButton::clicked, this, [this] { btn_OkClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  // Wraps grd_data, which the form owns as a Qt child. As a member the wrapper is destroyed before
  // the base class deletes the child widgets.
  DBGrid = std::make_unique<TVelDBGrid>(grd_data);
}

// Defined here because TVelDBGrid is only forward-declared in the header.
Tfrm_mrp_calc_preview::~Tfrm_mrp_calc_preview() = default;

// The grid definition, recordset and globals must be set before this call, as ShowMrpCalcPreview
// does; a recordset set later would not reach the grid.
bool Tfrm_mrp_calc_preview::FormInit() {
  const bool result = TVelForm::FormInit();
  const QString iconDir = GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  for (QPushButton* b : {btn_Ok, btn_cancel}) {
    // Keeps the Esc hint that the constructor gave btn_cancel; only btn_Ok gets its caption as
    // tooltip.
    if (b->toolTip().isEmpty()) b->setToolTip(b->text());
    const QPixmap picture(iconDir + b->text() + QStringLiteral(".bmp"));
    if (!picture.isNull()) b->setIcon(QIcon(picture));
  }
  DBGrid->SetGlobalParamstr(GlobalParamstr());
  DBGrid->SetShowCheckColumn(false);
  // The definition is optional; without one the recordset is still handed to the grid.
  if (FGridInfo) DBGrid->Initialize(FGridInfo);
  DBGrid->_ClearRows();
  DBGrid->SetRecordset(FRecordset);
  return result;
}

// GridInfo is only borrowed and must stay valid until the dialog closes. Any result other than
// mrOk, Esc included, counts as a refusal.
bool ShowMrpCalcPreview(const QVariant& GlobalParamstr, const TVelGridInfo* GridInfo, const QVariant& Rows) {
  Tfrm_mrp_calc_preview form;
  form.SetGlobalParamstr(GlobalParamstr);
  form.SetGridInfo(GridInfo);
  form.SetRecordset(Rows);
  form.FormInit();
  return VelDialogs::ExecModal(&form) == mrOk;
}

// ---- MRP计算 ---------------------------------------------------------------------

TVelMrpPlanCalcSetup TfrmMrpPlanMRPCalc::Setup() const { return TVelMrpPlanCalcSetup(); }

// Besides naming the MES tables, Mes makes GenerateRecord pass an empty append callback.
TVelMrpPlanCalcSetup TfrmMesPlanCalc::Setup() const {
  TVelMrpPlanCalcSetup setup;
  setup.PlanTable = QStringLiteral("mes_plan");
  setup.BomTable = QStringLiteral("mes_bom");
  setup.ItemTable = QStringLiteral("mes_item");
  setup.Mes = true;
  return setup;
}

void TfrmMrpPlanMRPCalc::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
  // A marquee fits here because the status callback reports text and no amount of progress.
  if (RunIndicator()) RunIndicator()->SetShowMarquee(true);
  FOwnGlobal = GlobalParamstr();
}

// The outcome reaches the user through messages and the preview, not through the return value,
// which is false even after a complete run.
bool TfrmMrpPlanMRPCalc::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  // Covers a call that BeforeGenerate did not precede.
  if (FOwnGlobal.isNull()) FOwnGlobal = GlobalParamstr();
  const TVelMrpPlanCalcSetup setup = Setup();
  const QString location = VelSuiteLocation(*GlobalParam);
  // The flag own chooses between the saved globals and the current ones. Each query uses a new
  // proxy, and only the answer 1 counts as success.
  auto query = [this, location](bool own, TVelParameters& session, QVariant& rows) {
    Tcio_sys_data proxy(location);
    return proxy.query(own ? FOwnGlobal : GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rows) == 1;
  };
  auto insert = [this](TVelParameters& session, QVariant& rows) { return InsertTargetRecord(session, rows, false); };
  // The definition "预览" is looked up in the function schema for each preview; the user's answer
  // goes back to the calculation.
  auto preview = [this](const TVelRecordsetPtr& rows) {
    return ShowMrpCalcPreview(GlobalParamstr(), FunctionSchema()->Grids().Find(QStringLiteral("预览")), VarFromRecordset(rows));
  };
  auto append = [this](const QVariant& rows) { AppendGeneratedRecord(rows, true); };
  auto inform = [](const QString& text) { VelDialogs::ShowInfo(text); };
  auto status = [this](const QString& text) {
    // Asked for at each report, as there may be no indicator.
    if (TVelProgressIndicator* indicator = RunIndicator()) indicator->SetText(text);
  };
  // The callbacks capture this form, so the calculation stays local and ends with the call.
  TVelMrpPlanCalc calc(setup, query, insert, preview, setup.Mes ? TVelMrpPlanCalc::TAppend() : append, status, inform);
  try {
    // The ticked plan by its record id, a whole number or nothing.
    bool ok = false;
    // " 12 " gives 12, while an empty text, "12.5" or "abc" fails the conversion and runs with 0.
    const qint64 rid = CaptureParam().GetValue(QStringLiteral("rid")).toString().trimmed().toLongLong(&ok);
    calc.Run(ok ? rid : 0);
  } catch (const EVelError& e) {
    ShowMessageBox(e.Message(), TVelMsgIcon::Information);
  }
  // The ticked rows stay in the list.
  return false;
}

// ---- 相关需求 --------------------------------------------------------------------

bool TfrmMpsRelRequireCalc::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  QVariant rows;
  // The insert's answer decides the result. The returned rows are dropped, so nothing is added to
  // the grid or exploded here.
  return InsertTargetRecord(CaptureParam(), rows, false);
}
