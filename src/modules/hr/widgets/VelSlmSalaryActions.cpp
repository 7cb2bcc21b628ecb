/*
 * Sends one server call for a whole business period: either computing its salaries or closing or
 * reopening it. Each Run rebuilds SessionParam from scratch, makes the call and answers -1 when
 * the server's result is not 1. Otherwise the calculation answers rstno and the close answers 1.
 * Reopening has no Run of its own: it inherits the one for closing and differs in the texts and
 * the operation name it supplies.
 */
#include "modules/hr/widgets/VelSlmSalaryActions.h"

#include "core/VelClassRegistry.h"
#include "core/cio_slm_special.h"
#include "core/cio_sys_data.h"
#include "runtime/widgets/VelSuiteLocation.h"

QString TSlmSalaryPeriodCalc::DialogCaption() const { return QString::fromUtf8("工资计算"); }
QString TSlmSalaryPeriodCalc::DoneText() const { return QString::fromUtf8("工资计算完成：%1 名员工。"); }

int TSlmSalaryPeriodCalc::Run(const QString& PeriodYear, const QString& PeriodNo, const QVariant& BeginDate, const QVariant& EndDate) {
  // The parameters outlive a run, so they are cleared first and no value of an earlier period is
  // sent along.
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

QString TSlmPeriodClose::DialogCaption() const { return QString::fromUtf8("工资结账"); }
QString TSlmPeriodClose::DoneText() const { return QString::fromUtf8("已结账 %1 个工资期间。"); }
QString TSlmPeriodClose::Operation() const { return QString::fromUtf8("工资结账"); }
QString TSlmPeriodReopen::DialogCaption() const { return QString::fromUtf8("反结账"); }
QString TSlmPeriodReopen::DoneText() const { return QString::fromUtf8("已反结账 %1 个工资期间。"); }
QString TSlmPeriodReopen::Operation() const { return QString::fromUtf8("反结账"); }

// The two dates are ignored, since year and number name the period here.
int TSlmPeriodClose::Run(const QString& PeriodYear, const QString& PeriodNo, const QVariant&, const QVariant&) {
  SessionParam.Clear();
  SessionParam.SetValue(QStringLiteral("sPeriodYear"), PeriodYear);
  SessionParam.SetValue(QStringLiteral("sPeriodNo"), PeriodNo);
  SessionParam.SetValue(QString::fromUtf8("会话信息.操作表名"), QStringLiteral("slm_period"));
  // The virtual Operation() is what turns the same request into "工资结账" or "反结账".
  SessionParam.SetValue(QString::fromUtf8("会话信息.操作名称"), Operation());
  Tcio_sys_data data(VelSuiteLocation(GlobalParam));
  if (data.update(GlobalParamstr(), TVelParameters().Str(), SessionParamstr(), rstno, rststr, rstrs) != 1) return -1;
  return 1;
}

void RegisterSlmSalaryActions() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TSlmSalaryPeriodCalc>();
  r.RegisterClass<TSlmPeriodClose>();
  r.RegisterClass<TSlmPeriodReopen>();
}
