/*
 * Runs one attendance calculation for every employee over a period the user picks. Execute asks
 * for the period and reports the result; Run queries the employees and calls the attendance object
 * once for each, in turn. The two concrete actions supply only texts and a method name, by which
 * Run chooses the call. The query and the calls share rstno, rststr and rstrs.
 */
#include "modules/hr/widgets/VelAtmAttendanceActions.h"

#include "core/VelClassRegistry.h"
#include "core/cio_atm_special.h"
#include "core/cio_sys_data.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "statements/VelPeriodManager.h"

namespace VelAtmAttendanceActionsImpl {

QString PeriodText(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelAtmAttendanceActionsImpl

using VelAtmAttendanceActionsImpl::PeriodText;

QString TAtmDailyAttendanceGen::DialogCaption() const { return PeriodText("考勤期间"); }
QString TAtmDailyAttendanceGen::DoneText() const { return PeriodText("日考勤生成完成：%1 名员工。"); }
QString TAtmSalaryCalc::DialogCaption() const { return PeriodText("业务期间"); }
QString TAtmSalaryCalc::DoneText() const { return PeriodText("考勤工资计算完成：%1 名员工。"); }

TVelActionResult TAtmPeriodRun::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  TVelPeriodManager periods;
  periods.SetGlobalParamstr(GlobalParamstr());
  periods.Refresh();
  QString year, no;
  QVariant begin, end;
  // A cancelled dialog ends here, with no run and no rereading of the list.
  if (!periods.ShowPeriodSelectDialog(DialogCaption(), year, no, begin, end)) return arTrue;
  const int done = Run(year, no, begin, end);
  // A run that found no employees still reports 0; -1 shows no completion text. The list is reread
  // either way, since employees before a refused one may have been calculated.
  if (done >= 0) VelDialogs::ShowInfo(DoneText().arg(done));
  // The list is read again.
  rec = TVelParameters().Str();
  return arParameter;
}

int TAtmPeriodRun::Run(const QString& PeriodYear, const QString& PeriodNo, const QVariant& BeginDate, const QVariant& EndDate) {
  Tcio_sys_data data(VelSuiteLocation(GlobalParam));
  TVelParameters session;
  session.SetValue(QStringLiteral("会话信息.操作名称"), PeriodText("员工查询"));
  if (data.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 0) return -1;
  // The employees are held apart from rstrs, which every call in the loop hands over again for its
  // own answer.
  const TVelRecordsetPtr employees = VarToRecordset(rstrs);
  const int count = employees ? employees->RecordCount() : 0;
  const int code = employees ? employees->FieldIndex(QStringLiteral("sEmpCode")) : -1;
  int done = 0;
  bool failed = false;
  ExecuteWithProgress(DialogCaption() + QStringLiteral("..."), count, [&](TVelProgressIndicator* indicator, QObject*) {
    Tcio_atm_special atm(VelSuiteLocation(GlobalParam));
    // A negative column index lets no step run, and the answer is then 0.
    for (int i = 0; i < count && code >= 0; ++i) {
      // Stopping by the user is not a failure: Run answers the count reached so far.
      if (indicator->Abort()) return;
      SessionParam.Clear();
      SessionParam.SetValue(QStringLiteral("sEmpCode"), employees->TextAt(i, code));
      SessionParam.SetValue(QStringLiteral("sPeriodYear"), PeriodYear);
      SessionParam.SetValue(QStringLiteral("sPeriodNo"), PeriodNo);
      SessionParam.SetValue(QStringLiteral("begdate"), BeginDate);
      SessionParam.SetValue(QStringLiteral("enddate"), EndDate);
      SessionParam.SetValue(QStringLiteral("FullAttendanceCalcMeans"), PeriodText("按天"));
      // Every method name other than "CalcSalary" leads to GenDailyAttend.
      const int result = MethodName() == QLatin1String("CalcSalary")
                             ? atm.CalcSalary(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs)
                             : atm.GenDailyAttend(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs);
      // If the fourth employee is refused, the answer is -1, not 3; the three earlier results are
      // not undone here.
      if (result == 0) {
        failed = true;
        return;
      }
      ++done;
      indicator->StepIt();
    }
  });
  return failed ? -1 : done;
}

void RegisterAtmAttendanceActions() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TAtmDailyAttendanceGen>();
  r.RegisterClass<TAtmSalaryCalc>();
}
