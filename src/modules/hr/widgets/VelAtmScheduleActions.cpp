/*
 * Generates work calendars and employee schedules and sends schedule adjustments to the server.
 * Queries go through one helper that turns the returned recordset into maps; changes go out as
 * inserts whose session names the operation and its table. The two generators expand a date range
 * into days and insert one record per call inside a progress window, while the adjustments send a
 * single insert and leave the work to the server. For schedules, Execute opens an employee picker
 * whose confirmation asks for shift and range and then starts the generation, so the table name
 * must be set before the picker is shown.
 */
#include "modules/hr/widgets/VelAtmScheduleActions.h"

#include "actions/widgets/VelMessageBox.h"
#include "actions/widgets/sys_gaf_frm.h"
#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelClassRegistry.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "modules/hr/widgets/VelAtmScheduleForms.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QComboBox>

namespace VelAtmScheduleActionsImpl {

QString AtmActText(const char* utf8) { return QString::fromUtf8(utf8); }

// Session keys for the operation and its table. They are set after the row values, so that a field
// of the same name in a row cannot redirect the call.
const QString kOpName = QStringLiteral("会话信息.操作名称");
const QString kOpTable = QStringLiteral("会话信息.操作表名");

// A result without a recordset gives an empty list, the same as a query without rows. Reading
// moves the recordset's cursor, and of two columns with the same name the later one wins.
QVector<QVariantMap> Rows(const QVariant& rstrs) {
  QVector<QVariantMap> rows;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs) return rows;
  const QStringList names = rs->FieldNames();
  for (rs->First(); !rs->Eof(); rs->Next()) {
    QVariantMap row;
    for (int i = 0; i < names.size(); ++i) row.insert(names[i], rs->Value(i));
    rows << row;
  }
  return rows;
}

// A value of a row under its plain name or "<table>_<name>".
QVariant RowValue(const QVariantMap& row, const QString& table, const QString& name) {
  // The prefixed name wins whenever the column exists, even if its value is empty; a name found in
  // neither form gives an invalid QVariant.
  const QString full = table + QLatin1Char('_') + name;
  if (row.contains(full)) return row.value(full);
  return row.value(name);
}

QString OperationTable(const TVelActionButton& a) {
  TVelParameters global, session;
  global.SetStr(a.GlobalParamstr());
  session.SetStr(a.SessionParamstr());
  return VelRecordActionTable(a.FunctionSchema(), global, session);
}

QString Location(const TVelActionButton& a) {
  TVelParameters global;
  global.SetStr(a.GlobalParamstr());
  return VelSuiteLocation(global);
}

// Keeps the order and count of the shifts, blanks and duplicates included, because Confirm uses
// the position in the combo box as an index into the same list.
QStringList ShiftNames(const QVector<QVariantMap>& shifts) {
  QStringList names;
  for (const QVariantMap& s : shifts) names << s.value(QStringLiteral("sShiftName")).toString();
  return names;
}

}  // namespace VelAtmScheduleActionsImpl

using namespace VelAtmScheduleActionsImpl;

// Works on a copy of the action's session, so Values and the operation name do not stay behind in
// it; Values override session entries of the same key. The server's answer does land in the
// action's rstno, rststr and rstrs. Result is left untouched when the query is refused.
bool VelAtmQuery(TVelActionButton& Action, const QString& Name, QVector<QVariantMap>& Result, const QVariantMap& Values) {
  Tcio_sys_data proxy(Location(Action));
  TVelParameters session;
  session.SetStr(Action.SessionParamstr());
  for (auto it = Values.begin(); it != Values.end(); ++it) session.SetValue(it.key(), it.value());
  session.SetValue(kOpName, Name);
  if (proxy.query(Action.GlobalParamstr(), Action.RecordParamstr(), session.Str(), Action.rstno, Action.rststr, Action.rstrs) == 0) return false;
  Result = Rows(Action.rstrs);
  return true;
}

// ---- TAtmCalendarGen ---------------------------------------------------------

TVelActionResult TAtmCalendarGen::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  TfrmAtmCalendarGen frmAtmCalendarGen;
  // The names the calendars are known by: the employees' and those stored.
  QVector<QVariantMap> names;
  // A refused name query only leaves the dialog without suggestions; the calendar can still be
  // generated.
  if (VelAtmQuery(*this, AtmActText("日历名称查询"), names)) {
    QStringList items;
    for (const QVariantMap& n : names) items << n.value(QStringLiteral("sCalendarName")).toString();
    frmAtmCalendarGen.SetNames(items);
  }
  const QDate today = VelToday();
  // Proposes the current month: its first day, and that day plus one month minus one day, which
  // gives 28 or 29 February without a table of month lengths.
  frmAtmCalendarGen.SetRange(QDate(today.year(), today.month(), 1), QDate(today.year(), today.month(), 1).addMonths(1).addDays(-1));
  if (VelDialogs::ExecModal(&frmAtmCalendarGen) != mrOk) return result;
  GenerateCalendar(frmAtmCalendarGen.BeginDate(), frmAtmCalendarGen.EndDate(), frmAtmCalendarGen.NameText(), frmAtmCalendarGen.Week());
  return result;
}

int TAtmCalendarGen::GenerateCalendar(const QDate& Begin, const QDate& End, const QString& CalendarName, const TVelWorkWeek& Week) {
  QVector<QVariantMap> holidayRows;
  // Without the holiday list nothing is generated, since holidays would otherwise be stored with
  // the day type of an ordinary weekday.
  if (!VelAtmQuery(*this, AtmActText("假日查询"), holidayRows)) return 0;
  QList<TVelHolidayRow> holidays;
  for (const QVariantMap& h : holidayRows)
    holidays << TVelHolidayRow{h.value(QStringLiteral("dBegDate")).toString(), h.value(QStringLiteral("dEndDate")).toString(),
                               h.value(QStringLiteral("sHolidayName")).toString()};
  return InsertDays(VelDateRange(Begin, End), [&](const QDate& day, TVelParameters& session) {
    // An empty name leaves the field out of the session instead of sending an empty value.
    if (!CalendarName.isEmpty()) session.SetValue(QStringLiteral("sCalendarName"), CalendarName);
    session.SetValue(QStringLiteral("sWorkType"), VelCalendarDayType(day, holidays, Week));
  });
}

// Stores one record per day and lets the callback add the caller's fields. Answers the number
// stored, which is smaller than the number of days after a cancel or refusal; the days stored
// before that remain.
int TAtmCalendarGen::InsertDays(const QList<QDate>& Days, const std::function<void(const QDate& Day, TVelParameters& Session)>& Values) {
  // Resolved before the loop, because the loop clears SessionParam, which OperationTable reads.
  const QString table = OperationTable(*this);
  int stored = 0;
  ExecuteWithProgress(AtmActText("生成..."), int(Days.size()), [&](TVelProgressIndicator* indicator, QObject*) {
    Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
    for (int i = 0; i < Days.size(); ++i) {
      if (indicator->Abort()) return;
      indicator->SetText(AtmActText("正在生成(%1 / %2)...").arg(i + 1).arg(Days.size()));
      // Cleared for each day, so that a field the callback sets on one day only does not carry
      // over to the next.
      SessionParam.Clear();
      SessionParam.SetValue(QStringLiteral("dTrxDate"), Days[i].toString(Qt::ISODate));
      Values(Days[i], SessionParam);
      SessionParam.SetValue(kOpTable, table);
      SessionParam.SetValue(kOpName, AtmActText("增加"));
      if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return;
      AddToRepository(rstrs);
      ++stored;
      indicator->StepIt();
    }
  });
  return stored;
}

// ---- TAtmScheduleGen ---------------------------------------------------------

TAtmScheduleGen::TAtmScheduleGen() = default;
// Defined here, where the includes make the picker and message box types complete, as destroying
// them through a unique_ptr requires.
TAtmScheduleGen::~TAtmScheduleGen() = default;

// Turns a shift's definition into the values of one day's schedule, with its times tied to that
// day by VelScheduleTimes. On failure only Error is filled and Values stays empty, so callers must
// test Error first.
TVelScheduleDay TAtmScheduleGen::ScheduleDay(const QDate& Day, const QVariantMap& Shift) {
  TVelScheduleDay day;
  const TVelScheduleTimes t = VelScheduleTimes(
      Day, {Shift.value(QStringLiteral("tBegTime")).toString(), Shift.value(QStringLiteral("tEndTime")).toString(),
            Shift.value(QStringLiteral("tRestTime")).toString()});
  if (!t.Error.isEmpty()) {
    day.Error = t.Error;
    return day;
  }
  day.Values = Shift;
  // rid belongs to the shift's own row and must not be sent as a value of the new schedule.
  day.Values.remove(QStringLiteral("rid"));
  day.Values.insert(QStringLiteral("dTrxDate"), t.dTrxDate);
  day.Values.insert(QStringLiteral("tBegTime"), t.tBegTime);
  day.Values.insert(QStringLiteral("tEndTime"), t.tEndTime);
  // Without a rest the field is removed; otherwise the value copied from the shift's definition
  // would stay in the schedule.
  if (t.tRestTime.isEmpty()) day.Values.remove(QStringLiteral("tRestTime"));
  else day.Values.insert(QStringLiteral("tRestTime"), t.tRestTime);
  return day;
}

void TAtmScheduleGen::CreateSelectForm() {
  TVelParameters global;
  global.SetStr(GlobalParamstr());
  // Changes a local copy only, so the action's own function name stays as it is. For a system
  // named X the picker runs as "X-员工档案选择".
  global.SetValue(AtmActText("功能信息.功能名称"), global.GetValue(AtmActText("功能信息.所属系统")).toString() + AtmActText("-员工档案选择"));
  frmSelect = std::make_unique<TfrmAtmScheduleGenSelect>();
  frmSelect->SetGlobalParamstr(global.Str());
  // The callback must be in place before the picker is shown. Capturing this is sound because the
  // action owns the picker.
  frmSelect->OnConfirm = [this](const TVelRecordsetPtr& ticked) { return Confirm(ticked); };
  frmSelect->FormInit();
}

TVelActionResult TAtmScheduleGen::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Set before the picker opens, because InsertSchedule reads it when a confirmation starts the
  // generation.
  FTableName = OperationTable(*this);
  FMessageBox = std::make_unique<TVelMessageBox>();
  // The picker is created once and reused by later runs, while the message box lasts for a single
  // showing.
  if (!frmSelect) CreateSelectForm();
  // Each showing clears the quick filter and queries the employees again.
  frmSelect->ShowModal();
  FMessageBox.reset();
  return result;
}

bool TAtmScheduleGen::Confirm(const TVelRecordsetPtr& Ticked) {
  // The employees' values, read from the picker's fields of its table.
  const QString table = frmSelect->TableName();
  QVector<QVariantMap> employees;
  for (const QVariantMap& row : Rows(VarFromRecordset(Ticked))) {
    QVariantMap e;
    for (const char* name : {"sEmpCode", "sEmpName", "sDept", "sGroup", "sRole", "sDuty"})
      e.insert(QString::fromLatin1(name), RowValue(row, table, QString::fromLatin1(name)));
    employees << e;
  }
  QVector<QVariantMap> shifts;
  // A refused query leaves no shifts to choose from; the index check below then ends the
  // confirmation with a message.
  if (!VelAtmQuery(*this, AtmActText("班次信息查询"), shifts)) shifts.clear();
  TfrmAtmScheduleGenConfig config;
  config.SetNames(ShiftNames(shifts));
  if (VelDialogs::ExecModal(&config) != mrOk) return false;
  const int index = config.prp_sShiftName()->currentIndex();
  // The index is -1 when the name matches no entry. The range check also protects the access to
  // shifts, which relies on the dialog keeping the names in the order given.
  if (index < 0 || index >= shifts.size()) {
    VelDialogs::ShowInfo(AtmActText("未找到班次“%1”的定义信息").arg(config.NameText()));
    return false;
  }
  Generate(employees, shifts[index], config.BeginDate(), config.EndDate(), config.Week(), config.HolidaysIncluded());
  return true;
}

int TAtmScheduleGen::Generate(const QVector<QVariantMap>& Employees, const QVariantMap& Shift, const QDate& Begin, const QDate& End,
                              const TVelWorkWeek& Week, bool IncludeHolidays) {
  // A shift without its times is named before anything is sent.
  const TVelScheduleDay probe = ScheduleDay(Begin, Shift);
  if (!probe.Error.isEmpty()) {
    VelDialogs::ShowInfo(probe.Error);
    return 0;
  }
  QVector<QVariantMap> holidayRows;
  if (!VelAtmQuery(*this, AtmActText("假日信息查询"), holidayRows)) return 0;
  QList<TVelHolidayRow> holidays;
  for (const QVariantMap& h : holidayRows)
    holidays << TVelHolidayRow{h.value(QStringLiteral("dBegDate")).toString(), h.value(QStringLiteral("dEndDate")).toString(), AtmActText("节假日")};
  const QList<QDate> days = VelDateRange(Begin, End);
  // Execute normally provides the box; this covers a direct call of Generate.
  if (!FMessageBox) FMessageBox = std::make_unique<TVelMessageBox>();
  int stored = 0;
  ExecuteWithProgress(AtmActText("排班..."), int(days.size() * Employees.size()), [&](TVelProgressIndicator* indicator, QObject*) {
    for (const QDate& d : days) {
      if (!IncludeHolidays && !VelHolidayName(d, holidays).isEmpty()) continue;
      // dayOfWeek runs from 1 for Monday to 7 for Sunday, while Week starts at 0: a Wednesday
      // gives 3 and reads Week[2].
      if (!Week[d.dayOfWeek() - 1]) continue;
      // An error inside a day asks whether to go on with the next day.
      try {
        const TVelScheduleDay day = ScheduleDay(d, Shift);
        if (!day.Error.isEmpty()) throw EVelError(day.Error);
        for (const QVariantMap& e : Employees) {
          // A cancel is noticed before each employee, so it can end the run in the middle of a
          // day; the schedules stored until then are counted and kept.
          if (indicator->Abort()) return;
          indicator->SetText(AtmActText("正在进行排班记录的生成"));
          QVariantMap values = day.Values;
          // The employee's values go in after the shift's, so for a key both have, such as sDept,
          // the employee's value is sent.
          for (auto it = e.begin(); it != e.end(); ++it) values.insert(it.key(), it.value());
          // A refused record does not end the run: InsertSchedule reports it and the next employee
          // follows.
          if (InsertSchedule(values)) ++stored;
          indicator->StepIt();
        }
      } catch (const EVelError& e) {
        // Any answer but Yes ends the generation; Yes moves on to the next day, skipping the rest
        // of the failed one.
        if (VelDialogs::MessageBox(e.Message() + AtmActText("\n是否继续处理？"), AtmActText("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
          return;
      }
    }
  });
  return stored;
}

bool TAtmScheduleGen::InsertSchedule(const QVariantMap& Values) {
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // The proxy is silenced because a refusal is shown below through FMessageBox, under the message
  // id taken from the server's text.
  proxy.SetSilenceMode(true);
  SessionParam.Clear();
  for (auto it = Values.begin(); it != Values.end(); ++it) SessionParam.SetValue(it.key(), it.value());
  SessionParam.SetValue(kOpName, AtmActText("增加"));
  SessionParam.SetValue(kOpTable, FTableName);
  if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1) {
    AddToRepository(rstrs);
    return true;
  }
  if (FMessageBox) FMessageBox->Show(FMessageBox->GetMessageId(rststr), rststr, mbiExclamation);
  return false;
}

// ---- adjustments -------------------------------------------------------------

TVelActionResult TAtmScheduleAdjust::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = OperationTable(*this);
  Tfrm_sys_gaf dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  // The dialog's layout is the schema's form named FSessionName; without a schema it gets a null
  // form. The schema must therefore use the same name as the constructors below.
  dialog.SetFormInfo(FunctionSchema() ? FunctionSchema()->Forms().Find(FSessionName) : nullptr);
  dialog.SetDataDicManager(DataDicManager());
  // The dialog's action button ends here, and DoAdjust's answer goes back to the dialog.
  dialog.OnAction = [this](Tfrm_sys_gaf* sender) { return DoAdjust(sender->SessionParamstr()); };
  dialog.FormInit();
  dialog.setWindowTitle(FSessionName);
  VelDialogs::ExecModal(&dialog);
  return result;
}

bool TAtmScheduleAdjust::DoAdjust(const QVariant& DialogSession) {
  // The dialog's values are added to the session without clearing it, so entries already there are
  // sent too unless the dialog sets the same key.
  SessionParam.AddParamstr(DialogSession);
  SessionParam.SetValue(kOpTable, FTableName);
  SessionParam.SetValue(kOpName, FLogicName);
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 0) return false;
  VelDialogs::ShowInfo(AtmActText("对于员工排班的调整完成，请刷新当前列表查看调整后的结果。"));
  return true;
}

// The three adjustments differ only in this text, which serves as form name, window title and
// operation name alike.
TAtmScheduleChange::TAtmScheduleChange() { FSessionName = FLogicName = AtmActText("员工调班"); }
TAtmScheduleChangeAll::TAtmScheduleChangeAll() { FSessionName = FLogicName = AtmActText("整体调班"); }
TAtmScheduleExchange::TAtmScheduleExchange() { FSessionName = FLogicName = AtmActText("员工换班"); }

TVelActionResult TAtmScheduleTimeAdjust::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  QVector<QVariantMap> shifts;
  // Unlike the calendar's name query, a refusal here ends the action before the dialog opens.
  if (!VelAtmQuery(*this, AtmActText("班次信息查询"), shifts)) return result;
  TfrmAtmScheduleTimeAdjustConfig dialog;
  dialog.SetNames(ShiftNames(shifts));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  SessionParam.Clear();
  // Sends the whole definition of the chosen shift, found without regard to case. If several
  // match, later ones overwrite earlier ones; if none does, only the name and the range are sent.
  for (const QVariantMap& s : shifts)
    if (s.value(QStringLiteral("sShiftName")).toString().compare(dialog.NameText(), Qt::CaseInsensitive) == 0)
      for (auto it = s.begin(); it != s.end(); ++it) SessionParam.SetValue(it.key(), it.value());
  // Set after the shift's fields, so the name goes out as written in the dialog, not as spelled in
  // the definition.
  SessionParam.SetValue(QStringLiteral("sShiftName"), dialog.NameText());
  SessionParam.SetValue(QStringLiteral("begdate"), dialog.BeginDate().toString(Qt::ISODate));
  SessionParam.SetValue(QStringLiteral("enddate"), dialog.EndDate().toString(Qt::ISODate));
  SessionParam.SetValue(kOpTable, OperationTable(*this));
  SessionParam.SetValue(kOpName, AtmActText("班次时间调整"));
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1)
    VelDialogs::ShowInfo(AtmActText("班次时间调整成功。"));
  return result;
}

// TAtmScheduleAdjust is not registered itself; it holds what the change, change-all and exchange
// actions share.
void RegisterAtmScheduleActions() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TAtmCalendarGen>();
  r.RegisterClass<TAtmScheduleGen>();
  r.RegisterClass<TAtmScheduleChange>();
  r.RegisterClass<TAtmScheduleChangeAll>();
  r.RegisterClass<TAtmScheduleExchange>();
  r.RegisterClass<TAtmScheduleTimeAdjust>();
}
