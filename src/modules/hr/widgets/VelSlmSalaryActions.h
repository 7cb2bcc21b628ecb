#pragma once
// 工资计算 of the salary list: every employee's salary items of the chosen
// business period, computed by the business server (CalcSalary); the list
// is read again after the run.
#include "modules/hr/widgets/VelAtmAttendanceActions.h"

class TSlmSalaryPeriodCalc : public TAtmPeriodRun {
  VEL_CLASS(TSlmSalaryPeriodCalc, TAtmPeriodRun)
public:
  int Run(const QString& PeriodYear, const QString& PeriodNo, const QVariant& BeginDate, const QVariant& EndDate) override;

protected:
  QString DialogCaption() const override;
  QString MethodName() const override { return QStringLiteral("CalcSalary"); }
  QString DoneText() const override;
};

void RegisterSlmSalaryActions();
