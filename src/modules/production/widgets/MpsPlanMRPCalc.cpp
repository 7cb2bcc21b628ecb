/*
 * Turns ticked demand rows into stored plans and explodes them through their BOM. BeforeGenerate
 * builds one TVelPlanExplosion for the run, GenerateRecord gives it one source row per call, and
 * AfterGenerate drops it. The explosion stores and shows its records through callbacks into this
 * form. The manual variant first asks for dates and quantity, stores that plan itself and then
 * passes the stored row to the same explosion.
 */
#include "modules/production/widgets/MpsPlanMRPCalc.h"

#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/production/VelPlanExplosion.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "controls/VelEdit.h"
#include "core/widgets/VelDialogForm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QCheckBox>
#include <QFrame>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>

TfrmMpsPlanMRPCalc::TfrmMpsPlanMRPCalc(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}

// Defined here because the header only forward-declares TVelPlanExplosion, and unique_ptr needs
// the complete type to delete it.
TfrmMpsPlanMRPCalc::~TfrmMpsPlanMRPCalc() = default;

TVelPlanExplosionSetup TfrmMpsPlanMRPCalc::Setup() const { return TVelPlanExplosionSetup(); }

void TfrmMpsPlanMRPCalc::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
  StartExplosion();
}

// Setup() is virtual, so the manual variant gets its own setup without overriding this method.
// Both callbacks capture this, so the explosion must not outlive the form, which owns it. A second
// call replaces the earlier explosion.
void TfrmMpsPlanMRPCalc::StartExplosion() {
  auto insert = [this](TVelParameters& Session, QVariant& Rows) { return InsertTargetRecord(Session, Rows, false); };
  auto append = [this](const QVariant& Rows) { AppendGeneratedRecord(Rows, true); };
  FExplosion = std::make_unique<TVelPlanExplosion>(Setup(), VelSuiteLocation(*GlobalParam), GlobalParamstr(), insert, append);
}

// The reset comes after the base call, so Explosion() still answers while the base finishes the
// run.
void TfrmMpsPlanMRPCalc::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  FExplosion.reset();
}

// An EVelError ends this row only: its message is shown, false is returned and Abort stays
// untouched. Other exception types pass through.
bool TfrmMpsPlanMRPCalc::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  // Covers a call without BeforeGenerate; within a run the same explosion serves row after row.
  if (!FExplosion) StartExplosion();
  TVelParameters source;
  SourceRow(source);
  try {
    FExplosion->Explode(source);
    return true;
  } catch (const EVelError& e) {
    ShowMessageBox(e.Message(), TVelMsgIcon::Information);
    return false;
  }
}

void TfrmMpsPlanMRPCalc::SourceRow(TVelParameters& Source) const {
  // The captured values go in first, so a plan column of the same name is set after them.
  Source.AddParamstr(const_cast<TfrmMpsPlanMRPCalc*>(this)->CaptureParam().Str());
  const TVelRecordsetPtr& rows = Grid()->DataSet();
  const int row = CurrentSourceRow();
  const QString prefix = Setup().PlanTable + QLatin1Char('_');
  // Without a current row the source keeps just the captured values.
  if (!rows || row < 0 || row >= rows->RecordCount()) return;
  const QStringList names = rows->FieldNames();
  // With the plan table mps_plan the prefix is the 9 characters "mps_plan_", so mps_plan_sItemCode
  // is set as sItemCode. Columns of other tables are skipped.
  for (int f = 0; f < names.size(); ++f)
    if (names[f].startsWith(prefix, Qt::CaseInsensitive)) Source.SetValue(names[f].mid(prefix.size()), rows->ValueAt(row, f));
}

// ---- 手工排程 -----------------------------------------------------------------

Tfrm_mps_plan_mrp_manual::Tfrm_mps_plan_mrp_manual(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("手工排程"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(300, 220);
  // Generic, so date and number fields share one layout and keep their own pointer type. A field
  // runs from x = 100 to 270 in the 300 wide window, with its caption in the space to the left.
  auto place = [](auto* e, const char* name, const QString& caption, int top) {
    e->setObjectName(QString::fromLatin1(name));
    e->_EditLabel()->SetCaption(caption);
    e->Set_LabelPosition(lpLeft);
    e->SetBounds(100, top, 170, e->height());
    return e;
  };
  dat_dBegDate = place(new TVelDateTimeEdit(this), "dat_dBegDate", QStringLiteral("开始日期"), 20);
  dat_dEndDate = place(new TVelDateTimeEdit(this), "dat_dEndDate", QStringLiteral("截止日期"), 55);
  for (TVelDateTimeEdit* e : {dat_dBegDate, dat_dEndDate}) {
    e->Set_Kind(TDateTimeKind::dtkDate);
    e->Set_Empty(false);
  }
  flt_nProvQty = place(new TVelFloatEdit(this), "flt_nProvQty", QStringLiteral("生产数量"), 90);
  flt_nProvQty->Set_Empty(false);
  chk_confirm = new QCheckBox(QStringLiteral("立即确认"), this);
  chk_confirm->setObjectName(QStringLiteral("chk_confirm"));
  chk_confirm->setChecked(true);
  chk_confirm->setGeometry(100, 125, 170, 22);
  auto* Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setGeometry(10, 160, 280, 2);
  btn_ok = TVelDialogForm::MakeOkButton(this, QStringLiteral("btn_ok"), 130, 175);
  BitBtn2 = TVelDialogForm::MakeCancelButton(this, QStringLiteral("BitBtn2"), 211, 175);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
}

bool Tfrm_mps_plan_mrp_manual::FormInit() {
  const bool result = TVelForm::FormInit();
  // The file name is appended directly, so the directory value has to end with its separator. A
  // picture that cannot be loaded leaves the button's icon as it is.
  const QString iconDir = GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString();
  for (QPushButton* b : {btn_ok, BitBtn2}) {
    b->setToolTip(b->text());
    const QPixmap picture(iconDir + b->text() + QStringLiteral(".bmp"));
    if (!picture.isNull()) b->setIcon(QIcon(picture));
  }
  return result;
}

// Stops at the first field that fails and leaves the dialog open.
void Tfrm_mps_plan_mrp_manual::btn_okClick() {
  if (!dat_dBegDate->_Validity() || !dat_dEndDate->_Validity() || !flt_nProvQty->_Validity()) return;
  SetModalResult(mrOk);
}

TVelPlanExplosionSetup TfrmMpsPlanMRPManual::Setup() const {
  TVelPlanExplosionSetup setup;
  setup.Locate = false;
  return setup;
}

// Calls Tfrm_sys_capture directly, because the parent class's override would switch the session
// question off.
void TfrmMpsPlanMRPManual::BeforeGenerate() {
  // The run's question whether to show the input form stays as it was set.
  Tfrm_sys_capture::BeforeGenerate();
  StartExplosion();
}

// True only after a finished explosion. Cancelling, a failed insert, an unticked chk_confirm and
// an EVelError all answer false.
bool TfrmMpsPlanMRPManual::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  if (!Explosion()) StartExplosion();
  TVelParameters source;
  SourceRow(source);
  Tfrm_mps_plan_mrp_manual dialog(this);
  dialog.SetGlobalParamstr(GlobalParamstr());
  // FormInit reads the globals, so they are passed before it.
  dialog.FormInit();
  dialog.flt_nProvQty->Set_Value(source.GetValue(QStringLiteral("nProvQty")));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  // The plan: the demand's item, unit and make number, numbered anew and
  // referring to the demand.
  TVelParameters plan;
  // The demand's rid is left out, so the new plan does not carry the id of an existing record.
  for (int i = 0, n = source.Count(); i < n; ++i)
    if (source.GetName(i).compare(QLatin1String("rid"), Qt::CaseInsensitive) != 0) plan.SetValue(source.GetName(i), source.GetValueAt(i));
  plan.SetValue(QStringLiteral("sKind"), QStringLiteral("生产计划"));
  // Read from source, since plan loses the number in the next step: demand D1 gives sRefno D1 and
  // an empty sVocno.
  plan.SetValue(QStringLiteral("sRefno"), source.GetValue(QStringLiteral("sVocno")));
  plan.SetValue(QStringLiteral("sVocno"), QString());
  // The entered amount counts as supply, not demand: for 80 entered the plan holds nReqQty 0 and
  // nProvQty 80.
  plan.SetValue(QStringLiteral("nReqQty"), 0);
  plan.SetValue(QStringLiteral("dBegDate"), dialog.dat_dBegDate->_Value());
  plan.SetValue(QStringLiteral("dEndDate"), dialog.dat_dEndDate->_Value());
  plan.SetValue(QStringLiteral("nProvQty"), dialog.flt_nProvQty->_Value());
  // Set after the copy loop, so they replace any session values taken over from the source.
  plan.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  plan.SetValue(QStringLiteral("会话信息.操作表名"), Setup().PlanTable);
  QVariant stored;
  // Only a stored plan is exploded, from what was stored.
  if (!InsertTargetRecord(plan, stored, false)) return false;
  // Comes before the check of chk_confirm, so a plan that is stored but not exploded is shown as
  // well.
  AppendGeneratedRecord(stored, true);
  if (!dialog.chk_confirm->isChecked()) return false;
  try {
    Explosion()->ExplodeStored(stored, source);
    return true;
  } catch (const EVelError& e) {
    ShowMessageBox(e.Message(), TVelMsgIcon::Information);
    return false;
  }
}
