/*
 * Writes the log rows for deleted and recovered records, and checks a recovery before it happens.
 * A delete logs the stored record while it still exists. A recovering insert first passes
 * VelRequireRecovery, whose returned log id goes to VelLogRecovery once the new row is stored,
 * because that call reads the row back.
 */
#include "dorvane/objects/VelRecordLog.h"

#include "base/VelError.h"
#include "core/VelOperationLog.h"
#include "dorvane/security/VelLogon.h"

namespace VelRecordLogImpl {

QString RecordLogText(const char* utf8) { return QString::fromUtf8(utf8); }

// The system a function belongs to, as the catalogue says.
QString LoggedSystemOf(TVelCallContext& c, const QString& function) {
  TVelRecordsetPtr rs = c.Query(RecordLogText("SELECT sSystem FROM sys_function WHERE lower(sFunction) = lower(?)"), {function});
  rs->First();
  // A function missing from the catalogue falls back to the system named in the call's global
  // values.
  return rs->IsEmpty() ? c.GlobalText(RecordLogText("功能信息.所属系统")) : rs->AsString(0);
}

// The stored record of that id as the log keeps it (BLOB columns left
// out); false when there is none.
bool LoggedFields(TVelCallContext& c, const TVelTableColumns& Cols, qint64 Rid, TVelLoggedFields& Fields) {
  // Only the column list is narrowed; the copy keeps the table's other details for the query.
  // Value i of the result then belongs to kept.Columns[i].
  TVelTableColumns kept = Cols;
  kept.Columns.clear();
  for (const TVelTableColumn& col : Cols.Columns)
    if (col.Class != TVelColumnClass::ccBlob) kept.Columns << col;
  TVelRecordsetPtr rs = VelDataTables::PrefixedRecord(c, kept, Rid);
  if (rs->IsEmpty()) return false;
  rs->First();
  // Fields are named table_column: column No of table Bill becomes "Bill_No".
  for (int i = 0; i < kept.Columns.size(); ++i)
    Fields.append({Cols.Table + QLatin1Char('_') + kept.Columns[i].Name, VelLoggedValueText(rs->Value(i))});
  return true;
}

}  // namespace VelRecordLogImpl

using namespace VelRecordLogImpl;

void VelLogDeletedRecord(TVelCallContext& c, const QString& Function, const TVelTableColumns& Cols, qint64 Rid) {
  TVelLoggedFields fields;
  // With no stored record there is nothing to recover later, so no log row is written.
  if (!LoggedFields(c, Cols, Rid, fields)) return;
  VelLogon::WriteLog(c, c.User.UserName, LoggedSystemOf(c, Function), Function, RecordLogText("删除"), VelDeletedRecordXml(Cols.Table, fields));
}

qint64 VelRequireRecovery(TVelCallContext& c, const QString& Function, const TVelTableColumns& Cols) {
  const QString text = c.SessionText(RecordLogText("会话信息.恢复日志号")).trimmed();
  if (text.isEmpty()) return 0;
  bool ok = false;
  const qint64 logRid = text.toLongLong(&ok);
  // Text such as "abc", "0" or "-3", or a number too large for 64 bits, gets the same answer as an
  // unknown log row.
  if (!ok || logRid <= 0) throw EVelError(RecordLogText("要恢复的日志记录不存在。"));
  // Comes before the query, so a caller without the right is refused before the log is read.
  VelDataTables::RequireRightsOn(c, RecordLogText("操作日志"), RecordLogText("恢复"));
  TVelRecordsetPtr rs = c.Query(RecordLogText("SELECT sAction, sFunction, sParameter FROM sys_log WHERE rid = ?"), {logRid});
  if (rs->IsEmpty()) throw EVelError(RecordLogText("要恢复的日志记录不存在。"));
  rs->First();
  if (rs->AsString(0).trimmed() != RecordLogText("删除")) throw EVelError(RecordLogText("只能恢复删除的记录"));
  TVelLoggedRecord logged;
  // Parse errors are raised again with a prefix saying that the log entry itself is unreadable.
  try {
    logged = VelReadDeletedRecord(rs->AsString(2));
  } catch (const EVelError& e) {
    throw EVelError(RecordLogText("日志文件错误，无法进行恢复，错误描述：\r\n") + e.Message());
  }
  if (rs->AsString(1).trimmed().compare(Function.trimmed(), Qt::CaseInsensitive) != 0 ||
      logged.Table.compare(Cols.Table, Qt::CaseInsensitive) != 0)
    throw EVelError(RecordLogText("日志记录删除的是“%1”中表 %2 的记录，不能恢复到“%3”的表 %4。")
                        .arg(rs->AsString(1), logged.Table, Function, Cols.Table));
  return logRid;
}

void VelLogRecovery(TVelCallContext& c, const QString& Function, const TVelTableColumns& Cols, qint64 LogRid, qint64 Rid) {
  TVelLoggedFields fields;
  // The result is ignored on purpose of the log: without a stored record the fields stay empty,
  // but the recovery row is still written.
  LoggedFields(c, Cols, Rid, fields);
  VelLogon::WriteLog(c, c.User.UserName, LoggedSystemOf(c, Function), Function, RecordLogText("恢复"),
                     VelDeletedRecordXml(Cols.Table, fields, {{RecordLogText("会话信息.恢复日志号"), QString::number(LogRid)}}));
}
