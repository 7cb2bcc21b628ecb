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

// 工资结账 / 反结账 of 工资期间: the chosen business period closed or
// reopened by the business server.
class TSlmPeriodClose : public TAtmPeriodRun {
  VEL_CLASS(TSlmPeriodClose, TAtmPeriodRun)
public:
  int Run(const QString& PeriodYear, const QString& PeriodNo, const QVariant& BeginDate, const QVariant& EndDate) override;

protected:
  QString DialogCaption() const override;
  QString MethodName() const override { return QStringLiteral("update"); }
  QString DoneText() const override;
  virtual QString Operation() const;
};

class TSlmPeriodReopen : public TSlmPeriodClose {
  VEL_CLASS(TSlmPeriodReopen, TSlmPeriodClose)

protected:
  QString DialogCaption() const override;
  QString DoneText() const override;
  QString Operation() const override;
};

void RegisterSlmSalaryActions();
