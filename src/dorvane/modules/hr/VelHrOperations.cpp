#include "dorvane/modules/hr/VelHrOperations.h"

#include "core/cio_base.h"
#include "dorvane/modules/hr/VelAtmDaily.h"
#include "dorvane/modules/hr/VelAtmPunch.h"
#include "dorvane/modules/hr/VelAtmSchedule.h"
#include "dorvane/modules/hr/VelCoaChat.h"
#include "dorvane/modules/hr/VelCoaMessage.h"
#include "dorvane/modules/hr/VelEipMail.h"
#include "dorvane/modules/hr/VelEmpEmployee.h"
#include "dorvane/modules/hr/VelVodCharge.h"
#include "dorvane/modules/hr/VelPunchJudge.h"
#include "dorvane/modules/hr/VelSlmSalary.h"
#include "dorvane/modules/hr/VelTesExam.h"
#include "dorvane/objects/VelModuleOperations.h"

void RegisterHrOperations() {
  // The business objects of attendance, salary, exams, office mail and
  // property charges: each method, known by name, gets its handler here.
  for (const TVelProxyTable& proxy : HrProxyTables()) {
    QVector<TVelMethodDef> methods = VelUnprovidedMethods(proxy.MethodNames);
    for (TVelMethodDef& m : methods)
      if (proxy.ClassName.compare(QStringLiteral("Tcio_atm_special"), Qt::CaseInsensitive) == 0) {
        if (m.Name == QStringLiteral("HandleCheckIn")) m.Handler = VelPunchJudge::HandleCheckIn;
        if (m.Name == QStringLiteral("GenDailyAttend")) m.Handler = VelAtmDaily::GenDailyAttend;
        if (m.Name == QStringLiteral("CalcSalary")) m.Handler = VelAtmDaily::CalcSalary;
      }
    for (TVelMethodDef& m : methods)
      if (proxy.ClassName.compare(QStringLiteral("Tcio_slm_special"), Qt::CaseInsensitive) == 0) {
        if (m.Name == QStringLiteral("CalcSalary")) m.Handler = VelSlmSalary::CalcSalary;
        if (m.Name == QStringLiteral("UpdateSalary")) m.Handler = VelSlmSalary::UpdateSalary;
        if (m.Name == QStringLiteral("CalcAttendSalary")) m.Handler = VelSlmSalary::CalcAttendSalary;
      }
    for (TVelMethodDef& m : methods)
      if (proxy.ClassName.compare(QStringLiteral("Tcio_tes_special"), Qt::CaseInsensitive) == 0) {
        if (m.Name == QStringLiteral("GetQuestions")) m.Handler = VelTesExam::GetQuestions;
        if (m.Name == QStringLiteral("HandPaper")) m.Handler = VelTesExam::HandPaper;
      }
    for (TVelMethodDef& m : methods)
      if (proxy.ClassName.compare(QStringLiteral("Tcio_eip_special"), Qt::CaseInsensitive) == 0 && m.Name == QStringLiteral("SendEmail"))
        m.Handler = VelEipMail::SendEmail;
    for (TVelMethodDef& m : methods)
      if (proxy.ClassName.compare(QStringLiteral("Tcio_vod_act_special"), Qt::CaseInsensitive) == 0) {
        if (m.Name == QStringLiteral("ChargeByContract")) m.Handler = VelVodCharge::ChargeByContract;
        if (m.Name == QStringLiteral("ChargeByMetering")) m.Handler = VelVodCharge::ChargeByMetering;
        if (m.Name == QStringLiteral("CalcCharge")) m.Handler = VelVodCharge::CalcCharge;
      }
    VelModuleOperations::RegisterObject(proxy.ClassName, methods);
  }
  // The module's operations and table writers: attendance calendars,
  // schedules and punches first.
  VelModuleOperations::RegisterWriter(VelAtmSchedule::CalendarWriter());
  VelModuleOperations::RegisterWriter(VelAtmSchedule::ScheduleWriter());
  for (const TVelModuleOperation& op : VelAtmSchedule::Operations()) VelModuleOperations::Register(op);
  VelModuleOperations::RegisterWriter(VelAtmPunch::PunchWriter());
  VelModuleOperations::Register(VelPunchJudge::MarkUnassigned());
  // Chat: the stored messages and the conversations' queries.
  for (const TVelProxyTable& proxy : ServerOnlyProxyTables())
    if (proxy.ClassName.compare(QStringLiteral("Tcio_sys_chat_history"), Qt::CaseInsensitive) == 0)
      VelModuleOperations::RegisterObject(proxy.ClassName, VelCoaChat::HistoryMethods(proxy.MethodNames));
  for (const TVelModuleOperation& op : VelCoaChat::Operations()) VelModuleOperations::Register(op);
  VelModuleOperations::RegisterWriter(VelCoaChat::Writer());
  for (const TVelTableWriter& w : VelEipMail::Writers()) VelModuleOperations::RegisterWriter(w);
  for (const TVelModuleOperation& op : VelVodCharge::Queries()) VelModuleOperations::Register(op);
  // Internal messages, motto comments and the forum.
  for (const TVelTableWriter& w : VelCoaMessage::Writers()) VelModuleOperations::RegisterWriter(w);
  for (const TVelModuleOperation& op : VelCoaMessage::Operations()) VelModuleOperations::Register(op);
  // Exams: arrangement passwords kept as hashes, results only by hand-in.
  VelModuleOperations::RegisterWriter(VelTesExam::ArrangeWriter());
  for (const TVelTableWriter& w : VelTesExam::ResultWriters()) VelModuleOperations::RegisterWriter(w);
  // Salary: items compiled when stored, closed periods kept as they are.
  for (const TVelTableWriter& w : VelSlmSalary::Writers()) VelModuleOperations::RegisterWriter(w);
  for (const TVelModuleOperation& op : VelSlmSalary::Operations()) VelModuleOperations::Register(op);
  // Employees who left taken back into the employee file.
  for (const TVelModuleOperation& op : VelEmpEmployee::Operations()) VelModuleOperations::Register(op);
}
