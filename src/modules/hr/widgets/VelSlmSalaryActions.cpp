#include "modules/hr/widgets/VelSlmSalaryActions.h"

#include "core/VelClassRegistry.h"
#include "core/cio_slm_special.h"
#include "runtime/widgets/VelSuiteLocation.h"

QString TSlmSalaryPeriodCalc::DialogCaption() const { return QString::fromUtf8("工资计算"); }
QString TSlmSalaryPeriodCalc::DoneText() const { return QString::fromUtf8("工资计算完成：%1 名员工。"); }

int TSlmSalaryPeriodCalc::Run(const QString& PeriodYear, const QString& PeriodNo, const QVariant& BeginDate, const QVariant& EndDate) {
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("sPeriodYear"), PeriodYear);
  SessionParam.SetValue(QStringLiteral("sPeriodNo"), PeriodNo);
  SessionParam.SetValue(QStringLiteral("dBegDate"), BeginDate);
  SessionParam.SetValue(QStringLiteral("dEndDate"), EndDate);
  // Every employee and every enabled item in one call, one transaction.
  Tcio_slm_special slm(VelSuiteLocation(GlobalParam));
  if (slm.CalcSalary(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return -1;
  return rstno;
}

void RegisterSlmSalaryActions() { VelClassRegistry().RegisterClass<TSlmSalaryPeriodCalc>(); }
