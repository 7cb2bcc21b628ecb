#include "dorvane/modules/hr/VelPunchJudge.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelAttendanceRules.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <map>

struct TVelPunchJudge::TSchedule {
  qint64 Rid = 0;
  QString EmpCode, EmpName, Day, Shift, BegText, EndText;
  TVelJudgedSchedule Judged;
};

namespace VelPunchJudgeImpl {

QString JudgeText(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kIdsPerStatement = 500;

QString Key(const QString& emp, const QString& day, const QString& shift) {
  return emp.toCaseFolded() + QLatin1Char('\n') + day + QLatin1Char('\n') + shift.toCaseFolded();
}

QString DayOffset(const QString& day, int offset) {
  return QDate::fromString(day, Qt::ISODate).addDays(offset).toString(Qt::ISODate);
}

// The moment of a punch second as "yyyy-MM-dd hh:mm:ss".
QString MomentText(qint64 seconds) {
  if (seconds < 0) return QString();
  const QDate d = QDate::fromJulianDay(seconds / 86400);
  const int s = int(seconds % 86400);
  return d.toString(Qt::ISODate) + QStringLiteral(" %1:%2:%3").arg(s / 3600, 2, 10, QLatin1Char('0')).arg(s / 60 % 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

int Grace(TVelCallContext& c) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
                                {JudgeText("人事管理"), JudgeText("迟到早退宽限分钟")});
  if (rs->IsEmpty()) return 0;
  rs->First();
  return std::max(0, rs->AsString(0).trimmed().toInt());
}

struct TPunch {
  qint64 Rid = 0;
  QString EmpCode, Shift, Result;
  qint64 Moment = 0;
  bool Enabled = true;
};

// Sets the marks of the punches, one statement per value pair and block of ids.
int WriteMarks(TVelCallContext& c, const QMap<QPair<QString, QString>, QList<qint64>>& marks) {
  int written = 0;
  for (auto it = marks.begin(); it != marks.end(); ++it) {
    const QList<qint64>& ids = it.value();
    for (qsizetype at = 0; at < ids.size(); at += kIdsPerStatement) {
      QStringList places;
      QVariantList params{it.key().first, it.key().second};
      for (qsizetype i = at; i < std::min<qsizetype>(ids.size(), at + kIdsPerStatement); ++i) {
        places << QStringLiteral("?");
        params << ids[i];
      }
      written += c.Exec(QStringLiteral("UPDATE atm_checkin SET sShiftName = ?, sResult = ? WHERE rid IN (%1)").arg(places.join(QLatin1Char(','))),
                        params);
    }
  }
  return written;
}

}  // namespace VelPunchJudgeImpl

using namespace VelPunchJudgeImpl;

int TVelPunchJudge::JudgeKeys(const QList<TVelScheduleKey>& Keys) {
  if (Keys.isEmpty()) return 0;
  QString begin, end;
  QSet<QString> wanted;
  for (const TVelScheduleKey& k : Keys) {
    const QString day = k.dTrxDate.left(10);
    if (!QDate::fromString(day, Qt::ISODate).isValid()) throw EVelError(JudgeText("日期“%1”不正确。").arg(k.dTrxDate));
    wanted.insert(Key(k.sEmpCode.trimmed(), day, k.sShiftName.trimmed()));
    if (begin.isEmpty() || day < begin) begin = day;
    if (end.isEmpty() || day > end) end = day;
  }
  FWanted = wanted;
  FByKeys = true;
  const int judged = JudgeRange(begin, end);
  FByKeys = false;
  return judged;
}

int TVelPunchJudge::JudgeRange(const QString& Begin, const QString& End) {
  FWrites = 0;
  // Every schedule that a punch of the range could belong to: one day more
  // on each side.
  TVelRecordsetPtr rs = FC.Query(
      QStringLiteral("SELECT s.rid, s.sEmpCode, s.sEmpName, s.dTrxDate, s.sShiftName, s.tBegTime, s.tEndTime, s.tRestTime, s.nRestMinute, "
                     "COALESCE(f.nCheckInMinute, 0), COALESCE(f.sCheckInKind, '') FROM atm_schedule s LEFT JOIN atm_shift f ON f.sShiftName = s.sShiftName "
                     "WHERE s.dTrxDate >= ? AND s.dTrxDate <= ? ORDER BY s.sEmpCode, s.tBegTime"),
      {DayOffset(Begin, -1), DayOffset(End, 1)});
  QList<TSchedule> all;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    TSchedule s;
    s.Rid = rs->AsInteger(0);
    s.EmpCode = rs->AsString(1);
    s.EmpName = rs->AsString(2);
    s.Day = rs->AsString(3).left(10);
    s.Shift = rs->AsString(4);
    s.BegText = rs->AsString(5);
    s.EndText = rs->AsString(6);
    const std::optional<qint64> b = VelPunchSeconds(s.BegText), e = VelPunchSeconds(s.EndText), r = VelPunchSeconds(rs->AsString(7));
    if (!b || !e) continue;
    s.Judged.sShiftName = s.Shift;
    s.Judged.Begin = *b;
    s.Judged.End = *e;
    s.Judged.Rest = r ? *r : -1;
    s.Judged.nRestMinute = int(rs->AsInteger(8));
    s.Judged.nCheckInMinute = int(rs->AsInteger(9));
    s.Judged.TwoShifts = rs->AsString(10).trimmed() == JudgeText("两班考勤");
    all << s;
  }
  return Judge(all, Begin, End);
}

int TVelPunchJudge::Judge(const QList<TSchedule>& All, const QString& Begin, const QString& End) {
  auto judged = [&](const TSchedule& s) {
    if (s.Day < Begin || s.Day > End) return false;
    return !FByKeys || FWanted.contains(Key(s.EmpCode, s.Day, s.Shift));
  };
  QHash<QString, QList<int>> byEmployee;  // folded code → indexes into All
  QSet<QString> employees;
  for (int i = 0; i < All.size(); ++i) {
    byEmployee[All[i].EmpCode.toCaseFolded()] << i;
    if (judged(All[i])) employees.insert(All[i].EmpCode.toCaseFolded());
  }
  if (employees.isEmpty()) return 0;
  // The punches of those employees around the range, in one pass.
  TVelRecordsetPtr rs =
      FC.Query(QStringLiteral("SELECT rid, sEmpCode, dTrxDate, tTrxTime, sShiftName, sResult, sStatus FROM atm_checkin "
                              "WHERE dTrxDate >= ? AND dTrxDate <= ? ORDER BY sEmpCode, dTrxDate, tTrxTime"),
               {DayOffset(Begin, -1), DayOffset(End, 2)});
  QList<TPunch> punches;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    if (!employees.contains(rs->AsString(1).toCaseFolded())) continue;
    const std::optional<qint64> m = VelPunchSeconds(rs->AsString(2).left(10) + QLatin1Char(' ') + rs->AsString(3));
    if (!m) continue;
    punches << TPunch{rs->AsInteger(0), rs->AsString(1), rs->AsString(4), rs->AsString(5), *m, rs->AsString(6).trimmed() != JudgeText("禁用")};
  }
  // Each punch to its schedule.
  QHash<int, QList<int>> punchesOf;  // schedule index → punch indexes
  QHash<int, int> scheduleOf;        // punch index → schedule index
  // A schedule can hold a punch only when its start lies within reach of
  // the punch (its length and window): an employee's schedules are sorted
  // by start, and only those within reach are offered to the match.
  qint64 reach = 0;
  for (const TSchedule& s : All) reach = std::max(reach, s.Judged.End - s.Judged.Begin + s.Judged.WindowSeconds());
  for (auto it = byEmployee.begin(); it != byEmployee.end(); ++it)
    std::stable_sort(it.value().begin(), it.value().end(), [&](int a, int b) { return All[a].Judged.Begin < All[b].Judged.Begin; });
  for (int p = 0; p < punches.size(); ++p) {
    const QList<int>& sorted = byEmployee[punches[p].EmpCode.toCaseFolded()];
    const auto lo = std::lower_bound(sorted.begin(), sorted.end(), punches[p].Moment - reach,
                                     [&](int i, qint64 v) { return All[i].Judged.Begin < v; });
    const auto hi = std::upper_bound(lo, sorted.end(), punches[p].Moment + reach, [&](qint64 v, int i) { return v < All[i].Judged.Begin; });
    const QList<int> mine(lo, hi);
    QList<TVelJudgedSchedule> candidates;
    for (int i : mine) candidates << All[i].Judged;
    // A punch carrying a shift (given before, or by hand) goes only to a
    // schedule of that shift.
    TVelJudgedPunch jp{punches[p].Moment, punches[p].Shift, punches[p].Enabled};
    const int found = VelMatchShift(candidates, jp);
    if (found < 0) continue;
    punchesOf[mine[found]] << p;
    scheduleOf.insert(p, mine[found]);
  }
  const int grace = Grace(FC);
  // The stored results of the range, read in one pass: key → rid and the
  // compared values as texts.
  QHash<QString, QPair<qint64, QStringList>> storedResults;
  {
    TVelRecordsetPtr rr = FC.Query(
        QStringLiteral("SELECT rid, sEmpCode, dTrxDate, sShiftName, sEmpName, tBegTime, tEndTime, tOnTime, tOffTime, tRestOutTime, tRestInTime, "
                       "nScheduledMinute, nWorkedMinute, nLateMinute, nEarlyMinute, sResult FROM atm_result WHERE dTrxDate >= ? AND dTrxDate <= ?"),
        {Begin, End});
    for (rr->First(); !rr->Eof(); rr->Next()) {
      QStringList texts;
      for (int f = 4; f < rr->FieldCount(); ++f) texts << rr->AsString(f);
      storedResults.insert(Key(rr->AsString(1), rr->AsString(2).left(10), rr->AsString(3)), {rr->AsInteger(0), texts});
    }
  }
  int count = 0;
  QHash<int, QString> resultOf;  // schedule index → sResult
  for (int i = 0; i < All.size(); ++i) {
    if (!judged(All[i])) continue;
    ++count;
    const TSchedule& s = All[i];
    QList<qint64> moments;
    for (int p : punchesOf.value(i)) moments << punches[p].Moment;
    const TVelShiftJudgement j = VelJudgeShift(s.Judged, moments, grace);
    resultOf.insert(i, j.sResult);
    const QVariantList values{s.EmpName,
                              s.BegText,
                              s.EndText,
                              MomentText(j.Taken.value(0, -1)),
                              MomentText(j.Taken.value(1, -1)),
                              MomentText(j.Taken.value(2, -1)),
                              MomentText(j.Taken.value(3, -1)),
                              j.ScheduledMinutes,
                              j.WorkedMinutes,
                              j.LateMinutes,
                              j.EarlyMinutes,
                              j.sResult};
    const auto stored = storedResults.constFind(Key(s.EmpCode, s.Day, s.Shift));
    if (stored == storedResults.cend()) {
      FC.Exec(QStringLiteral("INSERT INTO atm_result (sEmpName, tBegTime, tEndTime, tOnTime, tOffTime, tRestOutTime, tRestInTime, nScheduledMinute, "
                             "nWorkedMinute, nLateMinute, nEarlyMinute, sResult, sEmpCode, dTrxDate, sShiftName) "
                             "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
              values + QVariantList{s.EmpCode, s.Day, s.Shift});
      ++FWrites;
      continue;
    }
    bool same = true;
    for (int f = 0; f < values.size() && same; ++f) same = stored->second.value(f) == values[f].toString();
    if (same) continue;
    FC.Exec(QStringLiteral("UPDATE atm_result SET sEmpName = ?, tBegTime = ?, tEndTime = ?, tOnTime = ?, tOffTime = ?, tRestOutTime = ?, "
                           "tRestInTime = ?, nScheduledMinute = ?, nWorkedMinute = ?, nLateMinute = ?, nEarlyMinute = ?, sResult = ? WHERE rid = ?"),
            values + QVariantList{stored->first});
    ++FWrites;
  }
  // The punches' marks where they change: taken by a judged schedule, or
  // no longer taken though marked with the shift of one.
  QMap<QPair<QString, QString>, QList<qint64>> marks;
  for (int p = 0; p < punches.size(); ++p) {
    const TPunch& punch = punches[p];
    QString shift, result;
    if (scheduleOf.contains(p)) {
      const int i = scheduleOf.value(p);
      if (!judged(All[i])) continue;  // a neighbouring schedule's punch is not this run's
      shift = All[i].Shift;
      result = resultOf.value(i) == JudgeText("正常") ? JudgeText("正常") : JudgeText("异常");
    } else {
      if (punch.Shift.isEmpty()) continue;
      // Marked by a schedule of this run whose window no longer takes it.
      bool ours = false;
      for (int i : byEmployee.value(punch.EmpCode.toCaseFolded()))
        if (judged(All[i]) && All[i].Shift.compare(punch.Shift, Qt::CaseInsensitive) == 0 &&
            std::llabs(punch.Moment - All[i].Judged.Begin) <= 2 * 86400)
          ours = true;
      if (!ours) continue;
    }
    if (punch.Shift == shift && punch.Result == result) continue;
    marks[{shift, result}] << punch.Rid;
  }
  FWrites += WriteMarks(FC, marks);
  return count;
}

void VelPunchJudge::HandleCheckIn(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  QList<TVelScheduleKey> keys;
  auto field = [](const TVelRecordsetPtr& rs, const char* name) {
    int f = rs->FieldIndex(QStringLiteral("atm_schedule_") + QString::fromLatin1(name));
    return f >= 0 ? f : rs->FieldIndex(QString::fromLatin1(name));
  };
  TVelRecordsetPtr block = VarToRecordset(c.RecordRaw);
  if (block && !TVelParameters::IsParamstr(c.RecordRaw) && field(block, "sEmpCode") >= 0) {
    const int emp = field(block, "sEmpCode"), day = field(block, "dTrxDate"), shift = field(block, "sShiftName");
    if (day < 0 || shift < 0) throw EVelError(JudgeText("排班记录缺少日期或班次。"));
    for (block->First(); !block->Eof(); block->Next()) keys << TVelScheduleKey{block->AsString(emp), block->AsString(day), block->AsString(shift)};
  } else {
    keys << TVelScheduleKey{c.SessionText(QStringLiteral("sEmpCode")), c.SessionText(QStringLiteral("dTrxDate")),
                            c.SessionText(QStringLiteral("sShiftName"))};
  }
  TVelPunchJudge judge(c);
  const int judged = judge.JudgeKeys(keys);
  c.Answer();
  c.Result.rstno = judged;
}

TVelModuleOperation VelPunchJudge::MarkUnassigned() {
  TVelModuleOperation op;
  op.Name = JudgeText("打卡异常标记");
  op.Table = QStringLiteral("atm_checkin");
  op.Handler = [](TVelCallContext& c, const TVelModuleCall&) -> TVelRecordsetPtr {
    const QDate b = QDate::fromString(c.SessionText(QStringLiteral("begdate")).trimmed().left(10), Qt::ISODate);
    const QDate e = QDate::fromString(c.SessionText(QStringLiteral("enddate")).trimmed().left(10), Qt::ISODate);
    if (!b.isValid() || !e.isValid()) throw EVelError(JudgeText("请指定正确的开始日期和截止日期。"));
    const int marked = c.Exec(QStringLiteral("UPDATE atm_checkin SET sStatus = ?, sCheckPerson = ?, dCheckDate = ?, sResult = ? "
                                             "WHERE dTrxDate >= ? AND dTrxDate <= ? AND sShiftName = '' AND sResult = ''"),
                              {JudgeText("禁用"), c.User.UserName, VelToday().toString(Qt::ISODate), JudgeText("异常"), b.toString(Qt::ISODate),
                               e.toString(Qt::ISODate)});
    return c.Query(QStringLiteral("SELECT %1 AS nMarked").arg(marked));
  };
  return op;
}
