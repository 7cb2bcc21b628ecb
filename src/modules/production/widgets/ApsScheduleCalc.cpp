/*
 * Collects a date range and weekday ticks in a dialog and sends one server call per grid row,
 * calendar day or captured plan row. Both actions run dialog, then progress routine, then loop:
 * Calculate uses the grid as a queue that it empties, while Generate walks the dates and adds each
 * answered row as it comes. The two capture forms work the other way round: the capture base class
 * calls their hooks, with the date question first, then the proxy being made, one GenerateRecord
 * per source row, and the proxy's release. Each call's input travels in the shared SessionParam,
 * which is cleared and refilled for every row or day.
 */
#include "modules/production/widgets/ApsScheduleCalc.h"
#include "modules/production/widgets/VelApsActionGrid.h"

#include "controls/VelEdit.h"
#include "core/VelParameters.h"
#include "core/cio_aps_special.h"
#include "core/cio_mps_special.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelDialogForm.h"
#include "core/widgets/VelInputDialogs.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelImageList.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace ApsScheduleCalcImpl {

QString T(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kOpName = QStringLiteral("会话信息.操作名称");
const QString kOpTable = QStringLiteral("会话信息.操作表名");

// Takes a date, a date with time, or text whose first ten characters are yyyy-MM-dd, so a time
// behind the day is cut off. Empty or other text gives an invalid QDate rather than an error.
QDate DateOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QDate) return v.toDate();
  if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
  return QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
}

QString Location(const TVelParameters& global) { return VelSuiteLocation(global); }

}  // namespace ApsScheduleCalcImpl

using namespace ApsScheduleCalcImpl;

// ---- the dialogs -----------------------------------------------------------------

TApsRangeWeekForm::TApsRangeWeekForm(const QString& Caption, QWidget* AOwner) : TVelForm(AOwner, false) {
  setWindowTitle(Caption);
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(330, 250);
  auto date = [this](const char* name, const char* caption, int top) {
    auto* e = new TVelDateTimeEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->_EditLabel()->SetCaption(T(caption));
    e->Set_LabelPosition(lpLeft);
    e->SetBounds(100, top, 170, e->height());
    e->Set_Kind(TDateTimeKind::dtkDate);
    e->Set_Empty(false);
    return e;
  };
  dat_begin = date("dat_begin", "开始日期", 15);
  dat_end = date("dat_end", "截止日期", 48);
  Label1 = new QLabel(T("工作日设置:"), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(20, 85, 120, 20);
  static const char* const names[] = {"星期一", "星期二", "星期三", "星期四", "星期五", "星期六", "星期日"};
  for (int i = 0; i < 7; ++i) {
    days[i] = new QCheckBox(T(names[i]), this);
    // Four boxes to a row: Saturday, i = 5, falls in column 1 of the second row, at x = 20 + 75 =
    // 95 and y = 110 + 26 = 136.
    days[i]->setGeometry(20 + (i % 4) * 75, 110 + (i / 4) * 26, 72, 22);
    // Monday to Friday start ticked, the weekend does not.
    days[i]->setChecked(i < 5);
  }
  auto* Bevel1 = new QFrame(this);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setGeometry(10, 190, 310, 2);
  btn_ok = TVelDialogForm::MakeOkButton(this, QStringLiteral("btn_ok"), 160, 205);
  btn_ok->setDefault(true);
  btn_cancel = TVelDialogForm::MakeCancelButton(this, QStringLiteral("btn_cancel"), 241, 205);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
}

bool TApsRangeWeekForm::FormInit() {
  // The base class comes first; the glyph folder is then read from GlobalParam, so the caller has
  // to hand over the global set before calling FormInit.
  const bool result = TVelForm::FormInit();
  // Button glyphs from the icon folder, as the other dialogs of the module.
  VelLoadButtonGlyphs(this, GlobalParam->GetValue(QStringLiteral("运行信息.Icon目录")).toString());
  return result;
}

void TApsRangeWeekForm::btn_okClick() {
  // Each early return leaves the dialog open with its input, since only SetModalResult ends it.
  if (!dat_begin->_Validity() || !dat_end->_Validity()) return;
  const QString refusal = Refusal();
  if (!refusal.isEmpty()) {
    VelDialogs::ShowInfo(refusal);
    return;
  }
  SetModalResult(mrOk);
}

QDate TApsRangeWeekForm::BeginDate() const { return DateOf(dat_begin->_Value()); }
QDate TApsRangeWeekForm::EndDate() const { return DateOf(dat_end->_Value()); }

void TApsRangeWeekForm::SetRange(const QDate& Begin, const QDate& End) {
  dat_begin->Set_Value(Begin);
  dat_end->Set_Value(End);
}

// Turns the boxes, Monday first, into an array with Sunday first. Box 6 (Sunday) goes to element
// 0, box 0 (Monday) to 1 and box 5 (Saturday) to 6, which is the value of QDate::dayOfWeek() % 7
// that Generate uses as index.
std::array<bool, 7> TApsRangeWeekForm::Week() const {
  std::array<bool, 7> week{};
  week[0] = days[6]->isChecked();
  for (int i = 0; i < 6; ++i) week[size_t(i + 1)] = days[i]->isChecked();
  return week;
}

Tfrm_aps_schedule_calc_set::Tfrm_aps_schedule_calc_set(QWidget* AOwner, bool) : TApsRangeWeekForm(T("生产排程"), AOwner) {
  for (int i = 0; i < 7; ++i) days[i]->setObjectName(QStringLiteral("chkXQ%1").arg(i + 1));
  btn_cancel->setObjectName(QStringLiteral("BitBtn2"));
}

Tfrm_aps_calendar_gen::Tfrm_aps_calendar_gen(QWidget* AOwner, bool) : TApsRangeWeekForm(T("工厂日历生成"), AOwner) {
  static const char* const names[] = {"chk_monday", "chk_tuesday", "chk_wednesday", "chk_thursday", "chk_friday", "chk_saturday", "chk_sunday"};
  for (int i = 0; i < 7; ++i) days[i]->setObjectName(QString::fromLatin1(names[i]));
}

// The work days are checked before the range, so with both wrong only the first message shows.
// Equal dates pass, and as the end date is exclusive such a range holds no day to generate.
QString Tfrm_aps_calendar_gen::Refusal() const {
  bool any = false;
  for (QCheckBox* box : days) any = any || box->isChecked();
  if (!any) return T("请选择工作日。");
  if (BeginDate() > EndDate()) return T("开始日期不能大于截止日期。");
  return {};
}

// ---- 排程运算 ----------------------------------------------------------------------

bool TApsScheduleCalc::GetEnabled() const {
  // Without a grid or a data set the action is disabled, just as with an empty grid.
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && rows->RecordCount() > 0;
}

TVelActionResult TApsScheduleCalc::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Execute tests the rows again itself, because the lines below use DBGrid() without a null
  // check.
  if (!GetEnabled()) return result;
  FTableName = VelApsOperationTable(*this);
  Tfrm_aps_schedule_calc_set frmSet;
  frmSet.SetGlobalParamstr(GlobalParamstr());
  frmSet.FormInit();
  if (VelDialogs::ExecModal(&frmSet) != mrOk) return result;
  const QDate begin = frmSet.BeginDate(), end = frmSet.EndDate();
  const std::array<bool, 7> week = frmSet.Week();
  // Counted before the run, because Calculate deletes rows from the grid as it goes.
  const int rows = DBGrid()->GridDataSet()->RecordCount();
  ExecuteWithProgress(T("排程运算"), rows, [&](TVelProgressIndicator* indicator, QObject*) { Calculate(begin, end, week, indicator); });
  return result;
}

// Sends the grid's first row and removes it once accepted, until the grid is empty or the run
// stops. With five rows and the third refused, two are sent, three stay, the answers to the first
// two are appended behind them, and the result is 2.
int TApsScheduleCalc::Calculate(const QDate& Begin, const QDate& End, const std::array<bool, 7>& Week, TVelProgressIndicator* Indicator) {
  TVelDBGridEh* grid = VelApsGrid(*this);
  if (!grid || !grid->DataSet()) return 0;
  // Lets Calculate be called directly, without Execute having set the table name.
  if (FTableName.isEmpty()) FTableName = VelApsOperationTable(*this);
  Tcio_aps_special proxy(Location(GlobalParam));
  const TVelRecordsetPtr rows = grid->DataSet();
  const int total = rows->RecordCount();
  const QString prefix = FTableName + QLatin1Char('_');
  QVector<QVariant> answers;
  int sent = 0;
  while (rows->RecordCount() > 0) {
    if (Indicator) {
      Indicator->SetText(T("正在进行排程运算 (%1 / %2)").arg(sent + 1).arg(total));
      // Checked before the row is sent, so an aborted run leaves this row and those after it in
      // the grid.
      if (Indicator->Abort()) break;
    }
    // The first row still in the grid, each column without the table's prefix.
    SessionParam.Clear();
    const QStringList names = rows->FieldNames();
    for (int f = 0; f < names.size(); ++f) {
      if (names[f].compare(QLatin1String("selectcol"), Qt::CaseInsensitive) == 0) continue;
      // With the table aps_schedule, the column aps_schedule_dTrxDate is sent as dTrxDate. A
      // column without that prefix keeps its full name.
      const QString name = names[f].startsWith(prefix, Qt::CaseInsensitive) ? names[f].mid(prefix.size()) : names[f];
      SessionParam.SetValue(name, rows->ValueAt(0, f));
    }
    // The range, the week and the table name are set after the row's columns, so they win over a
    // column of the same name.
    SessionParam.SetValue(QStringLiteral("dBegDate"), Begin.toString(Qt::ISODate));
    SessionParam.SetValue(QStringLiteral("dEndDate"), End.toString(Qt::ISODate));
    // Week1 is Sunday and Week7 Saturday, following the order of TApsRangeWeekForm::Week.
    for (int d = 0; d < 7; ++d) SessionParam.SetValue(QStringLiteral("Week%1").arg(d + 1), Week[size_t(d)] ? T("是") : T("否"));
    SessionParam.SetValue(kOpTable, FTableName);
    // Leaving here skips the count and the deletion below, so the refused row is still the first
    // one in the grid.
    if (proxy.ScheduleCalc(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) break;
    const TVelRecordsetPtr answer = VarToRecordset(rstrs);
    // Answers are held back until the loop is over. Appended at once, they would keep RecordCount
    // above zero and be sent again as new input. An accepted row with an empty answer still leaves
    // the grid.
    if (answer && !answer->IsEmpty()) answers << rstrs;
    ++sent;
    if (Indicator) Indicator->StepIt();
    // _DeleteRow counts from 1 while ValueAt counts from 0; both mean the first row here.
    grid->_DeleteRow(1);
  }
  // The rows answered; after a refusal the rows not yet sent stay too.
  grid->BeginUpdate();
  for (const QVariant& a : answers) grid->_AppendRecord(a);
  grid->EndUpdate();
  return sent;
}

// ---- 工厂日历生成 ------------------------------------------------------------------

TVelActionResult Taps_calendar_gen::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  Tfrm_aps_calendar_gen dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  const QDate begin = dialog.BeginDate(), end = dialog.EndDate();
  const std::array<bool, 7> week = dialog.Week();
  // The number of progress steps equals the number of days, as the end date is left out.
  ExecuteWithProgress(T("生成..."), int(begin.daysTo(end)), [&](TVelProgressIndicator* indicator, QObject*) { Generate(begin, end, week, indicator); });
  return result;
}

// Sends every date of the range, days off included, and marks each as work day or not. From a
// Monday to the Thursday after it, three days are sent: Monday, Tuesday and Wednesday. The result
// is lower than that when days are refused or the user aborts.
int Taps_calendar_gen::Generate(const QDate& Begin, const QDate& End, const std::array<bool, 7>& Week, TVelProgressIndicator* Indicator) {
  const QString table = VelApsOperationTable(*this);
  Tcio_sys_data proxy(Location(GlobalParam));
  const int total = int(Begin.daysTo(End));
  int stored = 0;
  // The end date itself is not generated.
  for (QDate d = Begin; d < End; d = d.addDays(1)) {
    if (Indicator) {
      Indicator->SetText(T("正在生成(%1 / %2)...").arg(Begin.daysTo(d) + 1).arg(total));
      if (Indicator->Abort()) break;
    }
    SessionParam.Clear();
    SessionParam.SetValue(QStringLiteral("dTrxDate"), d.toString(Qt::ISODate));
    // dayOfWeek() gives 1 for Monday to 7 for Sunday; the remainder by 7 turns Sunday into 0 and
    // leaves the others, matching the order of Week.
    SessionParam.SetValue(QStringLiteral("sWorkDay"), Week[size_t(d.dayOfWeek() % 7)] ? T("是") : T("否"));
    SessionParam.SetValue(kOpTable, table);
    SessionParam.SetValue(kOpName, T("装入"));
    // A refused day shows the proxy's warning; the next day goes on.
    if (proxy.load(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
      const TVelRecordsetPtr answer = VarToRecordset(rstrs);
      if (answer && !answer->IsEmpty()) {
        // Without a grid the answered row goes to the repository instead.
        if (TVelDBGridEh* grid = VelApsGrid(*this)) grid->_AppendRecord(rstrs);
        else AddToRepository(rstrs);
      }
      ++stored;
    }
    // Steps for refused days too, so the bar keeps pace with the dates and not with the stored
    // count.
    if (Indicator) Indicator->StepIt();
  }
  return stored;
}

// ---- the hand-over forms ------------------------------------------------------------

TfrmApsScheduleCalc::TfrmApsScheduleCalc(QWidget* AOwner, bool IsMdiChild) : Tfrm_sys_capture(AOwner, IsMdiChild) {}
TfrmApsScheduleCalc::~TfrmApsScheduleCalc() = default;

// Proposes the current moment afresh for each run. Cancel answers false and leaves that proposal
// in FBeginDate; OK replaces it with the chosen date.
bool TfrmApsScheduleCalc::ConfirmBeforeCapture() {
  FBeginDate = QDateTime::currentDateTime();
  QVariant date = FBeginDate;
  if (ShowDateDialog(GlobalParamstr(), T("请输入生产排程计算的开始日期"), T("计算日期"), false, date) != mrOk) return false;
  FBeginDate = date;
  return true;
}

void TfrmApsScheduleCalc::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  // The server makes the rows: no input form of the target in between.
  SetSessionBeforeCapture(false);
  // One proxy serves all rows of the run; AfterGenerate releases it.
  cio_aps_special = std::make_unique<Tcio_aps_special>(Location(*GlobalParam));
}

void TfrmApsScheduleCalc::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_aps_special.reset();
}

// Rebuilds the session from the hand-over's own values, then lays the current row's columns over
// them. Without a valid row or a record id column, only the hand-over's values remain.
void TfrmApsScheduleCalc::SourceSession() {
  SessionParam().Clear();
  SessionParam().AddParamstr(CaptureParam().Str());
  const TVelRecordsetPtr& rows = Grid()->DataSet();
  const int row = CurrentSourceRow();
  if (!rows || row < 0 || row >= rows->RecordCount()) return;
  // The source table's prefix: that of its record id column ("mps_plan_rid").
  const QStringList names = rows->FieldNames();
  QString prefix;
  for (const QString& n : names)
    if (n.endsWith(QLatin1String("_rid"), Qt::CaseInsensitive)) {
      // Drops just "rid" and keeps the underscore: mps_plan_rid gives mps_plan_, so mps_plan_nQty
      // would become nQty. The first column ending in _rid decides, which makes the column order
      // matter.
      prefix = n.left(n.size() - 3);
      break;
    }
  if (prefix.isEmpty()) return;
  // Columns of other tables are left out here, unlike in Calculate, which sends them under their
  // full names.
  for (int f = 0; f < names.size(); ++f)
    if (names[f].startsWith(prefix, Qt::CaseInsensitive)) SessionParam().SetValue(names[f].mid(prefix.size()), rows->ValueAt(row, f));
}

QVariant TfrmApsScheduleCalc::TargetGlobal() const { return TargetSchema() ? TargetSchema()->GlobalParamstr() : GlobalParamstr(); }

bool TfrmApsScheduleCalc::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  // Covers a call that did not come through BeforeGenerate, so the proxy exists before it is used.
  if (!cio_aps_special) BeforeGenerate();
  SourceSession();
  // Has to follow SourceSession, which clears the session.
  SessionParam().SetValue(QStringLiteral("dBeginDate"), DateOf(FBeginDate).toString(Qt::ISODate));
  if (cio_aps_special->ScheduleCalc(TargetGlobal(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  AppendGeneratedRecord(rstrs, true);
  return true;
}

TfrmMpsScheduleCalc::TfrmMpsScheduleCalc(QWidget* AOwner, bool IsMdiChild) : TfrmApsScheduleCalc(AOwner, IsMdiChild) {}
TfrmMpsScheduleCalc::~TfrmMpsScheduleCalc() = default;

// Offers the range of the previous run again, as both members keep their values. They are written
// only on OK, so Cancel changes nothing.
bool TfrmMpsScheduleCalc::ConfirmBeforeCapture() {
  QVariant begin = FBeginDate, end = FEndDate;
  if (ShowDateRangeDialog(GlobalParamstr(), T("请输入生产排程运算的运算区间"), T("计算日期"), false, begin, end) != mrOk) return false;
  FBeginDate = begin;
  FEndDate = end;
  return true;
}

void TfrmMpsScheduleCalc::BeforeGenerate() {
  // Calls the capture base directly and passes over TfrmApsScheduleCalc, whose version would
  // create the other proxy, which this form does not use.
  Tfrm_sys_capture::BeforeGenerate();
  SetSessionBeforeCapture(false);
  cio_mps_special = std::make_unique<Tcio_mps_special>(Location(*GlobalParam));
}

void TfrmMpsScheduleCalc::AfterGenerate() {
  Tfrm_sys_capture::AfterGenerate();
  cio_mps_special.reset();
}

bool TfrmMpsScheduleCalc::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  // BeforeGenerate is virtual, so this reaches the version above that makes cio_mps_special.
  if (!cio_mps_special) BeforeGenerate();
  SourceSession();
  // This call takes its start as dBegDate, while the detailed schedule's GenerateRecord sends
  // dBeginDate; the two names are not interchangeable.
  SessionParam().SetValue(QStringLiteral("dBegDate"), DateOf(FBeginDate).toString(Qt::ISODate));
  SessionParam().SetValue(QStringLiteral("dEndDate"), DateOf(FEndDate).toString(Qt::ISODate));
  if (cio_mps_special->ScheduleCalc(TargetGlobal(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return false;
  AppendGeneratedRecord(rstrs, true);
  return true;
}
