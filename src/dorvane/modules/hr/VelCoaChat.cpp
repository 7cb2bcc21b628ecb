/*
 * Stores one-to-one messages in coa_chat and lets the caller read them and mark them read, with
 * the caller's side taken from c.User.UserName rather than from the call. A message enters through
 * Insert as 未读, shows up in Pending and UnreadOfPair, and leaves both once MarkRead sets it to 已读,
 * while History keeps returning it. HistoryMethods, Operations and Writer bind these handlers to
 * method names, operation names and the table. ChangeFace works on sys_user instead.
 */
#include "dorvane/modules/hr/VelCoaChat.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"

namespace {

QString CT(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kTable = QStringLiteral("coa_chat");

QString Unread() { return CT("未读"); }

// Bytes pass through untouched and other values become UTF-8, so the size limit in Insert counts
// bytes, not characters. A message of Chinese characters at three bytes each reaches the 1048576
// bytes after about 349525 of them.
QByteArray ContentOf(const QVariant& v) {
  if (v.typeId() == QMetaType::QByteArray) return v.toByteArray();
  return v.toString().toUtf8();
}

void Insert(TVelCallContext& c) {
  // The name comes back in its stored spelling, and that spelling goes into sReceiver. An empty
  // result covers a blank, an unknown and a disabled name alike, so all three get the same
  // refusal.
  const QString receiver = VelCoaChat::EnabledUser(c, c.SessionText(QStringLiteral("sReceiver")));
  if (receiver.isEmpty()) throw EVelError(CT("用户“%1”不存在。").arg(c.SessionText(QStringLiteral("sReceiver")).trimmed()));
  const QByteArray content = ContentOf(c.Session.GetValue(QStringLiteral("oContent")));
  if (content.size() > VelCoaChat::kMaxContentBytes) throw EVelError(CT("消息内容超过 1 MB，不能发送。"));
  // Date and time both come from this one reading, so a message stored around midnight cannot pair
  // one day with the other day's time.
  const QDateTime now = VelNow();
  const QString date = now.date().toString(QStringLiteral("yyyy-MM-dd"));
  const QString time = now.time().toString(QStringLiteral("hh:mm:ss"));
  const QString stamp = VelStampNow();
  c.Exec(CT("INSERT INTO coa_chat (sSender, sReceiver, dTrxDate, tTrxTime, oContent, sStatus, hOwner, hCreater, hCDate, hSysTime) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
         {c.User.UserName, receiver, date, time, content, Unread(), c.User.UserName, c.User.UserName, date, stamp});
  // The new rid is read back as the highest one between this sender and receiver. The names match
  // exactly here because the row was just written with these same two values.
  TVelRecordsetPtr rs = c.Query(CT("SELECT MAX(rid) FROM coa_chat WHERE sSender = ? AND sReceiver = ?"), {c.User.UserName, receiver});
  rs->First();
  const qint64 rid = rs->AsInteger(0);
  TVelParameters answer;
  answer.SetValue(QStringLiteral("rid"), rid);
  answer.SetValue(QStringLiteral("dTrxDate"), date);
  answer.SetValue(QStringLiteral("tTrxTime"), time);
  c.Answer(answer.Str());
  c.Result.rstno = int(rid);
}

void WhoAmI(TVelCallContext& c) { c.Answer(QVariant(), c.User.UserName); }

// The correspondent a query names; the caller is always the other side.
QString Correspondent(TVelCallContext& c) {
  const QString name = c.SessionText(QStringLiteral("sSender")).trimmed();
  if (name.isEmpty()) throw EVelError(CT("请指定聊天对象。"));
  return name;
}

// A sender with three unread messages appears in three rows, in the order of rid; nothing is
// grouped.
TVelRecordsetPtr Pending(TVelCallContext& c, const TVelModuleCall&) {
  return c.Query(CT("SELECT sSender FROM coa_chat WHERE lower(sReceiver) = lower(?) AND sStatus = ? ORDER BY rid"),
                 {c.User.UserName, Unread()});
}

TVelRecordsetPtr UnreadOfPair(TVelCallContext& c, const TVelModuleCall&) {
  return c.Query(CT("SELECT rid, sSender, sReceiver, dTrxDate, tTrxTime, oContent FROM coa_chat "
                    "WHERE lower(sSender) = lower(?) AND lower(sReceiver) = lower(?) AND sStatus = ? ORDER BY rid"),
                 {Correspondent(c), c.User.UserName, Unread()});
}

// Changes only rows still 未读 that went from the correspondent to the caller, so the caller's own
// messages to that person keep their status. It has no rows to answer and returns nullptr.
TVelRecordsetPtr MarkRead(TVelCallContext& c, const TVelModuleCall&) {
  const QString sender = Correspondent(c);
  const QString until = c.SessionText(QStringLiteral("sUntil")).trimmed();
  if (until.isEmpty()) {
    c.Exec(CT("UPDATE coa_chat SET sStatus = ? WHERE lower(sSender) = lower(?) AND lower(sReceiver) = lower(?) AND sStatus = ?"),
           {CT("已读"), sender, c.User.UserName, Unread()});
    return nullptr;
  }
  const QDateTime t = QDateTime::fromString(until, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (!t.isValid()) throw EVelError(CT("时间“%1”的格式不对，应为 yyyy-MM-dd hh:mm:ss。").arg(until));
  const QString day = t.date().toString(QStringLiteral("yyyy-MM-dd"));
  const QString time = t.time().toString(QStringLiteral("hh:mm:ss"));
  // The day is compared first and the time only within the same day. With sUntil "2024-05-02
  // 09:30:00", a message of 2024-05-01 23:59:59 and one of 2024-05-02 09:30:00 become read, while
  // one of 09:30:01 stays unread.
  c.Exec(CT("UPDATE coa_chat SET sStatus = ? WHERE lower(sSender) = lower(?) AND lower(sReceiver) = lower(?) AND sStatus = ? "
            "AND (dTrxDate < ? OR (dTrxDate = ? AND tTrxTime <= ?))"),
         {CT("已读"), sender, c.User.UserName, Unread(), day, day, time});
  return nullptr;
}

TVelRecordsetPtr History(TVelCallContext& c, const TVelModuleCall&) {
  const QString other = Correspondent(c);
  // The two names are bound twice in swapped order, one pair for each direction of the
  // conversation. Status is not tested, so read and unread messages both appear.
  return c.Query(CT("SELECT rid, sSender, sReceiver, dTrxDate, tTrxTime, oContent FROM coa_chat "
                    "WHERE (lower(sSender) = lower(?) AND lower(sReceiver) = lower(?)) "
                    "OR (lower(sSender) = lower(?) AND lower(sReceiver) = lower(?)) ORDER BY rid"),
                 {c.User.UserName, other, other, c.User.UserName});
}

// "更换头像": the caller's own face; a name of other than plain parts is
// refused (the pictures are looked up by it).
TVelRecordsetPtr ChangeFace(TVelCallContext& c, const TVelModuleCall&) {
  const QString face = c.SessionText(QStringLiteral("sFace")).trimmed();
  // Accepted are the single name "H" or exactly two parts joined by a backslash, such as
  // "a\b.png". An empty name splits into one part and "a\b\c" into three, so both stay refused.
  bool plain = face == QLatin1String("H");
  const QStringList parts = face.split(QLatin1Char('\\'));
  if (!plain && parts.size() == 2) {
    plain = true;
    for (const QString& p : parts)
      for (const QChar ch : p)
        if (ch.unicode() < 0x20 || ch == QLatin1Char('/') || ch == QLatin1Char(':')) plain = false;
    // Runs apart from the character check because an empty part has no characters for that loop to
    // reject: "a\" fails here.
    for (const QString& p : parts)
      if (p.isEmpty() || p.contains(QLatin1String(".."))) plain = false;
  }
  if (!plain || face.size() > 255) throw EVelError(CT("头像名称“%1”无效。").arg(face.left(60)));
  c.Exec(CT("UPDATE sys_user SET sFace = ? WHERE lower(sUserName) = lower(?)"), {face, c.User.UserName});
  return nullptr;
}

}  // namespace

namespace VelCoaChat {

// The enabled user of that name as stored, or empty.
QString EnabledUser(TVelCallContext& c, const QString& name) {
  // A blank name returns before any query, so callers can pass unchecked session text.
  if (name.trimmed().isEmpty()) return QString();
  TVelRecordsetPtr rs = c.Query(CT("SELECT sUserName, sEnabled FROM sys_user WHERE lower(sUserName) = lower(?)"), {name.trimmed()});
  if (rs->IsEmpty()) return QString();
  rs->First();
  // Only the exact text 否 disables a user; an empty sEnabled counts as enabled.
  if (rs->AsString(1) == CT("否")) return QString();
  return rs->AsString(0);
}

// Handlers are matched by name, so a definition other than Insert and Query stays as
// VelUnprovidedMethods made it. Query is marked ReadOnly because WhoAmI merely answers a name.
QVector<TVelMethodDef> HistoryMethods(const QStringList& methodNames) {
  QVector<TVelMethodDef> methods = VelUnprovidedMethods(methodNames);
  for (TVelMethodDef& m : methods) {
    if (m.Name == QStringLiteral("Insert")) m.Handler = Insert;
    if (m.Name == QStringLiteral("Query")) {
      m.Handler = WhoAmI;
      m.ReadOnly = true;
    }
  }
  return methods;
}

QVector<TVelModuleOperation> Operations() {
  QVector<TVelModuleOperation> ops;
  // The handlers share the table and differ in kind: those that return rows are registered as
  // mkQuery, those that update and return nullptr as mkOperation.
  auto add = [&](TVelModuleKind kind, const char* name, TVelModuleHandler handler) {
    TVelModuleOperation op;
    op.Kind = kind;
    op.Name = CT(name);
    op.Table = kTable;
    op.Handler = std::move(handler);
    ops << op;
  };
  add(TVelModuleKind::mkQuery, "需要处理", Pending);
  add(TVelModuleKind::mkQuery, "未读消息", UnreadOfPair);
  add(TVelModuleKind::mkQuery, "聊天记录", History);
  add(TVelModuleKind::mkOperation, "处理消息", MarkRead);
  add(TVelModuleKind::mkOperation, "更换头像", ChangeFace);
  return ops;
}

TVelTableWriter Writer() {
  TVelTableWriter w;
  w.Table = kTable;
  // Throws whatever the kind of write. Insert and MarkRead are not held up by it, since they run
  // their SQL through c.Exec.
  w.Before = [](TVelCallContext&, const TVelTableWrite&) { throw EVelError(CT("聊天消息只能通过聊天服务发送。")); };
  w.LogicRefusal = CT("聊天消息只能通过聊天服务发送。");
  return w;
}

}  // namespace VelCoaChat
