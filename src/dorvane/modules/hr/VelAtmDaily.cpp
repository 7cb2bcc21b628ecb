/*
 * Sums an employee's judged attendance over a business period into one atm_daily row and prices
 * that row into atm_salary items. Both entry points read their input from the call's session and
 * resolve the period through RequirePeriod. Daily does the attendance work: it has open schedules
 * judged, totals atm_result and stores the row. CalcSalary calls it only when no row is stored,
 * then multiplies the row's counts by rates from sys_param.
 */
#include "dorvane/modules/hr/VelAtmDaily.h"

#include "base/VelError.h"
#include "core/VelDecimal.h"
#include "dorvane/modules/hr/VelPunchJudge.h"
#include "dorvane/objects/VelDataTables.h"
#include "platform/ado/VelRecordset.h"

#include <QMap>
#include <algorithm>

namespace VelAtmDailyImpl {

QString DailyText(const char* utf8) { return QString::fromUtf8(utf8); }

struct TPeriod {
  QString Year, No, Begin, End;
};

TPeriod RequirePeriod(TVelCallContext& c) {
  const QString year = c.SessionText(QStringLiteral("sPeriodYear")).trimmed(), no = c.SessionText(QStringLiteral("sPeriodNo")).trimmed();
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT dBeginDate, dEndDate FROM sys_period WHERE sPeriodYear = ? AND sPeriodNo = ?"), {year, no});
  if (rs->IsEmpty()) throw EVelError(DailyText("业务期间“%1-%2”不存在。").arg(year, no));
  rs->First();
  // Only the first 10 characters are kept, so a stored time of day does not reach the comparisons
  // with dTrxDate.
  return {year, no, rs->AsString(0).left(10), rs->AsString(1).left(10)};
}

QString RequireEmployee(TVelCallContext& c, const QString& code) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sEmpName FROM emp_employee WHERE sEmpCode = ?"), {code});
  if (code.isEmpty() || rs->IsEmpty()) throw EVelError(DailyText("员工“%1”不存在。").arg(code));
  rs->First();
  return rs->AsString(0);
}

TVelRecordsetPtr Daily(TVelCallContext& c, const QString& code, const TPeriod& p, const QString& means) {
  // Checked first, so an unknown code raises before anything is judged or written.
  const QString name = RequireEmployee(c, code);
  // Schedules of the period without a result are judged first.
  TVelRecordsetPtr open = c.Query(QStringLiteral("SELECT s.sEmpCode, s.dTrxDate, s.sShiftName FROM atm_schedule s WHERE s.sEmpCode = ? AND s.dTrxDate >= ? "
                                                 "AND s.dTrxDate <= ? AND NOT EXISTS (SELECT 1 FROM atm_result r WHERE r.sEmpCode = s.sEmpCode "
                                                 "AND r.dTrxDate = s.dTrxDate AND r.sShiftName = s.sShiftName)"),
                                  {code, p.Begin, p.End});
  QList<TVelScheduleKey> keys;
  for (open->First(); !open->Eof(); open->Next()) keys << TVelScheduleKey{open->AsString(0), open->AsString(1), open->AsString(2)};
  TVelPunchJudge(c).JudgeKeys(keys);
  // Read after the judging, so fresh results count too; a schedule that still has none adds
  // nothing to the totals, not even to the plan.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT dTrxDate, sResult, nScheduledMinute, nWorkedMinute, nLateMinute, nEarlyMinute FROM atm_result "
                                               "WHERE sEmpCode = ? AND dTrxDate >= ? AND dTrxDate <= ? ORDER BY dTrxDate"),
                                {code, p.Begin, p.End});
  QMap<QString, bool> dayNormal, dayAbsent;
  int planMinutes = 0, workMinutes = 0, lateTimes = 0, lateMinutes = 0, earlyTimes = 0, earlyMinutes = 0, missing = 0;
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString day = rs->AsString(0).left(10), result = rs->AsString(1);
    // A day starts as true and stays so only while each of its results matches. 正常 and 缺卡 on one
    // day make one plan day, but neither a worked nor an absent day; the same holds for 正常 and 旷工.
    dayNormal[day] = dayNormal.value(day, true) && result == DailyText("正常");
    dayAbsent[day] = dayAbsent.value(day, true) && result == DailyText("旷工");
    planMinutes += int(rs->AsInteger(2));
    workMinutes += int(rs->AsInteger(3));
    // Times count results, not days: two shifts of one day that are 5 and 10 minutes late add 2
    // times and 15 minutes.
    if (rs->AsInteger(4) > 0) ++lateTimes;
    lateMinutes += int(rs->AsInteger(4));
    if (rs->AsInteger(5) > 0) ++earlyTimes;
    earlyMinutes += int(rs->AsInteger(5));
    if (result == DailyText("缺卡")) ++missing;
  }
  const int planDays = int(dayNormal.size());
  const int workDays = int(std::count(dayNormal.begin(), dayNormal.end(), true));
  const int absentDays = int(std::count(dayAbsent.begin(), dayAbsent.end(), true));
  // By time only the sums count: 500 and 460 minutes worked on two days planned at 480 each are
  // full attendance (960 ≥ 960). Any other value of means is judged by day. A period without
  // results is not full either way.
  const bool full = means == DailyText("按时间") ? planMinutes > 0 && workMinutes >= planMinutes : planDays > 0 && workDays == planDays;
  const QVariantList values{name,      p.Begin,     p.End,        planDays,   workDays, planMinutes,
                            workMinutes, lateTimes, lateMinutes, earlyTimes, earlyMinutes, missing,
                            absentDays,  full ? DailyText("是") : DailyText("否")};
  const QVariantList key{code, p.Year, p.No};
  // The insert runs only when the update matched no row. Both statements take the 14 values first
  // and the 3 key values last, so a new column must go into both lists and into values at the same
  // position.
  if (c.Exec(QStringLiteral("UPDATE atm_daily SET sEmpName = ?, dBegDate = ?, dEndDate = ?, nPlanDays = ?, nWorkDays = ?, nPlanMinute = ?, nWorkMinute = ?, "
                            "nLateTimes = ?, nLateMinute = ?, nEarlyTimes = ?, nEarlyMinute = ?, nMissing = ?, nAbsentDays = ?, sFullAttendance = ? "
                            "WHERE sEmpCode = ? AND sPeriodYear = ? AND sPeriodNo = ?"),
             values + key) == 0)
    c.Exec(QStringLiteral("INSERT INTO atm_daily (sEmpName, dBegDate, dEndDate, nPlanDays, nWorkDays, nPlanMinute, nWorkMinute, nLateTimes, nLateMinute, "
                          "nEarlyTimes, nEarlyMinute, nMissing, nAbsentDays, sFullAttendance, sEmpCode, sPeriodYear, sPeriodNo) "
                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
           values + key);
  return c.Query(QStringLiteral("SELECT * FROM atm_daily WHERE sEmpCode = ? AND sPeriodYear = ? AND sPeriodNo = ?"), key);
}

TVelDecimal Rate(TVelCallContext& c, const char* name) {
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {DailyText("人事管理"), DailyText(name)});
  // A missing or blank parameter prices the item at 0, while text that is not a number raises, so
  // a mistyped rate does not pass as 0.
  if (rs->IsEmpty()) return TVelDecimal::FromInt(0);
  rs->First();
  if (rs->AsString(0).trimmed().isEmpty()) return TVelDecimal::FromInt(0);
  try {
    return TVelDecimal::FromText(rs->AsString(0).trimmed());
  } catch (const EVelError&) {
    throw EVelError(DailyText("参数“人事管理.%1”的值“%2”不是数字。").arg(DailyText(name), rs->AsString(0)));
  }
}

}  // namespace VelAtmDailyImpl

using namespace VelAtmDailyImpl;

void VelAtmDaily::GenDailyAttend(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const TPeriod p = RequirePeriod(c);
  const QString means = c.SessionText(QStringLiteral("FullAttendanceCalcMeans")).trimmed();
  c.Answer(Daily(c, c.SessionText(QStringLiteral("sEmpCode")).trimmed(), p, means.isEmpty() ? DailyText("按天") : means));
}

void VelAtmDaily::CalcSalary(TVelCallContext& c) {
  VelDataTables::RequireRights(c, QString());
  const TPeriod p = RequirePeriod(c);
  const QString code = c.SessionText(QStringLiteral("sEmpCode")).trimmed();
  TVelRecordsetPtr daily = c.Query(QStringLiteral("SELECT sEmpName, nLateTimes, nEarlyTimes, nAbsentDays, sFullAttendance FROM atm_daily "
                                                  "WHERE sEmpCode = ? AND sPeriodYear = ? AND sPeriodNo = ?"),
                                   {code, p.Year, p.No});
  // A stored row is used as it stands, including a full attendance flag worked out by time; only a
  // missing one is calculated here, by day.
  if (daily->IsEmpty()) {
    Daily(c, code, p, DailyText("按天"));
    daily = c.Query(QStringLiteral("SELECT sEmpName, nLateTimes, nEarlyTimes, nAbsentDays, sFullAttendance FROM atm_daily "
                                   "WHERE sEmpCode = ? AND sPeriodYear = ? AND sPeriodNo = ?"),
                    {code, p.Year, p.No});
  }
  daily->First();
  const QString name = daily->AsString(0);
  const bool full = daily->AsString(4) == DailyText("是");
  // The list is built before any salary row is written, so a rate that is not a number leaves
  // atm_salary untouched. The 全勤奖 rate is read only on full attendance. Deductions keep the sign
  // of their rate: 3 late times at 20 store 60.
  const QList<QPair<QString, TVelDecimal>> items{
      {DailyText("全勤奖"), full ? Rate(c, "全勤奖") : TVelDecimal::FromInt(0)},
      {DailyText("迟到扣款"), Rate(c, "迟到扣款每次") * TVelDecimal::FromInt(daily->AsInteger(1))},
      {DailyText("早退扣款"), Rate(c, "早退扣款每次") * TVelDecimal::FromInt(daily->AsInteger(2))},
      {DailyText("旷工扣款"), Rate(c, "旷工扣款每天") * TVelDecimal::FromInt(daily->AsInteger(3))}};
  for (const auto& [item, amount] : items) {
    // The product is rounded, not the rate: 3 times 0.333 gives 0.999 and is stored as 1.00.
    const double amt = amount.Rounded(2).ToDouble();
    const QVariantList key{code, p.Year, p.No, item};
    if (c.Exec(QStringLiteral("UPDATE atm_salary SET sEmpName = ?, mAmt = ? WHERE sEmpCode = ? AND sPeriodYear = ? AND sPeriodNo = ? AND sItem = ?"),
               QVariantList{name, amt} + key) == 0)
      c.Exec(QStringLiteral("INSERT INTO atm_salary (sEmpName, mAmt, sEmpCode, sPeriodYear, sPeriodNo, sItem) VALUES (?, ?, ?, ?, ?, ?)"),
             QVariantList{name, amt} + key);
  }
  c.Answer(c.Query(QStringLiteral("SELECT sEmpCode, sEmpName, sPeriodYear, sPeriodNo, sItem, mAmt FROM atm_salary WHERE sEmpCode = ? AND sPeriodYear = ? "
                                  "AND sPeriodNo = ? ORDER BY rid"),
                   {code, p.Year, p.No}));
}
