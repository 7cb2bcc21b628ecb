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
//   answers the employee's rows.
// - slm_salary: no row of a closed period is written.
#include "dorvane/objects/VelModuleOperations.h"

#include <QStringList>

namespace VelSlmSalary {

// Computes and stores; the number of employees computed.
int Run(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo, const QStringList& Employees, const QStringList& Items);
// Raises "工资期间“%1年%2期”不存在。" or "…已经结账，不能修改工资。".
void RequireOpenPeriod(TVelCallContext& c, const QString& PeriodYear, const QString& PeriodNo);

void CalcSalary(TVelCallContext& c);
QVector<TVelTableWriter> Writers();

}  // namespace VelSlmSalary
