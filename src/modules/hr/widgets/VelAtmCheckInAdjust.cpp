/*
 * Corrects stored punches in two ways. One button walks the selected grid rows, queries the
 * schedules around each punch and writes the shift name of the matching one back to the row. The
 * other opens a dialog that loads one schedule and its punches, writes the status of each listed
 * punch, inserts manual punches at the schedule's moments and has the server judge the schedule
 * again. Both turn query rows into TVelJudgedSchedule through the same helper. In the dialog,
 * Setup must come before FormInit, and the schedule must be loaded before the punches because the
 * punch filter depends on it.
 */
#include "modules/hr/widgets/VelAtmCheckInAdjust.h"

#include "actions/widgets/VelRowActions.h"
#include "base/VelClock.h"
#include "core/VelAttendanceRules.h"
#include "core/VelClassRegistry.h"
#include "core/cio_atm_special.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace VelAtmCheckInAdjustImpl {

QString AdjustText(const char* utf8) { return QString::fromUtf8(utf8); }

// The schedule of a query row as the judge sees it; nullopt when its
// moments do not read.
std::optional<TVelJudgedSchedule> JudgedSchedule(const TVelRecordset& Rows, int Row) {
  // A column the query does not deliver reads as empty text, so optional columns such as tRestTime
  // may be absent without an index error.
  auto text = [&](const char* name) {
    const int f = Rows.FieldIndex(QString::fromLatin1(name));
    return f < 0 ? QString() : Rows.TextAt(Row, f).trimmed();
  };
  const std::optional<qint64> begin = VelPunchSeconds(text("tBegTime")), end = VelPunchSeconds(text("tEndTime"));
  if (!begin || !end) return std::nullopt;
  TVelJudgedSchedule s;
  s.sShiftName = text("sShiftName");
  s.Begin = *begin;
  s.End = *end;
  // The rest moment is optional: when it does not read, Rest keeps its default and the schedule is
  // still used, unlike a missing begin or end.
  if (const std::optional<qint64> rest = VelPunchSeconds(text("tRestTime"))) s.Rest = *rest;
  // toInt gives 0 for empty or non-numeric text, so a shift without these minutes counts as having
  // 0.
  s.nRestMinute = text("nRestMinute").toInt();
  s.nCheckInMinute = text("nCheckInMinute").toInt();
  s.TwoShifts = text("sCheckInMeans") == AdjustText("两班考勤");
  return s;
}

// The edits are kept from typing by the disabled GroupBox1 they are placed in, not by this
// function; one created under another parent would accept input.
QLineEdit* ReadOnlyEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

}  // namespace VelAtmCheckInAdjustImpl

using namespace VelAtmCheckInAdjustImpl;

// ---- 班次设置 ------------------------------------------------------------------------

TVelActionResult TAtmCheckInSetShiftName::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // The base result is returned whatever the assignment does; without a grid or a current row
  // nothing is queried.
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  SetShiftNames();
  return result;
}

// Handles one row after the other in three steps: query the schedules near the punch, match them,
// update the row. The lambda's answer steers the walk: true goes on with the next row, false ends
// the run.
int TAtmCheckInSetShiftName::SetShiftNames() {
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  auto* grid = DBGrid() ? qobject_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr;
  if (!grid) return 0;
  int assigned = 0;
  bool failed = false;
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  VelForEachSelectedRow(*grid, AdjustText("班次名称设置..."), [&](int position, int count, TVelProgressIndicator* progress) {
    progress->SetText(AdjustText("正在进行班次设置(%1 / %2)").arg(position).arg(count));
    if (progress->Abort()) return false;
    // Grid columns are named "<table>_<field>". No row is passed, so this relies on the walk
    // having made the row in hand the current one.
    auto field = [&](const char* name) { return DBGrid()->GridFieldValue(table + QLatin1Char('_') + QString::fromLatin1(name)).toString().trimmed(); };
    const QDate day = QDate::fromString(field("dTrxDate").left(10), Qt::ISODate);
    const QTime time = QTime::fromString(field("tTrxTime"), QStringLiteral("hh:mm:ss"));
    // Only a dated punch without a shift.
    if (!day.isValid() || !time.isValid() || !field("sShiftName").isEmpty()) return true;
    // SessionParam is shared by the query and the update of every row, so it is cleared before
    // each use; otherwise values of the previous row or call would be sent along.
    RecordParam.SetStr(GetCurrentRecordParamStr(QString()));
    SessionParam.Clear();
    SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
    // A punch on the 10th asks for the schedules of the 8th to the 12th, so a shift that began on
    // a neighbouring day is among the candidates.
    SessionParam.SetValue(QStringLiteral("begdate"), day.addDays(-2).toString(Qt::ISODate));
    SessionParam.SetValue(QStringLiteral("enddate"), day.addDays(2).toString(Qt::ISODate));
    SessionParam.SetValue(AdjustText("会话信息.操作名称"), AdjustText("员工排班信息查询"));
    // A refused query ends the whole run, while a refused update further down only leaves its own
    // row unchanged.
    if (proxy.query(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) {
      failed = true;
      return false;
    }
    // Rows whose moments do not read are left out, so the index VelMatchShift answers refers to
    // this list and not to the recordset.
    QList<TVelJudgedSchedule> schedules;
    if (const TVelRecordsetPtr found = VarToRecordset(rstrs))
      for (int r = 0; r < found->RecordCount(); ++r)
        if (const auto s = JudgedSchedule(*found, r)) schedules << *s;
    TVelJudgedPunch punch;
    punch.Moment = VelPunchSeconds(day, time);
    const int match = VelMatchShift(schedules, punch);
    // A negative index means no single schedule fits; the punch is left alone and the walk
    // continues.
    if (match < 0) return true;
    // The session is rebuilt from the row because it still holds the query's date range and
    // operation name. The row's own values go along, with sShiftName replaced.
    SessionParam.Clear();
    SessionParam.AddParamstr(GetCurrentRecordParamStr(table));
    SessionParam.SetValue(QStringLiteral("sShiftName"), schedules[match].sShiftName);
    SessionParam.SetValue(AdjustText("会话信息.操作名称"), AdjustText("修改"));
    SessionParam.SetValue(AdjustText("会话信息.操作表名"), table);
    // Only an answer of 1 counts; the row the server returns then refreshes the grid, so the
    // screen shows what was stored.
    if (proxy.update(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
      DBGrid()->GridUpdateRecord(rstrs);
      ++assigned;
    }
    return true;
  });
  // A cancel leaves failed false and answers the count reached so far. A refused query answers -1
  // even when earlier rows were already updated.
  return failed ? -1 : assigned;
}

// ---- 打卡信息调整 --------------------------------------------------------------------

TfrmAtmCheckInUpdate::TfrmAtmCheckInUpdate(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frmAtmCheckInUpdate"));
  setWindowTitle(AdjustText("打卡信息调整"));
  auto* outer = new QVBoxLayout(this);

  GroupBox1 = new QGroupBox(AdjustText("班次信息"), this);
  GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
  GroupBox1->setEnabled(false);
  auto* info = new QGridLayout(GroupBox1);
  edt_sEmpCode = ReadOnlyEdit(GroupBox1, "edt_sEmpCode");
  edt_sEmpName = ReadOnlyEdit(GroupBox1, "edt_sEmpName");
  edt_sShiftName = ReadOnlyEdit(GroupBox1, "edt_sShiftName");
  edt_sCheckInMeans = ReadOnlyEdit(GroupBox1, "edt_sCheckInMeans");
  dat_dTrxDate = new QDateEdit(GroupBox1);
  dat_dTrxDate->setObjectName(QStringLiteral("dat_dTrxDate"));
  dat_dTrxDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  const QList<QPair<const char*, QWidget*>> fields = {{"员工工号", edt_sEmpCode}, {"员工姓名", edt_sEmpName}, {"班次名称", edt_sShiftName},
                                                       {"考勤日期", dat_dTrxDate}, {"考勤方式", edt_sCheckInMeans}};
  // Two label and field pairs share a grid row: i = 3 (考勤日期) puts its label at row 1, column 2 and
  // its field at column 3; i = 4 starts row 2 at column 0.
  for (int i = 0; i < fields.size(); ++i) {
    info->addWidget(new QLabel(AdjustText(fields[i].first), GroupBox1), i / 2, (i % 2) * 2);
    info->addWidget(fields[i].second, i / 2, (i % 2) * 2 + 1);
  }
  outer->addWidget(GroupBox1);

  GroupBox2 = new QGroupBox(AdjustText("打卡信息"), this);
  GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
  auto* punches = new QVBoxLayout(GroupBox2);
  punches->addWidget(new QLabel(AdjustText("请勾选需要进行启用的打卡记录"), GroupBox2));
  lvItems = new QTreeWidget(GroupBox2);
  lvItems->setObjectName(QStringLiteral("lvItems"));
  lvItems->setRootIsDecorated(false);
  lvItems->setSelectionBehavior(QAbstractItemView::SelectRows);
  // This stops text editing only; the check boxes still react because they depend on the item flag
  // ItemIsUserCheckable.
  lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
  lvItems->setHeaderLabels({AdjustText("√"), AdjustText("考勤时间")});
  lvItems->setColumnWidth(0, 30);
  lvItems->setColumnWidth(1, 350);
  // Header sections are not clickable by default, and without this sectionClicked would not be
  // emitted and ToggleAll would not be reached.
  lvItems->header()->setSectionsClickable(true);
  connect(lvItems->header(), &QHeaderView::sectionClicked, this, [this](int column) {
    if (column == 0) ToggleAll();
  });
  punches->addWidget(lvItems);
  punches->addWidget(new QLabel(AdjustText("生成以下打卡记录"), GroupBox2));
  auto* boxes = new QHBoxLayout;
  chkOnCheckIn = new QCheckBox(AdjustText("上班打卡"), GroupBox2);
  chkOnCheckIn->setObjectName(QStringLiteral("chkOnCheckIn"));
  chkRestCheckIn = new QCheckBox(AdjustText("休息打卡"), GroupBox2);
  chkRestCheckIn->setObjectName(QStringLiteral("chkRestCheckIn"));
  chkOffCheckIn = new QCheckBox(AdjustText("下班打卡"), GroupBox2);
  chkOffCheckIn->setObjectName(QStringLiteral("chkOffCheckIn"));
  for (QCheckBox* box : {chkOnCheckIn, chkRestCheckIn, chkOffCheckIn}) boxes->addWidget(box);
  punches->addLayout(boxes);
  auto* descr = new QHBoxLayout;
  descr->addWidget(new QLabel(AdjustText("异常说明"), GroupBox2));
  prp_sDescr = new QComboBox(GroupBox2);
  prp_sDescr->setObjectName(QStringLiteral("prp_sDescr"));
  // Editable, so a remark can be typed even when LoadDescrItems finds no dictionary to fill the
  // list.
  prp_sDescr->setEditable(true);
  descr->addWidget(prp_sDescr, 1);
  punches->addLayout(descr);
  outer->addWidget(GroupBox2);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 0, 0);
  // Enabled only at the end of FormInit, because ApplyAdjustment reads the schedule and the
  // punches loaded there.
  btn_ok->setEnabled(false);
  BitBtn2 = MakeCancelButton(this, QStringLiteral("BitBtn2"), 0, 0);
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  outer->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, [this] { Accept(); });
}

// Must run before FormInit, which reads the employee, shift and date from FSession. Grid is kept
// as a plain pointer and not owned, so it must outlive the dialog; it may be null, in which case
// generated punches are not appended anywhere.
void TfrmAtmCheckInUpdate::Setup(const QVariant& GlobalParamstr, const QVariant& SessionParamstr, const QString& TableName,
                                 IVelActionGrid* Grid) {
  FGlobal.SetStr(GlobalParamstr);
  FSession.Clear();
  FSession.AddParamstr(SessionParamstr);
  FTableName = TableName;
  FDBGrid = Grid;
}

bool TfrmAtmCheckInUpdate::FormInit() {
  CheckFlag = false;
  edt_sEmpCode->setText(FSession.GetValue(QStringLiteral("sEmpCode")).toString());
  edt_sEmpName->setText(FSession.GetValue(QStringLiteral("sEmpName")).toString());
  edt_sShiftName->setText(FSession.GetValue(QStringLiteral("sShiftName")).toString());
  // The date has to be set before LoadCheckInItems, which reads the day back from this control.
  // Only the first ten characters are parsed, so a time part behind the date does no harm.
  dat_dTrxDate->setDate(QDate::fromString(FSession.GetValue(QStringLiteral("dTrxDate")).toString().left(10), Qt::ISODate));
  if (!LoadScheduleInfo()) return false;
  const QString means = ScheduleText(QStringLiteral("sCheckInMeans"));
  // Rest punches exist only for the two-shift means; ApplyAdjustment tests the enabled state again
  // before it generates them.
  chkRestCheckIn->setEnabled(means == AdjustText("两班考勤"));
  edt_sCheckInMeans->setText(means);
  if (!LoadCheckInItems()) return false;
  // Its outcome is not checked: a missing remark dictionary does not keep the punches from being
  // adjusted.
  LoadDescrItems();
  btn_ok->setEnabled(true);
  return true;
}

bool TfrmAtmCheckInUpdate::LoadScheduleInfo() {
  Tcio_sys_data proxy(VelSuiteLocation(FGlobal));
  int no = 0;
  QString str;
  QVariant rs;
  // FSession serves both queries of the dialog, so each sets its own operation name just before
  // the call.
  FSession.SetValue(AdjustText("会话信息.操作名称"), AdjustText("班次信息查询"));
  if (proxy.query(Global(), TVelParameters().Str(), FSession.Str(), no, str, rs) == 0) return false;
  const TVelRecordsetPtr rows = VarToRecordset(rs);
  const int count = rows ? rows->RecordCount() : 0;
  // Exactly one row is required because ScheduleText and the judged schedule read row 0 only. With
  // several rows, the manual punches could be placed at another schedule's moments.
  if (count != 1) {
    VelDialogs::ShowInfo(count == 0 ? AdjustText("没有发现相应的排班信息，无法进行打卡记录调整。")
                                    : AdjustText("找到多条相应的排班信息，无法进行打卡记录调整。"));
    return false;
  }
  ScheduleInfo = rows;
  return true;
}

QString TfrmAtmCheckInUpdate::ScheduleText(const QString& FieldName) const {
  // A missing recordset, an empty one and an unknown field all end at -1, so callers get empty
  // text and row 0 is not read when it does not exist.
  const int f = ScheduleInfo && !ScheduleInfo->IsEmpty() ? ScheduleInfo->FieldIndex(FieldName) : -1;
  return f < 0 ? QString() : ScheduleInfo->TextAt(0, f).trimmed();
}

void TfrmAtmCheckInUpdate::LoadDescrItems() {
  const TVelDataInfo* data = FSchema && FSchema->Datas().Count() > 0 ? FSchema->Datas().Default() : nullptr;
  const TVelElementInfo* element = data ? data->FindElement(FTableName + QStringLiteral("_sSpecialDescr")) : nullptr;
  // Without a schema, default data, the element or its dictionary name, the combo box keeps no
  // items and takes typed text only.
  if (!element || element->DataDicName().trimmed().isEmpty()) return;
  FDescrDataDicName = element->DataDicName().trimmed();
  TVelDataDicManager dictionaries;
  dictionaries.SetGlobalParamstr(Global());
  dictionaries.Load({FDescrDataDicName});
  prp_sDescr->addItems(dictionaries.GetItem(FDescrDataDicName).Values());
}

bool TfrmAtmCheckInUpdate::LoadCheckInItems() {
  Tcio_sys_data proxy(VelSuiteLocation(FGlobal));
  int no = 0;
  QString str;
  QVariant rs;
  // The punches of the schedule's shift on its day and, for a shift past
  // midnight, the next one; those outside the schedule's windows are
  // another day's.
  const QDate day = dat_dTrxDate->date();
  FSession.SetValue(QStringLiteral("dTrxDate"), day.toString(Qt::ISODate));
  FSession.SetValue(QStringLiteral("dNextDate"), day.addDays(1).toString(Qt::ISODate));
  FSession.SetValue(AdjustText("会话信息.操作名称"), AdjustText("打卡明细查询"));
  const bool ok = proxy.query(Global(), TVelParameters().Str(), FSession.Str(), no, str, rs) != 0;
  // dNextDate belongs to this query alone. It is blanked before the result is tested, so a refused
  // query does not leave it in the session either.
  FSession.SetValue(QStringLiteral("dNextDate"), QVariant());
  if (!ok) return false;
  const TVelRecordsetPtr found = VarToRecordset(rs);
  const std::optional<TVelJudgedSchedule> judged = ScheduleInfo ? JudgedSchedule(*ScheduleInfo, 0) : std::nullopt;
  // FCheckInItems and lvItems are filled in step: list item i shows record i. PunchParams takes a
  // list index as a record row, so a punch must enter both or neither, and the list must not be
  // sorted on its own.
  FCheckInItems = found ? found->CloneStructure() : TVelRecordset::Create();
  lvItems->clear();
  const int date = found ? found->FieldIndex(QStringLiteral("dTrxDate")) : -1, time = found ? found->FieldIndex(QStringLiteral("tTrxTime")) : -1,
            status = found ? found->FieldIndex(QStringLiteral("sStatus")) : -1;
  // When the date or time column is missing the list stays empty, yet the load still counts as
  // successful.
  for (int r = 0; found && date >= 0 && time >= 0 && r < found->RecordCount(); ++r) {
    const QString d = found->TextAt(r, date).left(10), t = found->TextAt(r, time);
    const QDate pd = QDate::fromString(d, Qt::ISODate);
    const QTime pt = QTime::fromString(t, QStringLiteral("hh:mm:ss"));
    // Only a readable punch of another day that the schedule does not hold is dropped. For a night
    // shift of the 10th, a punch on the 11th stays if Holds accepts its moment. Punches of the
    // 10th itself stay in any case, and without a judged schedule nothing is filtered.
    if (judged && pd.isValid() && pt.isValid() && !judged->Holds(VelPunchSeconds(pd, pt)) && pd != day) continue;
    QVariantList values;
    for (int f = 0; f < found->FieldCount(); ++f) values << found->ValueAt(r, f);
    FCheckInItems->AppendRecord(values);
    auto* item = new QTreeWidgetItem(lvItems, {QString(), d + QLatin1Char(' ') + t});
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(0, status >= 0 && found->TextAt(r, status) == AdjustText("启用") ? Qt::Checked : Qt::Unchecked);
  }
  return true;
}

// The flag is not derived from the boxes: FormInit sets it to false, so the first click ticks
// everything whatever the boxes show, and the second clears them.
void TfrmAtmCheckInUpdate::ToggleAll() {
  CheckFlag = !CheckFlag;
  for (int i = 0; i < lvItems->topLevelItemCount(); ++i) lvItems->topLevelItem(i)->setCheckState(0, CheckFlag ? Qt::Checked : Qt::Unchecked);
}

void TfrmAtmCheckInUpdate::PunchParams(int Row, TVelParameters& P) const {
  P.Clear();
  for (int f = 0; f < FCheckInItems->FieldCount(); ++f) {
    QString name = FCheckInItems->FieldDef(f).Name;
    // The server call takes short names. With a table name of 5 characters the first 6, underscore
    // included, are cut; a name without the prefix is kept whole.
    if (name.startsWith(FTableName + QLatin1Char('_'), Qt::CaseInsensitive)) name = name.mid(FTableName.size() + 1);
    P.SetValue(name, FCheckInItems->TextAt(Row, f));
  }
  // Set after the loop so that the dialog's remark and result replace the values stored with the
  // punch.
  P.SetValue(QStringLiteral("sSpecialDescr"), prp_sDescr->currentText());
  P.SetValue(QStringLiteral("sResult"), AdjustText("正常"));
  P.SetValue(AdjustText("会话信息.操作表名"), FTableName);
}

// Works in a fixed order: status of the listed punches, manual punches, then the new judgement,
// which has to see both kinds of change. The progress lambda reports back through complete,
// captured by reference.
bool TfrmAtmCheckInUpdate::ApplyAdjustment() {
  const int items = lvItems->topLevelItemCount();
  bool complete = true;
  ExecuteWithProgress(AdjustText("打卡信息调整..."), items + 2, [&](TVelProgressIndicator* progress, QObject*) {
    Tcio_sys_data proxy(VelSuiteLocation(FGlobal));
    TVelParameters p;
    for (int i = 0; i < items; ++i) {
      progress->SetText(AdjustText("正在进行打卡记录调整 (%1 / %2)").arg(i + 1).arg(items));
      // Each punch is written by its own call, so a stop here keeps the changes already made, but
      // skips both the manual punches and the judgement.
      if (progress->Abort()) {
        complete = false;
        return;
      }
      PunchParams(i, p);
      p.SetValue(QStringLiteral("sStatus"), lvItems->topLevelItem(i)->checkState(0) == Qt::Checked ? AdjustText("启用") : AdjustText("禁用"));
      p.SetValue(AdjustText("会话信息.操作名称"), AdjustText("修改"));
      int no = 0;
      QString str;
      QVariant rs;
      if (proxy.update(Global(), TVelParameters().Str(), p.Str(), no, str, rs) == 0) {
        complete = false;
        return;
      }
      progress->StepIt();
    }
    // Only after every listed punch was changed: the manual punches.
    auto moment = [&](const char* name) {
      // The format is strict: a schedule text in another form gives an invalid moment, which
      // GenerateCheckIn refuses.
      return QDateTime::fromString(ScheduleText(QString::fromLatin1(name)), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    };
    QList<QPair<QCheckBox*, QDateTime>> generated;
    if (chkOnCheckIn->isChecked()) generated.append({chkOnCheckIn, moment("tBegTime")});
    // A rest yields two punches, its start and its end: a rest at 12:00 with nRestMinute 60 adds
    // 3600 seconds and gives 12:00 and 13:00.
    if (chkRestCheckIn->isEnabled() && chkRestCheckIn->isChecked() && moment("tRestTime").isValid()) {
      generated.append({chkRestCheckIn, moment("tRestTime")});
      generated.append({chkRestCheckIn, moment("tRestTime").addSecs(60LL * ScheduleText(QStringLiteral("nRestMinute")).toInt())});
    }
    if (chkOffCheckIn->isChecked()) generated.append({chkOffCheckIn, moment("tEndTime")});
    for (const auto& [box, at] : generated) {
      progress->SetText(AdjustText("正在生成") + box->text() + AdjustText("记录"));
      // A cancel at this stage leaves complete true, so the schedule is still judged with the
      // punches changed and generated so far.
      if (progress->Abort()) return;
      GenerateCheckIn(at);
      progress->StepIt();
    }
  });
  if (!complete) return false;
  // The schedule judged again with its corrected punches.
  Tcio_atm_special atm(VelSuiteLocation(FGlobal));
  TVelParameters session;
  // The keys come from the loaded schedule, not from the punch. Only dTrxDate starts with 'd' and
  // is cut to its ten date characters; left(-1) returns the other texts whole.
  for (const char* name : {"sEmpCode", "dTrxDate", "sShiftName"})
    session.SetValue(QString::fromLatin1(name), ScheduleText(QString::fromLatin1(name)).left(name[0] == 'd' ? 10 : -1));
  session.SetValue(AdjustText("会话信息.操作表名"), FTableName);
  int no = 0;
  QString str;
  QVariant rs;
  return atm.HandleCheckIn(Global(), TVelParameters().Str(), session.Str(), no, str, rs) != 0;
}

// The employee comes from the punch row in FSession and the shift from the loaded schedule. The
// punch is stored as already enabled and normal, marked by sKind as entered by hand.
bool TfrmAtmCheckInUpdate::GenerateCheckIn(const QDateTime& Moment) {
  if (!Moment.isValid()) return false;
  Tcio_sys_data proxy(VelSuiteLocation(FGlobal));
  TVelParameters p;
  for (const char* name : {"sEmpCode", "sEmpName"}) p.SetValue(QString::fromLatin1(name), FSession.GetValue(QString::fromLatin1(name)));
  p.SetValue(QStringLiteral("sKind"), AdjustText("手工维护"));
  p.SetValue(QStringLiteral("dTrxDate"), Moment.date().toString(Qt::ISODate));
  p.SetValue(QStringLiteral("tTrxTime"), Moment.time().toString(QStringLiteral("hh:mm:ss")));
  p.SetValue(QStringLiteral("sShiftName"), ScheduleText(QStringLiteral("sShiftName")));
  p.SetValue(QStringLiteral("sSpecialDescr"), prp_sDescr->currentText());
  p.SetValue(QStringLiteral("sResult"), AdjustText("正常"));
  p.SetValue(QStringLiteral("sStatus"), AdjustText("启用"));
  p.SetValue(AdjustText("会话信息.操作表名"), FTableName);
  p.SetValue(AdjustText("会话信息.操作名称"), AdjustText("增加"));
  int no = 0;
  QString str;
  QVariant rs;
  if (proxy.insert(Global(), TVelParameters().Str(), p.Str(), no, str, rs) != 1) return false;
  // The grid gets the row as the server returned it. A stored punch whose answer holds no row is
  // not appended but still counts as generated.
  if (const TVelRecordsetPtr added = VarToRecordset(rs); FDBGrid && added && !added->IsEmpty()) FDBGrid->GridAppendRecord(rs);
  return true;
}

void TfrmAtmCheckInUpdate::Accept() {
  ApplyAdjustment();
  SetModalResult(mrOk);
}

TVelActionResult TAtmCheckInUpdate::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  const QString table = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // The dialog lives on the stack and is shown modally, so the grid pointer handed to Setup is
  // used only while this action runs.
  TfrmAtmCheckInUpdate form;
  form.Setup(GlobalParamstr(), GetCurrentRecordParamStr(table), table, DBGrid());
  // The schema must be set before FormInit, because LoadDescrItems looks up the remark's
  // dictionary in it.
  form.SetFunctionSchema(FunctionSchema());
  form.FormInit();
  VelDialogs::ExecModal(&form);
  return result;
}

// Only the two buttons are registered; the dialog is created directly by TAtmCheckInUpdate.
void RegisterAtmCheckInAdjust() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TAtmCheckInSetShiftName>();
  r.RegisterClass<TAtmCheckInUpdate>();
}
