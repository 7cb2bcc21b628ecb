#pragma once
// The period runs of attendance: TAtmDailyAttendanceGen ("考勤期间") makes
// every employee's daily attendance of the chosen period through the
// attendance object's GenDailyAttend (by day), TAtmSalaryCalc ("业务期间")
// their attendance pay through its CalcSalary; the list is read again after
// the run. A refused employee ends the run after the proxy's message.
#include "runtime/widgets/VelActionButton.h"

class TAtmPeriodRun : public TVelActionButton {
  VEL_CLASS(TAtmPeriodRun, TVelActionButton)

public:
  TVelActionResult Execute(QVariant& rec) override;
  // Runs the method for every employee of the period; answers how many
  // succeeded, -1 when one was refused.
  virtual int Run(const QString& PeriodYear, const QString& PeriodNo, const QVariant& BeginDate, const QVariant& EndDate);

protected:
  bool GetEnabled() const override { return true; }
  virtual QString DialogCaption() const = 0;
  virtual QString MethodName() const = 0;
  virtual QString DoneText() const = 0;
};

class TAtmDailyAttendanceGen : public TAtmPeriodRun {
  VEL_CLASS(TAtmDailyAttendanceGen, TAtmPeriodRun)

protected:
  QString DialogCaption() const override;
  QString MethodName() const override { return QStringLiteral("GenDailyAttend"); }
  QString DoneText() const override;
};

class TAtmSalaryCalc : public TAtmPeriodRun {
  VEL_CLASS(TAtmSalaryCalc, TAtmPeriodRun)

protected:
  QString DialogCaption() const override;
  QString MethodName() const override { return QStringLiteral("CalcSalary"); }
  QString DoneText() const override;
};

void RegisterAtmAttendanceActions();
