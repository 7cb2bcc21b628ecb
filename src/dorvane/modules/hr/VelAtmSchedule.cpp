/*
 * Keeps atm_schedule consistent, whether a row comes through the table writer or one of the shift
 * operations. An operation reads the session's values through the Require helpers, which raise
 * EVelError, collects rows with StoredRows, rewrites them with Retime or GiveTo, then runs
 * CheckSchedule on all of them and answers through Changed. The schedule writer splits the same
 * work over its hooks: Before drops a result or names a repeat, After checks the stored row. Each
 * schedule holds its own copy of the shift's moments, so the operations have to rewrite them when
 * a shift changes.
 */
#include "dorvane/modules/hr/VelAtmSchedule.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelAttendanceRules.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QDateTime>
#include <QSet>

namespace VelAtmScheduleImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kCalendar = QStringLiteral("atm_calendar");
const QString kSchedule = QStringLiteral("atm_schedule");
const QString kMoment = QStringLiteral("yyyy-MM-dd hh:mm:ss");

// A value the call sent for a column of the table, under "<table>_<name>"
// or the plain name.
QString SentValue(const TVelCallContext& c, const QString& table, const QString& name) {
  const QString full = table + QLatin1Char('_') + name;
  // A value sent under the full name wins even when it is blank; the plain name is then not looked
  // at.
  if (c.Session.Exists(full)) return c.SessionText(full).trimmed();
  return c.SessionText(name).trimmed();
}

struct TEmployee {
  QString Code, Name, Dept, Group, StopDate;
  QString Label() const { return Name.isEmpty() ? Code : Name; }
};

// Leaves an unknown code to the caller, which the writer's Before hook needs; RequireEmployee
// turns it into an error.
std::optional<TEmployee> FindEmployee(TVelCallContext& c, const QString& code) {
  TVelRecordsetPtr rs = c.Query(S("SELECT sEmpCode, sEmpName, sDept, sGroup, dStopDate FROM emp_employee WHERE sEmpCode = ?"), {code});
  if (rs->IsEmpty()) return std::nullopt;
  rs->First();
  return TEmployee{rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4).left(10)};
}

TEmployee RequireEmployee(TVelCallContext& c, const QString& code) {
  if (code.isEmpty()) throw EVelError(S("请指定员工。"));
  const std::optional<TEmployee> e = FindEmployee(c, code);
  if (!e) throw EVelError(S("员工“%1”不存在。").arg(code));
  return *e;
}

struct TShift {
  QString Name;
  TVelShiftTimes Times;
  int RestMinute = 0;
};

TShift RequireShift(TVelCallContext& c, const QString& name) {
  if (name.isEmpty()) throw EVelError(S("请指定班次。"));
  TVelRecordsetPtr rs = c.Query(S("SELECT sShiftName, tBegTime, tEndTime, tRestTime, nRestMinute FROM atm_shift WHERE sShiftName = ?"), {name});
  if (rs->IsEmpty()) throw EVelError(S("班次“%1”不存在。").arg(name));
  rs->First();
  // The name comes from the stored shift, not from the request, so schedules and later searches
  // use the stored spelling.
  return TShift{rs->AsString(0), {rs->AsString(1), rs->AsString(2), rs->AsString(3)}, int(rs->AsInteger(4))};
}

QDate RequireDate(const QString& text) {
  // Only the first 10 characters are read, so a date followed by a time of day is accepted and the
  // time ignored.
  const QDate d = QDate::fromString(text.left(10), Qt::ISODate);
  if (text.isEmpty() || !d.isValid()) throw EVelError(S("日期“%1”不正确。").arg(text));
  return d;
}

struct TRange {
  QString Begin, End;
};

TRange RequireRange(TVelCallContext& c) {
  const QDate b = RequireDate(c.SessionText(QStringLiteral("begdate")).trimmed());
  const QDate e = RequireDate(c.SessionText(QStringLiteral("enddate")).trimmed());
  if (b > e) throw EVelError(S("开始日期不能晚于截止日期。"));
  // Written back as ISO text, whose alphabetical order is also date order; the queries compare
  // dTrxDate with these texts.
  return {b.toString(Qt::ISODate), e.toString(Qt::ISODate)};
}

// A moment as stored: exactly "yyyy-MM-dd hh:mm:ss" of a day and time that exist.
std::optional<qint64> Moment(const QString& text) {
  // The parsed moment must format back to the same text, which keeps out variants such as a
  // one-digit hour or a "T" between day and time.
  if (QDateTime::fromString(text, kMoment).toString(kMoment) != text) return std::nullopt;
  return VelPunchSeconds(text);
}

struct TStored {
  qint64 Rid = 0;
  QString Emp, Day, Shift, Beg, End;
};

// The condition is pasted into the SQL as it is, so it must be fixed text with a "?" for each
// value, and the values go into params in the same order.
QVector<TStored> StoredRows(TVelCallContext& c, const QString& where, const QVariantList& params) {
  TVelRecordsetPtr rs = c.Query(S("SELECT rid, sEmpCode, dTrxDate, sShiftName, tBegTime, tEndTime FROM atm_schedule WHERE ") + where +
                                    S(" ORDER BY dTrxDate, rid"),
                                params);
  QVector<TStored> rows;
  for (rs->First(); !rs->Eof(); rs->Next())
    rows << TStored{rs->AsInteger(0), rs->AsString(1), rs->AsString(2).left(10), rs->AsString(3), rs->AsString(4), rs->AsString(5)};
  return rows;
}

[[noreturn]] void RefuseDuplicate(const TEmployee& e, const QString& day, const QString& shift) {
  throw EVelError(S("员工“%1”在%2已经排有班次“%3”。").arg(e.Label(), day, shift));
}

// The checks of one stored schedule against the employee and the
// employee's other schedules.
void CheckSchedule(TVelCallContext& c, qint64 rid) {
  const QVector<TStored> self = StoredRows(c, S("rid = ?"), {rid});
  // No row under this rid means there is nothing to check; it is not an error.
  if (self.isEmpty()) return;
  const TStored& s = self.front();
  const TEmployee e = RequireEmployee(c, s.Emp);
  const QDate day = RequireDate(s.Day);
  // Both sides are ISO dates compared as text. The stop date itself can still be scheduled; the
  // day after it is refused.
  if (!e.StopDate.isEmpty() && e.StopDate < s.Day)
    throw EVelError(S("员工“%1”已于%2离职，不能在%3排班。").arg(e.Label(), e.StopDate, s.Day));
  const std::optional<qint64> beg = Moment(s.Beg), end = Moment(s.End);
  for (const QString& t : {s.Beg, s.End})
    if (!Moment(t))
      throw EVelError(S("员工“%1”在%2的班次“%3”时间“%4”不正确，应为“yyyy-MM-dd hh:mm:ss”。").arg(e.Label(), s.Day, s.Shift, t));
  // Both moments can be dereferenced here because the loop above has raised for any that did not
  // read. A night shift passes, as its end carries the next day's date.
  if (*end <= *beg) throw EVelError(S("员工“%1”在%2的班次“%3”截止时刻必须晚于开始时刻。").arg(e.Label(), s.Day, s.Shift));
  // Shifts last less than a day, so only the neighbouring days can meet.
  const QVector<TStored> others = StoredRows(c, S("sEmpCode = ? AND dTrxDate >= ? AND dTrxDate <= ? AND rid <> ?"),
                                             {s.Emp, day.addDays(-1).toString(Qt::ISODate), day.addDays(1).toString(Qt::ISODate), rid});
  for (const TStored& o : others) {
    if (o.Day == s.Day && o.Shift.compare(s.Shift, Qt::CaseInsensitive) == 0) RefuseDuplicate(e, s.Day, s.Shift);
    // Both comparisons are strict, so shifts may touch: 22:00 to 06:00 and a next shift from 06:00
    // do not overlap, while one from 05:30 does. A neighbour whose moments do not read is left out
    // of this test.
    const std::optional<qint64> ob = Moment(o.Beg), oe = Moment(o.End);
    if (ob && oe && *ob < *end && *beg < *oe)
      throw EVelError(S("员工“%1”在%2的班次“%3”与班次“%4”时间重叠。").arg(e.Label(), s.Day, s.Shift, o.Shift));
  }
}

// A changed or removed schedule's attendance result goes with it.
void DropResult(TVelCallContext& c, qint64 rid) {
  // The result has no link by rid; it is found through the schedule's present employee, day and
  // shift. This therefore has to run before any of the three is changed or the row is deleted.
  c.Exec(S("DELETE FROM atm_result WHERE EXISTS (SELECT 1 FROM atm_schedule s WHERE s.rid = ? AND s.sEmpCode = atm_result.sEmpCode "
           "AND s.dTrxDate = atm_result.dTrxDate AND s.sShiftName = atm_result.sShiftName)"),
         {rid});
}

// Gives a schedule the shift and its moments on the schedule's day.
void Retime(TVelCallContext& c, const TStored& row, const TShift& shift) {
  // Must come before the update: once sShiftName is replaced, the result stored under the old name
  // can no longer be found.
  DropResult(c, row.Rid);
  const TVelScheduleTimes t = VelScheduleTimes(RequireDate(row.Day), shift.Times);
  if (!t.Error.isEmpty()) throw EVelError(t.Error);
  // The stamp grows by one with each rewrite and a null counts as 0, so null becomes 1 and 4
  // becomes 5.
  c.Exec(S("UPDATE atm_schedule SET sShiftName = ?, tBegTime = ?, tEndTime = ?, tRestTime = ?, nRestMinute = ?, hModifier = ?, "
           "hMDate = ?, hSeqStamp = COALESCE(hSeqStamp, 0) + 1 WHERE rid = ?"),
         {shift.Name, t.tBegTime, t.tEndTime, t.tRestTime, shift.RestMinute, c.User.UserName, VelToday().toString(Qt::ISODate), row.Rid});
}

// The changed schedules, as the operation's answer.
TVelRecordsetPtr Changed(TVelCallContext& c, const QList<qint64>& rids) {
  QStringList marks;
  QVariantList params;
  for (qint64 rid : rids) {
    marks << QStringLiteral("?");
    params << rid;
  }
  // An empty "IN ()" is not valid SQL in general, so a lone -1 stands in; with no such rid the
  // answer has its columns but no rows.
  if (marks.isEmpty()) {
    marks << QStringLiteral("?");
    params << -1;
  }
  return c.Query(S("SELECT rid, sEmpCode, sEmpName, dTrxDate, sShiftName, tBegTime, tEndTime, tRestTime FROM atm_schedule "
                   "WHERE rid IN (%1) ORDER BY sEmpCode, dTrxDate").arg(marks.join(QStringLiteral(", "))),
                 params);
}

// Runs only after all rows of an operation are rewritten. Take two days moved from 00:00-08:00 to
// 18:00-02:00: with only the first one moved, it would overlap the second day's old shift, though
// the finished plan has no overlap.
void CheckAll(TVelCallContext& c, const QList<qint64>& rids) {
  for (qint64 rid : rids) CheckSchedule(c, rid);
}

// One employee's schedules of the range onto the shift.
QList<qint64> MoveEmployee(TVelCallContext& c, const TEmployee& e, const TRange& range, const TShift& shift) {
  const QVector<TStored> rows = StoredRows(c, S("sEmpCode = ? AND dTrxDate >= ? AND dTrxDate <= ?"), {e.Code, range.Begin, range.End});
  QSet<QString> days;
  // A pass of its own before the rewriting, so a day with two schedules is refused before any of
  // this employee's rows is touched. It is refused even if one of the two already has the target
  // shift.
  for (const TStored& row : rows) {
    // Two schedules of one day would both become this shift.
    if (days.contains(row.Day)) RefuseDuplicate(e, row.Day, shift.Name);
    days.insert(row.Day);
  }
  QList<qint64> rids;
  for (const TStored& row : rows) {
    Retime(c, row, shift);
    rids << row.Rid;
  }
  return rids;
}

TVelRecordsetPtr ChangeEmployeeShift(TVelCallContext& c, const TVelModuleCall&) {
  const TEmployee e = RequireEmployee(c, c.SessionText(QStringLiteral("sEmpCode")).trimmed());
  const TRange range = RequireRange(c);
  const TShift shift = RequireShift(c, c.SessionText(QStringLiteral("sShiftName")).trimmed());
  // An employee without schedules in the range is no error: the list stays empty, nothing is
  // checked and the answer has no rows.
  const QList<qint64> rids = MoveEmployee(c, e, range, shift);
  CheckAll(c, rids);
  return Changed(c, rids);
}

TVelRecordsetPtr ChangeGroupShift(TVelCallContext& c, const TVelModuleCall&) {
  const QString dept = c.SessionText(QStringLiteral("sDept")).trimmed();
  const QString group = c.SessionText(QStringLiteral("sGroup")).trimmed();
  if (dept.isEmpty() && group.isEmpty()) throw EVelError(S("请指定部门或班组。"));
  const TRange range = RequireRange(c);
  const TShift shift = RequireShift(c, c.SessionText(QStringLiteral("sShiftName")).trimmed());
  // Department and group are both optional but not both empty; when both are given, an employee
  // must match the two together.
  QStringList where;
  QVariantList params;
  if (!dept.isEmpty()) {
    where << S("sDept = ?");
    params << dept;
  }
  if (!group.isEmpty()) {
    where << S("sGroup = ?");
    params << group;
  }
  TVelRecordsetPtr rs = c.Query(S("SELECT sEmpCode FROM emp_employee WHERE %1 ORDER BY sEmpCode").arg(where.join(S(" AND "))), params);
  if (rs->IsEmpty()) throw EVelError(S("部门“%1”班组“%2”没有员工。").arg(dept, group));
  QList<qint64> rids;
  // All employees are moved before the first check. Those without schedules in the range add no
  // rids.
  for (rs->First(); !rs->Eof(); rs->Next()) rids += MoveEmployee(c, RequireEmployee(c, rs->AsString(0)), range, shift);
  CheckAll(c, rids);
  return Changed(c, rids);
}

// The row takes over the new employee's name, department and group along with the code; its day,
// shift and moments stay as they are.
void GiveTo(TVelCallContext& c, const QVector<TStored>& rows, const TEmployee& e) {
  for (const TStored& row : rows) DropResult(c, row.Rid);
  for (const TStored& row : rows)
    c.Exec(S("UPDATE atm_schedule SET sEmpCode = ?, sEmpName = ?, sDept = ?, sGroup = ?, hModifier = ?, hMDate = ?, "
             "hSeqStamp = COALESCE(hSeqStamp, 0) + 1 WHERE rid = ?"),
           {e.Code, e.Name, e.Dept, e.Group, c.User.UserName, VelToday().toString(Qt::ISODate), row.Rid});
}

TVelRecordsetPtr ExchangeShifts(TVelCallContext& c, const TVelModuleCall&) {
  const TEmployee a = RequireEmployee(c, c.SessionText(QStringLiteral("sEmpCode")).trimmed());
  const TEmployee b = RequireEmployee(c, c.SessionText(QStringLiteral("sEmpCode2")).trimmed());
  // Compared without case, so one employee entered in two spellings is not exchanged with himself.
  if (a.Code.compare(b.Code, Qt::CaseInsensitive) == 0) throw EVelError(S("请选择两名不同的员工换班。"));
  const QString day = RequireDate(c.SessionText(QStringLiteral("dTrxDate")).trimmed()).toString(Qt::ISODate);
  const QVector<TStored> rowsA = StoredRows(c, S("sEmpCode = ? AND dTrxDate = ?"), {a.Code, day});
  const QVector<TStored> rowsB = StoredRows(c, S("sEmpCode = ? AND dTrxDate = ?"), {b.Code, day});
  // One side may be empty: if only the first employee is scheduled, the second receives those
  // shifts and the first is free that day.
  if (rowsA.isEmpty() && rowsB.isEmpty()) throw EVelError(S("员工“%1”和“%2”在%3都没有排班。").arg(a.Label(), b.Label(), day));
  // Through a code of its own first, so the two never meet on the unique key.
  for (const TStored& row : rowsA)
    c.Exec(S("UPDATE atm_schedule SET sEmpCode = ? WHERE rid = ?"), {QStringLiteral("#%1").arg(row.Rid), row.Rid});
  // The first employee's rows are parked under "#" and their rid by now, so the second's can move
  // in even when both had the same shift. Reversing the roles of the two calls would need the
  // other rows parked instead.
  GiveTo(c, rowsB, a);
  GiveTo(c, rowsA, b);
  QList<qint64> rids;
  for (const TStored& row : rowsA + rowsB) rids << row.Rid;
  // Each row is checked against its new employee: the stop date, and the shifts of the days before
  // and after.
  CheckAll(c, rids);
  return Changed(c, rids);
}

TVelRecordsetPtr AdjustShiftTimes(TVelCallContext& c, const TVelModuleCall&) {
  const TShift shift = RequireShift(c, c.SessionText(QStringLiteral("sShiftName")).trimmed());
  const TRange range = RequireRange(c);
  // Picks up the schedules of every employee on this shift, so that Retime can replace their
  // copied moments with those of the shift as it is now defined.
  const QVector<TStored> rows = StoredRows(c, S("sShiftName = ? AND dTrxDate >= ? AND dTrxDate <= ?"), {shift.Name, range.Begin, range.End});
  QList<qint64> rids;
  for (const TStored& row : rows) {
    Retime(c, row, shift);
    rids << row.Rid;
  }
  CheckAll(c, rids);
  return Changed(c, rids);
}

}  // namespace VelAtmScheduleImpl

using namespace VelAtmScheduleImpl;

TVelTableWriter VelAtmSchedule::CalendarWriter() {
  TVelTableWriter w;
  w.Table = kCalendar;
  w.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    // An insert replaces what the calendar already holds for that day, by removing it first;
    // changes and deletes leave other rows alone.
    if (write.Kind != TVelWriteKind::wkInsert) return;
    c.Exec(S("DELETE FROM atm_calendar WHERE sCalendarName = ? AND dTrxDate = ?"),
           {SentValue(c, kCalendar, QStringLiteral("sCalendarName")), SentValue(c, kCalendar, QStringLiteral("dTrxDate")).left(10)});
  };
  return w;
}

TVelTableWriter VelAtmSchedule::ScheduleWriter() {
  TVelTableWriter w;
  w.Table = kSchedule;
  // A repeat is named before the unique key refuses it.
  w.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    // Done in Before because the row still carries the employee, day and shift its result was
    // stored under; after a change or delete they would be gone.
    if (write.Kind != TVelWriteKind::wkInsert) {
      DropResult(c, write.Rid);
      return;
    }
    const QString code = SentValue(c, kSchedule, QStringLiteral("sEmpCode"));
    const QString day = SentValue(c, kSchedule, QStringLiteral("dTrxDate")).left(10);
    const QString shift = SentValue(c, kSchedule, QStringLiteral("sShiftName"));
    if (!StoredRows(c, S("sEmpCode = ? AND dTrxDate = ? AND sShiftName = ?"), {code, day, shift}).isEmpty()) {
      // An unknown code must not hide the message about the repeat, so a bare TEmployee is used,
      // whose Label falls back to the code.
      const std::optional<TEmployee> e = FindEmployee(c, code);
      TEmployee byCode;
      byCode.Code = code;
      RefuseDuplicate(e ? *e : byCode, day, shift);
    }
  };
  w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    // Checked from the stored row, so columns the call did not send are covered too; a deleted row
    // leaves nothing to check.
    if (write.Kind != TVelWriteKind::wkDelete) CheckSchedule(c, write.Rid);
  };
  return w;
}

QVector<TVelModuleOperation> VelAtmSchedule::Operations() {
  QVector<TVelModuleOperation> ops;
  auto add = [&](const char* name, TVelModuleHandler handler) {
    TVelModuleOperation op;
    op.Name = S(name);
    op.Table = kSchedule;
    op.Handler = std::move(handler);
    ops << op;
  };
  add("员工调班", ChangeEmployeeShift);
  add("整体调班", ChangeGroupShift);
  add("员工换班", ExchangeShifts);
  add("班次时间调整", AdjustShiftTimes);
  return ops;
}
