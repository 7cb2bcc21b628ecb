/*
 * Applies the rules for internal messages, motto comments and forum posts when their tables are
 * written, and answers a forum thread. Before hooks check input or remember the stored row, and
 * After hooks read the written row back, refuse it by throwing, or overwrite the columns the
 * server decides, such as sender, owner and moment. An update hands its old values from Before to
 * After through a thread-local map keyed by table and rid, so both hooks must run on the same
 * thread. User names are resolved through VelCoaChat::EnabledUser.
 */
#include "dorvane/modules/hr/VelCoaMessage.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "dorvane/modules/hr/VelCoaChat.h"
#include "dorvane/objects/VelDataTables.h"

#include <QHash>

namespace VelCoaMessageImpl {

QString CM(const char* utf8) { return QString::fromUtf8(utf8); }

// Before and After build the same key for one row, for example "coa_message/42". Lower case keeps
// it equal when the table name arrives in another spelling.
QString WriteKey(const TVelTableWrite& write) { return write.Table.toLower() + QLatin1Char('/') + QString::number(write.Rid); }

// ---- internal messages ----------------------------------------------------

// The columns a read mark must leave as they were.
const char* const kMessageColumns = "sKind, sSender, sReceiver, sCaption, sContent, sImportant, sUrgency, hOwner";
// Rows as they stood before an update, put in by Before and taken out by After.
thread_local QHash<QString, QStringList> tMessages;

// The result has nine fields in the order of kMessageColumns with sStatus last, or none when the
// row is missing. The callers use fixed positions: 0 kind, 2 receiver, 3 caption, 5 importance, 6
// urgency, 7 owner, 8 status. A change to the column list must move these and the loop's 9 along.
QStringList MessageRow(TVelCallContext& c, qint64 rid) {
  TVelRecordsetPtr rs = c.Query(CM("SELECT %1, sStatus FROM coa_message WHERE rid = ?").arg(QLatin1String(kMessageColumns)), {rid});
  QStringList row;
  if (rs->IsEmpty()) return row;
  rs->First();
  for (int i = 0; i < 9; ++i) row << rs->AsString(i);
  return row;
}

// The sender's copy names its receivers: the users of the text as stored
// ("张三;李四"), each once, unknown names left out, as many as the column
// holds (then "等" for the rest).
QString OutboxReceivers(TVelCallContext& c, const QString& text) {
  constexpr int kWidth = 30;
  QStringList names;
  // The full-width semicolon is turned into the plain one first, so either may separate the names.
  for (const QString& part : QString(text).replace(QChar(0xFF1B), QLatin1Char(';')).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString user = VelCoaChat::EnabledUser(c, part);
    if (!user.isEmpty() && !names.contains(user, Qt::CaseInsensitive)) names << user;
  }
  QString joined = names.join(QLatin1Char(';'));
  if (joined.size() <= kWidth) return joined;
  QString fitted;
  for (const QString& name : names) {
    const QString next = fitted.isEmpty() ? name : fitted + QLatin1Char(';') + name;
    // The extra 1 reserves room for the closing "等". Three names of ten characters join to 32,
    // over the limit of 30; two of them take 21, the third would not fit, and the result is 22
    // characters long. If even the first name is too long, "等" stands alone.
    if (next.size() + 1 > kWidth) break;
    fitted = next;
  }
  return fitted + CM("等");
}

// Completes a message row after its insert, by kind. The sender's copy (发件箱) belongs to the sender
// and is already 已阅; the receiver's copy (收件箱) belongs to the receiver and starts as 待阅. The
// sender is the caller in both cases, whatever the row said.
void MessageInserted(TVelCallContext& c, qint64 rid) {
  const QStringList row = MessageRow(c, rid);
  if (row.isEmpty()) return;
  const QString kind = row[0].trimmed();
  const QString important = row[5].trimmed().isEmpty() ? CM("一般") : row[5];
  const QString urgency = row[6].trimmed().isEmpty() ? CM("一般") : row[6];
  const QString sender = c.User.UserName;
  if (kind == CM("发件箱")) {
    c.Exec(CM("UPDATE coa_message SET sSender = ?, sReceiver = ?, sStatus = ?, sImportant = ?, sUrgency = ?, hOwner = ?, hCreater = ? "
              "WHERE rid = ?"),
           {sender, OutboxReceivers(c, row[2]), CM("已阅"), important, urgency, sender, sender, rid});
    return;
  }
  if (kind != CM("收件箱")) throw EVelError(CM("短信类别只能是“发件箱”或“收件箱”。"));
  // An inbox copy names exactly one receiver: the whole text is looked up as one user, without
  // splitting at semicolons as for the outbox.
  const QString receiver = VelCoaChat::EnabledUser(c, row[2]);
  if (receiver.isEmpty()) throw EVelError(CM("收件人“%1”不存在。").arg(row[2].trimmed()));
  // Owner and creator become the receiver, not the caller. The update check in MessageWriter
  // relies on this, since it lets a message be marked read only by a user who is both its receiver
  // and its owner.
  c.Exec(CM("UPDATE coa_message SET sSender = ?, sReceiver = ?, sStatus = ?, sImportant = ?, sUrgency = ?, hOwner = ?, hCreater = ? "
            "WHERE rid = ?"),
         {sender, receiver, CM("待阅"), important, urgency, receiver, receiver, rid});
  VelQueueUserNotice(receiver, CM("内部短信"), sender + CM("：") + row[3]);
}

TVelTableWriter MessageWriter() {
  TVelTableWriter w;
  w.Table = QStringLiteral("coa_message");
  w.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    // The old row has to be read here, because After would find the new values only. A missing row
    // is kept as an empty list, which After refuses.
    if (write.Kind == TVelWriteKind::wkUpdate) tMessages.insert(WriteKey(write), MessageRow(c, write.Rid));
  };
  w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkInsert) {
      MessageInserted(c, write.Rid);
      return;
    }
    if (write.Kind != TVelWriteKind::wkUpdate) return;
    // Taking the entry also removes it, so the map does not grow with each update.
    const QStringList before = tMessages.take(WriteKey(write));
    const QStringList after = MessageRow(c, write.Rid);
    // Only the receiver marks an own inbox copy read; nothing else of a
    // message changes once it is sent.
    const bool own = !before.isEmpty() && before[0] == CM("收件箱") && c.IsSelf(before[2]) && c.IsSelf(before[7]);
    // Positions 0 to 7 must be equal before and after, and the status may stay or become 已阅. Going
    // from 待阅 to 已阅 passes; going back to 待阅, or changing the caption along with the status, is
    // refused.
    if (!own || after.mid(0, 8) != before.mid(0, 8) || (after[8] != before[8] && after[8] != CM("已阅")))
      throw EVelError(CM("只有收件人可以把自己收到的短信标记为已阅，短信的其他内容不能修改。"));
  };
  w.LogicRefusal = CM("内部短信只能通过短信功能发送。");
  return w;
}

// ---- motto comments -------------------------------------------------------

TVelTableWriter MottoCommentWriter() {
  TVelTableWriter w;
  w.Table = QStringLiteral("coa_motto_comment");
  w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    // The stored row is read rather than the session, so an update that sends only some of the
    // columns is still checked as a whole.
    TVelRecordsetPtr rs = c.Query(CM("SELECT sEvaluate, iMottoId FROM coa_motto_comment WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    const QString evaluate = rs->AsString(0).trimmed();
    if (evaluate != CM("顶") && evaluate != CM("踩")) throw EVelError(CM("评论只能是“顶”或“踩”。"));
    if (c.Query(CM("SELECT 1 FROM coa_motto WHERE rid = ?"), {rs->AsInteger(1)})->IsEmpty())
      throw EVelError(CM("座右铭不存在或已被删除。"));
    // Writes the trimmed value back, so " 顶" is stored as "顶", and puts the caller down as the
    // person on insert and update alike.
    c.Exec(CM("UPDATE coa_motto_comment SET sPerson = ?, sEvaluate = ? WHERE rid = ?"), {c.User.UserName, evaluate, write.Rid});
  };
  return w;
}

// ---- the forum --------------------------------------------------------------

// A post's poster, face and moment as stored before a change.
thread_local QHash<QString, QVariantList> tPosts;

QByteArray PostContent(const QVariant& v) {
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  return v.toString().toUtf8();
}

TVelTableWriter ForumWriter() {
  TVelTableWriter w;
  w.Table = QStringLiteral("coa_forum");
  w.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    // The size is checked only when the call carries oContent; an update of other columns passes.
    // Text is measured in its UTF-8 bytes.
    if (c.Session.Exists(QStringLiteral("oContent")) &&
        PostContent(c.Session.GetValue(QStringLiteral("oContent"))).size() > VelCoaMessage::kMaxForumContentBytes)
      throw EVelError(CM("帖子内容超过 1 MB，不能保存。"));
    if (write.Kind != TVelWriteKind::wkUpdate) return;
    TVelRecordsetPtr rs = c.Query(CM("SELECT iParentId, sPerson, sFace, dTrxDate, tTrxTime FROM coa_forum WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    tPosts.insert(WriteKey(write), {rs->AsInteger(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4)});
  };
  w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) {
      // Replies go with their topic. One level is enough, because an insert accepts only a topic
      // as parent and an update puts the old parent back. Deleting a reply finds no rows here.
      c.Exec(CM("DELETE FROM coa_forum WHERE iParentId = ?"), {write.Rid});
      return;
    }
    if (write.Kind == TVelWriteKind::wkUpdate) {
      // A post keeps its place, poster and moment whatever a change says.
      const QVariantList kept = tPosts.take(WriteKey(write));
      // The five values are those Before remembered, in the same order. With nothing remembered,
      // the row is left as the update wrote it.
      if (kept.size() == 5)
        c.Exec(CM("UPDATE coa_forum SET iParentId = ?, sPerson = ?, sFace = ?, dTrxDate = ?, tTrxTime = ? WHERE rid = ?"),
               {kept[0], kept[1], kept[2], kept[3], kept[4], write.Rid});
      return;
    }
    TVelRecordsetPtr rs = c.Query(CM("SELECT iParentId FROM coa_forum WHERE rid = ?"), {write.Rid});
    if (rs->IsEmpty()) return;
    rs->First();
    const qint64 parent = rs->AsInteger(0);
    // Parent 0 makes the post a topic; any other parent must itself be a topic. If 15 is a reply
    // to topic 12, a new post may name 12 but not 15, which keeps threads one level deep.
    if (parent < 0 || (parent != 0 && c.Query(CM("SELECT 1 FROM coa_forum WHERE rid = ? AND iParentId = 0"), {parent})->IsEmpty()))
      throw EVelError(CM("主题不存在或已被删除。"));
    // The face is copied into the post, so a later change of the user's face does not alter posts
    // already written.
    TVelRecordsetPtr face = c.Query(CM("SELECT sFace FROM sys_user WHERE lower(sUserName) = lower(?)"), {c.User.UserName});
    QString faceName;
    if (!face->IsEmpty()) {
      face->First();
      faceName = face->AsString(0);
    }
    const QDateTime now = VelNow();
    c.Exec(CM("UPDATE coa_forum SET sPerson = ?, sFace = ?, dTrxDate = ?, tTrxTime = ? WHERE rid = ?"),
           {c.User.UserName, faceName, now.date().toString(QStringLiteral("yyyy-MM-dd")), now.time().toString(QStringLiteral("hh:mm:ss")),
            write.Rid});
  };
  return w;
}

// "论坛内容": the thread of the session's row (a topic, or the topic of a
// reply), the topic first, then the replies by their moment.
TVelRecordsetPtr ForumThread(TVelCallContext& c, const TVelModuleCall&) {
  bool ok = false;
  const qint64 rid = c.SessionText(QStringLiteral("rid")).trimmed().toLongLong(&ok);
  if (!ok || rid <= 0) throw EVelError(CM("主题不存在或已被删除。"));
  TVelRecordsetPtr rs = c.Query(CM("SELECT iParentId FROM coa_forum WHERE rid = ?"), {rid});
  if (rs->IsEmpty()) throw EVelError(CM("主题不存在或已被删除。"));
  rs->First();
  // Either kind of rid leads to the whole thread: for reply 15 under topic 12 the topic is 12, and
  // for 12 itself iParentId is 0, so its own rid is used.
  const qint64 topic = rs->AsInteger(0) != 0 ? rs->AsInteger(0) : rid;
  const TVelTableColumns cols = VelDataTables::Columns(c, QStringLiteral("coa_forum"));
  // The CASE puts the topic ahead of its replies whatever their moments. Moments are stored to the
  // second, so rid settles the order of replies written within the same one.
  return c.Query(CM("SELECT %1 FROM coa_forum WHERE coa_forum.rid = ? OR coa_forum.iParentId = ? "
                    "ORDER BY CASE WHEN coa_forum.iParentId = 0 THEN 0 ELSE 1 END, coa_forum.dTrxDate, coa_forum.tTrxTime, coa_forum.rid")
                     .arg(VelDataTables::PrefixedSelectList(cols)),
                 {topic, topic});
}

}  // namespace VelCoaMessageImpl

namespace VelCoaMessage {

QVector<TVelTableWriter> Writers() { return {VelCoaMessageImpl::MessageWriter(), VelCoaMessageImpl::MottoCommentWriter(), VelCoaMessageImpl::ForumWriter()}; }

QVector<TVelModuleOperation> Operations() {
  TVelModuleOperation thread;
  thread.Kind = TVelModuleKind::mkQuery;
  thread.Name = VelCoaMessageImpl::CM("论坛内容");
  thread.Table = QStringLiteral("coa_forum");
  thread.Handler = VelCoaMessageImpl::ForumThread;
  return {thread};
}

}  // namespace VelCoaMessage
