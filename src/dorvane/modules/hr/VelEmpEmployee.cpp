/*
 * Takes an employee who left back into the file, as one named operation on emp_employee.
 * Operations hands Reverse to whoever registers it. Reverse makes all its checks before its single
 * UPDATE, so a refused call changes nothing, then logs the change and answers the row as stored.
 */
#include "dorvane/modules/hr/VelEmpEmployee.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/security/VelLogon.h"

#include <QDateTime>

namespace VelEmpEmployee {

namespace {

QString ET(const char* utf8) { return QString::fromUtf8(utf8); }

// A value sent by field name or by the table's full name.
QString SentValue(const TVelCallContext& c, const char* name) {
  // The plain field name wins when both are sent: sKind is used before emp_employee_sKind.
  const QString field = QString::fromLatin1(name);
  return (c.Session.Exists(field) ? c.SessionText(field) : c.SessionText(QStringLiteral("emp_employee_") + field)).trimmed();
}

// The calling function's system (人事管理 when the call names no stored
// function).
QString CallingSystem(TVelCallContext& c) {
  TVelRecordsetPtr rs = c.Query(ET("SELECT sSystem FROM sys_function WHERE sFunction = ?"), {c.GlobalText(ET("功能信息.功能名称"))});
  return rs->IsEmpty() ? ET("人事管理") : (rs->First(), rs->AsString(0).trimmed());
}

// The value must match an entry exactly; an empty one passes only if the dictionary itself lists
// it.
void RequireDictionaryValue(TVelCallContext& c, const QString& Dictionary, const QString& Value, const char* What) {
  if (c.Query(ET("SELECT 1 FROM sys_datadic_desc WHERE sDataDicName = ? AND sValue = ?"), {Dictionary, Value})->IsEmpty())
    throw EVelError(ET("%1“%2”不是数据字典“%3”中的值。").arg(ET(What), Value, Dictionary));
}

TVelRecordsetPtr Reverse(TVelCallContext& c, const TVelModuleCall& call) {
  QString code = SentValue(c, "sEmpCode");
  const qint64 rid = VelDataTables::RecordId(c.Session, QStringLiteral("emp_employee"));
  // The code sent takes precedence; the record's rid only serves to find it when none was sent.
  if (code.isEmpty() && rid > 0) {
    TVelRecordsetPtr byRid = c.Query(ET("SELECT sEmpCode FROM emp_employee WHERE rid = ?"), {rid});
    if (!byRid->IsEmpty()) code = (byRid->First(), byRid->AsString(0).trimmed());
  }
  TVelRecordsetPtr rs = c.Query(ET("SELECT rid, dStopDate FROM emp_employee WHERE sEmpCode = ?"), {code});
  if (rs->IsEmpty()) throw EVelError(ET("员工“%1”不存在。").arg(code));
  rs->First();
  // An empty stop date means the employee never left or was already taken back, so a second run is
  // refused here.
  if (rs->AsString(1).trimmed().isEmpty()) throw EVelError(ET("员工“%1”没有离职记录，不需要红冲。").arg(code));
  const qint64 row = rs->AsInteger(0);
  const QString system = CallingSystem(c), kind = SentValue(c, "sKind"), status = SentValue(c, "sStatus");
  // The dictionary name starts with the calling system, for example "人事管理-员工分类".
  RequireDictionaryValue(c, system + ET("-员工分类"), kind, "员工分类");
  RequireDictionaryValue(c, system + ET("-员工状态"), status, "员工状态");
  // One clock reading serves both columns: "2024-03-05 14:07:09" goes to hSysTime and its first
  // ten characters, "2024-03-05", to hMDate.
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  c.Exec(ET("UPDATE emp_employee SET dStopDate = '', sKind = ?, sStatus = ?, hModifier = ?, hMDate = ?, hSysTime = ? WHERE rid = ?"),
         {kind, status, c.User.UserName, stamp.left(10), stamp, row});
  VelLogon::WriteLog(c, c.User.UserName, system, call.Function, ET("离职红冲"), ET("员工“%1”：员工分类 %2，员工状态 %3").arg(code, kind, status));
  const TVelTableColumns cols = VelDataTables::Columns(c, QStringLiteral("emp_employee"));
  return c.Query(QStringLiteral("SELECT %1 FROM emp_employee WHERE emp_employee.rid = ?").arg(VelDataTables::PrefixedSelectList(cols)), {row});
}

}  // namespace

QVector<TVelModuleOperation> Operations() {
  TVelModuleOperation reverse;
  reverse.Name = ET("离职红冲");
  reverse.Table = QStringLiteral("emp_employee");
  reverse.Handler = Reverse;
  return {reverse};
}

}  // namespace VelEmpEmployee
