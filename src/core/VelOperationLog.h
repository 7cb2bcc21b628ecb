#pragma once
// The parameter text the operation log keeps for a deleted record, written
// by the business server on every delete and read back by the recovery:
//
//   <log>
//     <recordparam><sys_period_sPeriodYear>2026</sys_period_sPeriodYear>…</recordparam>
//     <sessionparam><会话信息.操作表名>sys_period</会话信息.操作表名></sessionparam>
//   </log>
//
// "recordparam" holds the stored record as read before the delete, one
// element per column named "<table>_<column>"; "sessionparam" names the
// table. The reader takes no document type (no entities of any kind) and
// refuses texts above a size limit.
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

using TVelLoggedFields = QList<QPair<QString, QString>>;

struct TVelLoggedRecord {
  QString Table;            // "会话信息.操作表名", trimmed
  TVelLoggedFields Fields;  // the elements of "recordparam" in document order
};

// The largest parameter text the reader takes (characters).
inline constexpr int VelOperationLogMaxChars = 8 * 1024 * 1024;

// The log text of a deleted record of the table: fields are (full name,
// text); Session adds elements after the table's (a recovery names the
// log row it came from).
QString VelDeletedRecordXml(const QString& Table, const TVelLoggedFields& Fields, const TVelLoggedFields& Session = {});
// A stored value as the log keeps it: dates "yyyy-MM-dd", date-times
// "yyyy-MM-dd hh:mm:ss", Null and Empty as "".
QString VelLoggedValueText(const QVariant& Value);
// Reads a log text; raises EVelError with the reason: "未找到要恢复记录的描述信息"
// (no recordparam), "未找到要恢复记录的会话记录" (no sessionparam), "不能确定要恢复的表"
// (no table or an empty one), or the parser's message.
TVelLoggedRecord VelReadDeletedRecord(const QString& Xml);
