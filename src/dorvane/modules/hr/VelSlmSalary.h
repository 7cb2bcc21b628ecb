#pragma once
// Salary calculation on the business server.
//
// - slm_item: an item's formula is compiled when the item is stored; an
//   unknown name, a syntax error or a loop among the items refuses it.
//   Names: [item] another salary item; [员工.caption] a numeric field of the
//   employee file by its caption; [考勤.name] an attendance figure of the
//   period (应出勤天数, 实出勤天数, 迟到次数, 迟到分钟, 早退次数, 早退分钟,
//   旷工天数, 缺卡次数, 应出勤分钟, 实出勤分钟, 全勤 1/0) or an attendance pay
//   item (atm_salary).
// - TVelSalaryRun: the chosen items of a period for one or all employees:
//   items in dependency order, each rounded to 2 decimals (halves to even)
//   before later items read it; 手工调整 items keep their stored amount;
//   rows written only where they change.
// - Tcio_slm_special.CalcSalary ("sEmpCode", "sPeriodYear", "sPeriodNo",
//   "CalcSalaryItems" one per line, empty: every enabled item; no sEmpCode:
//   every employee, rstno their number): the period
//   must be a business period not marked 已结账 in 工资期间 (slm_period);
//   answers one employee's wide list row (rstno 1); for every employee no
//   rows, rstno their number.
// - The salary list ("查询" of slm_salary) is wide: one row per employee
//   and period, "slm_salary_mAmt_<item>" for every enabled item.
// - slm_salary: no row of a closed period is written.
#include "dorvane/objects/VelModuleOperations.h"

#include <QHash>
#include <QStringList>

namespace VelSlmSalary {

// Computes and stores; the number of employees computed.
// Manual: new amounts of 手工调整 items (item → amount), stored before the
// items that read them are computed.
int Run(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo, const QStringList& Employees, const QStringList& Items,
        const QHash<QString, double>& Manual = {});
// Raises "工资期间“%1年%2期”不存在。" or "…已经结账，不能修改工资。".
void RequireOpenPeriod(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo);
// The period as salary rows name it: its description, else "<year>年<no>期".
QString PeriodText(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo);

void CalcSalary(TVelCallContext& c);
// Tcio_slm_special.UpdateSalary: a cell edit ("sItem" and "mAmt"), the
// dialog's item = amount pairs or none; only 手工调整 items take an amount;
// then the employee's items are computed again; answers the wide row.
void UpdateSalary(TVelCallContext& c);
// Tcio_slm_special.CalcAttendSalary: one item ("sItem") of the employee
// and period; answers the wide row.
void CalcAttendSalary(TVelCallContext& c);
// "查询" and "工资信息查询" of slm_salary, "工资计算" on a salary row,
// "工资结账" and "反结账" of slm_period.
QVector<TVelModuleOperation> Operations();
QVector<TVelTableWriter> Writers();

}  // namespace VelSlmSalary
