/*
 * Connects the personnel and office modules to the server's registry. For the business objects it
 * attaches handlers to method names and ties each handled method to the table that the calling
 * function must hold. For the rest it passes on the operations and table writers that the modules
 * build. Nothing is computed here: a module's handler, operation or writer takes effect only
 * through its registration in RegisterHrOperations.
 */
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

namespace {

// The tables of a built method: the function a call names must hold them.
TVelMethodTables Tables(const QString& object, const QString& method) {
  // The keys are in small letters because the lookup below lowers the name it builds; an entry
  // with a capital would never be found. The map is built once, on the first call.
  static const QHash<QString, QString> tables{
      {QStringLiteral("tcio_atm_special.handlecheckin"), QStringLiteral("atm_checkin")},
      {QStringLiteral("tcio_atm_special.gendailyattend"), QStringLiteral("atm_daily")},
      {QStringLiteral("tcio_atm_special.calcsalary"), QStringLiteral("atm_salary")},
      {QStringLiteral("tcio_slm_special.calcsalary"), QStringLiteral("slm_salary")},
      {QStringLiteral("tcio_slm_special.updatesalary"), QStringLiteral("slm_salary")},
      {QStringLiteral("tcio_slm_special.calcattendsalary"), QStringLiteral("slm_salary")},
      {QStringLiteral("tcio_tes_special.getquestions"), QStringLiteral("tes_arrange")},
      {QStringLiteral("tcio_tes_special.handpaper"), QStringLiteral("tes_result")},
      {QStringLiteral("tcio_eip_special.sendemail"), QStringLiteral("eip_email")},
      {QStringLiteral("tcio_vod_act_special.chargebycontract"), QStringLiteral("vod_charge")},
      {QStringLiteral("tcio_vod_act_special.chargebymetering"), QStringLiteral("vod_charge")},
      {QStringLiteral("tcio_vod_act_special.calccharge"), QStringLiteral("vod_charge")}};
  TVelMethodTables t;
  // Tcio_eip_special and SendEmail give "tcio_eip_special.sendemail" and so eip_email. A method
  // without an entry gets an empty table list, so a newly handled method needs its line above as
  // well.
  const QString table = tables.value((object + QLatin1Char('.') + method).toLower());
  if (!table.isEmpty()) t.Tables << table;
  return t;
}

}  // namespace

// Registers everything in one pass: the business objects first, then the writers and operations
// module by module. A new module with table writers or operations must be added here, and a new
// business method needs both a handler assignment and an entry in Tables.
void RegisterHrOperations() {
  // The business objects of attendance, salary, exams, office mail and
  // property charges: each method, known by name, gets its handler here.
  for (const TVelProxyTable& proxy : HrProxyTables()) {
    // Starts from one definition per method name of the object; a method that no branch below
    // recognises keeps the definition it got here.
    QVector<TVelMethodDef> methods = VelUnprovidedMethods(proxy.MethodNames);
    for (TVelMethodDef& m : methods)
      if (proxy.ClassName.compare(QStringLiteral("Tcio_atm_special"), Qt::CaseInsensitive) == 0) {
        // The class name is compared without regard to capitals but the method name exactly, so a
        // method spelled otherwise in the proxy table would be left without this handler.
        if (m.Name == QStringLiteral("HandleCheckIn")) m.Handler = VelPunchJudge::HandleCheckIn;
        if (m.Name == QStringLiteral("GenDailyAttend")) m.Handler = VelAtmDaily::GenDailyAttend;
        // CalcSalary also exists on Tcio_slm_special; the class test around it decides which of
        // the two calculations a call reaches.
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
        // All three charge methods work on vod_charge, as Tables lists them.
        if (m.Name == QStringLiteral("ChargeByContract")) m.Handler = VelVodCharge::ChargeByContract;
        if (m.Name == QStringLiteral("ChargeByMetering")) m.Handler = VelVodCharge::ChargeByMetering;
        if (m.Name == QStringLiteral("CalcCharge")) m.Handler = VelVodCharge::CalcCharge;
      }
    // Built after the handlers are assigned, because only a method that has one gets an entry.
    QHash<QString, TVelMethodTables> tables;
    for (const TVelMethodDef& m : methods)
      if (m.Handler) tables.insert(m.Name, Tables(proxy.ClassName, m.Name));
    // Runs for every proxy in the list, including an object for which no handler was set above.
    VelModuleOperations::RegisterObject(proxy.ClassName, methods, tables);
  }
  // The module's operations and table writers: attendance calendars,
  // schedules and punches first.
  VelModuleOperations::RegisterWriter(VelAtmSchedule::CalendarWriter());
  VelModuleOperations::RegisterWriter(VelAtmSchedule::ScheduleWriter());
  for (const TVelModuleOperation& op : VelAtmSchedule::Operations()) VelModuleOperations::Register(op);
  VelModuleOperations::RegisterWriter(VelAtmPunch::PunchWriter());
  // Marks punches left without shift and result as abnormal; it is a single operation, so it needs
  // no loop.
  VelModuleOperations::Register(VelPunchJudge::MarkUnassigned());
  // Chat: the stored messages and the conversations' queries.
  for (const TVelProxyTable& proxy : ServerOnlyProxyTables())
    if (proxy.ClassName.compare(QStringLiteral("Tcio_sys_chat_history"), Qt::CaseInsensitive) == 0)
      // The chat service sends and asks as the logged-on user, naming no
      // function: a message is the sender's own row.
      VelModuleOperations::RegisterObject(proxy.ClassName, VelCoaChat::HistoryMethods(proxy.MethodNames),
                                          {{QStringLiteral("Insert"), {{}, true}}, {QStringLiteral("Query"), {{}, true}}});
  for (const TVelModuleOperation& op : VelCoaChat::Operations()) VelModuleOperations::Register(op);
  VelModuleOperations::RegisterWriter(VelCoaChat::Writer());
  // Covers four tables: the two SMS tables, the mail accounts and the mail outbox. SendEmail
  // itself was attached above as an object method.
  for (const TVelTableWriter& w : VelEipMail::Writers()) VelModuleOperations::RegisterWriter(w);
  // The charge module's queries are registered as operations by name, while its calculations are
  // methods of Tcio_vod_act_special.
  for (const TVelModuleOperation& op : VelVodCharge::Queries()) VelModuleOperations::Register(op);
  // Internal messages, motto comments and the forum.
  for (const TVelTableWriter& w : VelCoaMessage::Writers()) VelModuleOperations::RegisterWriter(w);
  for (const TVelModuleOperation& op : VelCoaMessage::Operations()) VelModuleOperations::Register(op);
  // Exams: arrangement passwords kept as hashes, results only by hand-in.
  VelModuleOperations::RegisterWriter(VelTesExam::ArrangeWriter());
  // These are several writers, unlike the single one for arrangements, so each is registered in
  // turn.
  for (const TVelTableWriter& w : VelTesExam::ResultWriters()) VelModuleOperations::RegisterWriter(w);
  // Salary: items compiled when stored, closed periods kept as they are.
  for (const TVelTableWriter& w : VelSlmSalary::Writers()) VelModuleOperations::RegisterWriter(w);
  // These come in addition to the three salary methods attached to Tcio_slm_special above.
  for (const TVelModuleOperation& op : VelSlmSalary::Operations()) VelModuleOperations::Register(op);
  // Employees who left taken back into the employee file.
  for (const TVelModuleOperation& op : VelEmpEmployee::Operations()) VelModuleOperations::Register(op);
}
