/*
 * Serves reminder items out of sys_notify and messages out of sys_message, each handler leaving
 * its result in the call context. GetItems hands out items with a count of zero, and QueryCount
 * takes one rid back and works out the real number. WriteMessage only gathers the call's values
 * and reports the outcome; the checks and inserts sit in VelWriteMessages, outside the namespace,
 * so other server code can send messages under the same rules. Nothing is remembered between
 * calls.
 */
#include "dorvane/objects/VelSysNotify.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "dorvane/objects/VelAnalysisQueries.h"
#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelRights.h"
#include "dorvane/security/VelSqlGuard.h"

#include <QRegularExpression>
#include <QSet>
#include <vector>

namespace VelSysNotifyImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QStringList& ItemColumns() {
  static const QStringList columns{S("rid"),       S("sSystem"),         S("sFunction"), S("sKind"),    S("sGroup"),
                                   S("sCaption"),  S("sParameter"),      S("sMSSQLParameter"), S("sActLevel"),
                                   S("sEnabled"),  S("orderno")};
  return columns;
}

// Only 否 switches an item off; an empty or null value leaves it on.
bool Enabled(const QString& value) { return value.trimmed() != S("否"); }

// The enabled items of the functions the caller may use, in order, each
// with a count of 0.
void GetItems(TVelCallContext& c) {
  TVelRecordsetPtr rs = c.Query(S("SELECT %1, 0 AS \"iCount\" FROM sys_notify ORDER BY orderno, rid")
                                    .arg(VelSelectList(S("sys_notify"), ItemColumns())));
  const QSet<QString> usable = VelRights::UsableFunctions(c);
  // Row numbers are collected first and deleted together, since deleting inside the loop would
  // shift the rows still to be visited.
  std::vector<int> hidden;
  const int function = rs->FieldByName(S("sFunction")), enabled = rs->FieldByName(S("sEnabled"));
  for (int row = 0; row < rs->RecordCount(); ++row)
    if (!Enabled(rs->TextAt(row, enabled)) || !usable.contains(rs->TextAt(row, function).trimmed().toLower()))
      hidden.push_back(row);
  rs->DeleteRows(hidden);
  rs->First();
  c.Answer(rs);
}

// The number of records behind one item: its stored statement, with the
// caller's own values bound, counted unable to write. Whatever statement
// the call carries ("会话信息.操作参数") is never looked at.
void QueryCount(TVelCallContext& c) {
  // A missing or non-numeric rid leaves item null, so it ends in the same error as an unknown or
  // disabled item.
  bool ok = false;
  const qint64 rid = c.Session.GetValue(S("rid")).toLongLong(&ok);
  TVelRecordsetPtr item = ok ? c.Query(S("SELECT sFunction, sCaption, sParameter, sMSSQLParameter, sEnabled FROM sys_notify WHERE rid = ?"),
                                       {rid})
                             : TVelRecordsetPtr();
  if (!item || item->IsEmpty() || !Enabled(item->AsString(4)))
    throw EVelError(S("提醒项目不存在或已停用。"));
  // GetItems already hides items of other functions, but a client can send any rid, so the right
  // is required again here.
  VelRights::RequireFunction(c, item->AsString(0));
  // On PostgreSQL sMSSQLParameter goes first and a blank one falls back to sParameter; elsewhere
  // only sParameter is used.
  const bool pg = c.IsPostgreSQL();
  QString sql = pg ? item->AsString(3).trimmed() : QString();
  if (sql.isEmpty()) sql = item->AsString(2).trimmed();
  const QString what = S("提醒项目“%1”的统计语句").arg(item->AsString(1));
  // The statement ends in itself: a closing ";" would end the count too.
  sql.remove(QRegularExpression(S(";\\s*$")));
  VelAnalysisQueries::CheckFormula(what, sql, !pg);
  // Only the global set is handed over; the call's session values are not offered to the
  // statement.
  TVelBindSources sources;
  sources.Global = &c.Global;
  const TVelBoundSql bound = VelSqlBind(sql, sources, !pg);
  TVelRecordsetPtr counted =
      c.AnswerReadOnly(S("SELECT COUNT(*) AS \"iCount\" FROM (%1) vel_notify_count").arg(c.Db().Translate(bound.Sql)), bound.Params);
  counted->First();
  const qint64 count = counted->IsEmpty() ? 0 : counted->AsInteger(0);
  TVelRecordsetPtr out = TVelRecordset::Create();
  out->AddField(S("iCount"), TVelFieldType::ftInteger);
  out->AppendRecord({count});
  out->First();
  c.Answer(out);
  c.Result.rstno = int(count);
}

// The session user's messages, newest first; whatever user the call names,
// only the logged-on one's.
void GetMessages(TVelCallContext& c) {
  c.Answer(c.Query(S("SELECT %1 FROM sys_message WHERE sUserName = ? ORDER BY dTrxDate DESC, tTrxTime DESC, rid DESC")
                       .arg(VelSelectList(S("sys_message"))),
                   {c.User.UserName}));
}

// A run of breaks counts as one, so "a\r\n\r\nb" gives a and b.
QStringList Lines(const QString& text) {
  static const QRegularExpression breaks(S("[\r\n]+"));
  return text.split(breaks, Qt::SkipEmptyParts);
}

void WriteMessage(TVelCallContext& c) {
  TVelMessage m;
  m.System = c.SessionText(S("sSystem"));
  m.Function = c.SessionText(S("sFunction"));
  m.Content = c.SessionText(S("sContent"));
  m.RefId = c.Session.GetValue(S("iRefId")).toLongLong();
  const TVelMessageWrite w = VelWriteMessages(c, Lines(c.SessionText(S("UserNames"))), m);
  const QString skipped = S("以下用户不存在或已停用，消息没有发给他们：%1").arg(w.Skipped.join(S("、")));
  // Reaching nobody is an error, while a partial success is answered with a notice: of three names
  // with one unknown, rstno is 2 and the text names the third.
  if (w.Written == 0) throw EVelError(skipped);
  c.Answer({}, w.Skipped.isEmpty() ? QString() : skipped);
  c.Result.rstno = w.Written;
}

}  // namespace VelSysNotifyImpl

TVelMessageWrite VelWriteMessages(TVelCallContext& c, const QStringList& receivers, const TVelMessage& message) {
  using VelSysNotifyImpl::S;
  QStringList names;
  // Compared in lower case like the user lookup below, so "Li" and "li " get one message; the
  // first spelling is kept.
  QSet<QString> seen;
  for (const QString& r : receivers) {
    const QString name = r.trimmed();
    if (name.isEmpty() || seen.contains(name.toLower())) continue;
    seen.insert(name.toLower());
    names << name;
  }
  // Counts distinct names: 1200 entries with 300 repeats are 900 and pass.
  if (names.size() > kVelMaxMessageReceivers)
    throw EVelError(S("一条消息最多发给 %1 个用户。").arg(kVelMaxMessageReceivers));
  if (message.Content.size() > kVelMaxMessageLength)
    throw EVelError(S("消息内容不能超过 %1 个字符。").arg(kVelMaxMessageLength));
  if (names.isEmpty()) throw EVelError(S("请指定接收消息的用户。"));
  // Read once, so the rows of one message share the same date and time.
  const QDateTime now = VelNow();
  const QString date = now.date().toString(S("yyyy-MM-dd")), time = now.time().toString(S("hh:mm:ss"));
  TVelMessageWrite w;
  for (const QString& name : names) {
    TVelRecordsetPtr user = c.Query(S("SELECT sUserName FROM sys_user WHERE lower(sUserName) = lower(?) AND sEnabled <> ?"), {name, S("否")});
    if (user->IsEmpty()) {
      w.Skipped << name;
      continue;
    }
    // The receiver is stored as sys_user spells it, because GetMessages compares the name exactly.
    // System, Function and Action are cut to length silently, whereas a long content was refused
    // above.
    c.Exec(S("INSERT INTO sys_message (sUserName, sKind, dTrxDate, tTrxTime, sFrom, sSystem, sFunction, sAction, iRefId, iMemoId, "
             "sContent, sIsRemind, iCount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, 1)"),
           {user->AsString(0), message.Kind, date, time, c.User.UserName, message.System.left(60), message.Function.left(80),
            message.Action.left(60), message.RefId, message.Content, S("是")});
    ++w.Written;
  }
  return w;
}

// WriteMessage alone is not marked as reading, because it inserts rows.
QVector<TVelMethodDef> TVelSysNotify::Methods() {
  using namespace VelSysNotifyImpl;
  return {VelReading(VelMethod("GetItems", GetItems)), VelReading(VelMethod("QueryCount", QueryCount)),
          VelReading(VelMethod("GetMessages", GetMessages)), VelMethod("WriteMessage", WriteMessage)};
}
