#pragma once
// Daily attendance and attendance pay of an employee and business period
// (sys_period), the attendance object's GenDailyAttend and CalcSalary:
// - GenDailyAttend (sEmpCode, sPeriodYear, sPeriodNo, FullAttendanceCalcMeans
//   "按天" or "按时间"): the period's schedules not judged yet are judged
//   first; plan and worked days (a worked day: every result of the day
//   "正常") and minutes, late and early times and minutes, missing punches,
//   absent days; full attendance "是" when, by day, worked days = plan days
//   > 0, by time, worked minutes ≥ plan minutes > 0; atm_daily upserted and
//   answered;
// - CalcSalary (sEmpCode, sPeriodYear, sPeriodNo): from atm_daily (made by
//   day when missing) the items 全勤奖, 迟到扣款, 早退扣款, 旷工扣款 at the
//   rates "人事管理.全勤奖", "人事管理.迟到扣款每次", "人事管理.早退扣款每次",
//   "人事管理.旷工扣款每天" (0 unset), 2 decimals halves to even; atm_salary
//   upserted and answered.
class TVelCallContext;

namespace VelAtmDaily {

void GenDailyAttend(TVelCallContext& c);
void CalcSalary(TVelCallContext& c);

}  // namespace VelAtmDaily
