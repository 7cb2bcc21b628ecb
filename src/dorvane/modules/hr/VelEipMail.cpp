/*
 * Stores outgoing office messages and the accounts they are sent from; it queues rows and does no
 * sending itself. The SMS and account writers work in two steps around a write: Before notes the
 * stored value that a change must not lose, and After reads the written row back, checks it and
 * corrects its columns. The two steps share a hash per thread, keyed by table and rid. SendEmail
 * takes another path: it checks the whole call first, then inserts the mail and its attachments
 * with its own statements and answers the stored row.
 */
#include "dorvane/modules/hr/VelEipMail.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelCrypto.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelSmsTasks.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>

namespace VelEipMailImpl {

QString MT(const char* utf8) { return QString::fromUtf8(utf8); }

// A header text on one line: CR and LF become blanks.
QString OneLine(QString text) {
  // Each break character becomes one blank, so a CR LF pair inside the text leaves two.
  text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  return text.trimmed();
}

// A file name without any folder of either kind of separator.
QString PlainFileName(const QString& name) {
  QString n = OneLine(name);
  n.replace(QLatin1Char('\\'), QLatin1Char('/'));
  // The last section is the bare name: "C:\docs\a.pdf" is "C:/docs/a.pdf" by now and gives
  // "a.pdf". A name ending in a separator gives an empty text, which Attachments refuses.
  n = n.section(QLatin1Char('/'), -1).trimmed();
  if (n == QLatin1String(".") || n == QLatin1String("..")) n.clear();
  return n;
}

// ---- SMS rows ---------------------------------------------------------------

thread_local QHash<QString, qint64> tTaskIds;

// Both SMS writers share tTaskIds, so the table is part of the key: rid 17 is "eip_sms#17" in one
// and "biz_sms#17" in the other.
QString Key(const TVelTableWrite& w) { return w.Table.toLower() + QLatin1Char('#') + QString::number(w.Rid); }

// One writer serves both SMS tables. The lambdas capture the table name by value because they run
// long after this function has returned. The name goes into the SQL text itself, so pass only
// fixed table names, as Writers does.
TVelTableWriter SmsWriter(const QString& table) {
  TVelTableWriter w;
  w.Table = table;
  w.Before = [table](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind != TVelWriteKind::wkUpdate) return;
    TVelRecordsetPtr row = c.Query(MT("SELECT iTaskId FROM %1 WHERE rid = ?").arg(table), {write.Rid});
    if (row->IsEmpty()) return;
    row->First();
    // Noted before the change, because After sees only the row as already overwritten.
    tTaskIds.insert(Key(write), row->AsInteger(0));
  };
  w.After = [table](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    if (write.Kind == TVelWriteKind::wkUpdate) {
      // Puts the noted task id back over whatever the change wrote; take also drops the entry, so
      // the hash does not grow.
      if (tTaskIds.contains(Key(write)))
        c.Exec(MT("UPDATE %1 SET iTaskId = ? WHERE rid = ?").arg(table), {tTaskIds.take(Key(write)), write.Rid});
      return;
    }
    // The values come from the stored row, not from the call, so the task matches what the table
    // now holds.
    TVelRecordsetPtr row = c.Query(MT("SELECT sPerson, sMobile, sContent FROM %1 WHERE rid = ?").arg(table), {write.Rid});
    if (row->IsEmpty()) return;
    row->First();
    const QString mobile = row->AsString(1).trimmed();
    // Checked before a task rid is drawn; the message row is already written here, so refusing it
    // relies on the exception undoing the caller's transaction.
    if (!VelSmsTasks::IsMobileNumber(mobile)) throw EVelError(MT("手机号码“%1”格式不正确。").arg(mobile));
    // The rid is drawn first because both the task and the message's iTaskId need it. The task's
    // system follows from the table's first three letters: biz_sms gives 商务管理, eip_sms gives 办公管理.
    const qint64 task = VelDataTables::NextRid(c, QStringLiteral("sys_sms_task"));
    // The task's own writer is not asked here: the columns are set as it
    // would set them.
    c.Exec(MT("INSERT INTO sys_sms_task (rid, sKind, sSystem, dCreateDate, sPerson, sCaption, sContent, sMobile, sStatus, sSendTime, "
              "sResult, iTries) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', 0)"),
           {task, MT("发件箱"), table.left(3).toLower() == QLatin1String("biz") ? MT("商务管理") : MT("办公管理"),
            VelToday().toString(QStringLiteral("yyyy-MM-dd")), c.User.UserName, OneLine(row->AsString(0)).left(100),
            row->AsString(2), mobile, MT("等待发送")});
    // The message gets the trimmed number and the waiting state whatever the call sent, so it
    // starts out in step with its task.
    c.Exec(MT("UPDATE %1 SET iTaskId = ?, sMobile = ?, sStatus = ?, sSendTime = '' WHERE rid = ?").arg(table),
           {task, mobile, MT("等待发送"), write.Rid});
  };
  return w;
}

// ---- mail accounts ----------------------------------------------------------

thread_local QHash<QString, QString> tSealed;

// Validates an account after it is written and decides which password text stays stored. The
// stored password is noted in Before, since an empty one sent with a change would already have
// replaced it by the time After runs.
TVelTableWriter AccountWriter() {
  TVelTableWriter w;
  w.Table = QStringLiteral("eip_email_account");
  w.Before = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind != TVelWriteKind::wkUpdate) return;
    TVelRecordsetPtr row = c.Query(QStringLiteral("SELECT sSmtpPassword FROM eip_email_account WHERE rid = ?"), {write.Rid});
    if (row->IsEmpty()) return;
    row->First();
    tSealed.insert(Key(write), row->AsString(0));
  };
  w.After = [](TVelCallContext& c, const TVelTableWrite& write) {
    if (write.Kind == TVelWriteKind::wkDelete) return;
    TVelRecordsetPtr row =
        c.Query(QStringLiteral("SELECT sSmtpPassword, sEmail, sSecurity, iSmtpPort FROM eip_email_account WHERE rid = ?"), {write.Rid});
    if (row->IsEmpty()) return;
    row->First();
    const QString email = row->AsString(1).trimmed();
    if (const QString refusal = VelEipMail::AddressRefusal(email); !refusal.isEmpty()) throw EVelError(refusal);
    const QString security = row->AsString(2).trimmed();
    // Empty is accepted too; the comparison is exact, so "ssl" in small letters is refused.
    if (!security.isEmpty() && security != QLatin1String("STARTTLS") && security != QLatin1String("SSL") && security != MT("无"))
      throw EVelError(MT("安全连接只能是 STARTTLS、SSL 或 无。"));
    const qint64 port = row->AsInteger(3);
    if (port < 0 || port > 65535) throw EVelError(MT("端口“%1”不正确。").arg(port));
    // Taken even when a new password was sent, so the entry does not linger; an insert has no
    // entry and gets an empty text.
    const QString kept = tSealed.take(Key(write));
    // Three cases follow: empty on a change takes the kept value, plain text is sealed, and an
    // already sealed value passes unchanged, as sealing it again would wrap it twice. An insert
    // without a password stays empty.
    QString stored = row->AsString(0);
    if (stored.isEmpty() && write.Kind == TVelWriteKind::wkUpdate)
      stored = kept;  // the client never sees the password, so it sends none back
    else if (!stored.isEmpty() && !VelIsSealedSecret(stored))
      stored = VelEncryptSecret(stored);
    c.Exec(QStringLiteral("UPDATE eip_email_account SET sSmtpPassword = ?, sEmail = ? WHERE rid = ?"), {stored, email, write.Rid});
  };
  return w;
}

// ---- SendEmail --------------------------------------------------------------

struct TAttachment {
  QString Name;
  QByteArray Content;
};

// Reads the numbered session values, counting from 1: a count of 2 needs 附件名称1, 附件内容1, 附件名称2 and
// 附件内容2, and 附件名称3 must not exist. A blank count means no attachments.
QList<TAttachment> Attachments(const TVelCallContext& c) {
  const QVariant countValue = c.Session.GetValue(MT("附件数量"));
  bool ok = true;
  const int count = countValue.toString().trimmed().isEmpty() ? 0 : countValue.toString().trimmed().toInt(&ok);
  if (!ok || count < 0 || count > 1000) throw EVelError(MT("附件数量“%1”不正确。").arg(countValue.toString()));
  QList<TAttachment> list;
  qint64 total = 0;
  for (int n = 1; n <= count; ++n) {
    const QString number = QString::number(n);
    if (!c.Session.Exists(MT("附件名称") + number) || !c.Session.Exists(MT("附件内容") + number))
      throw EVelError(MT("附件数量与附件不符。"));
    TAttachment a{PlainFileName(c.SessionText(MT("附件名称") + number)), c.Session.GetValue(MT("附件内容") + number).toByteArray()};
    if (a.Name.isEmpty()) throw EVelError(MT("第 %1 个附件没有文件名。").arg(n));
    // The running total is tested before the attachment is kept, so reading stops at the first one
    // over the limit; exactly 20971520 bytes still pass.
    total += a.Content.size();
    if (total > VelEipMail::kMaxAttachBytes) throw EVelError(MT("附件总大小超过 20 MB。"));
    list << a;
  }
  if (c.Session.Exists(MT("附件名称") + QString::number(count + 1))) throw EVelError(MT("附件数量与附件不符。"));
  return list;
}

// The account of a chosen sender address: its name; empty for "随机选择".
QString SenderAccount(TVelCallContext& c, const QString& sender) {
  if (sender.isEmpty()) return {};
  // Should several enabled accounts share the address, the lowest rid wins.
  TVelRecordsetPtr rs =
      c.Query(MT("SELECT sName FROM eip_email_account WHERE lower(sEmail) = lower(?) AND sEnabled = ? ORDER BY rid"), {sender, MT("是")});
  if (rs->IsEmpty()) throw EVelError(MT("发件人“%1”不是启用的邮件帐户。").arg(sender));
  rs->First();
  return rs->AsString(0);
}

}  // namespace VelEipMailImpl

namespace VelEipMail {

using namespace VelEipMailImpl;

bool IsMailAddress(const QString& address) {
  if (address.isEmpty() || address.size() > 254 || address.count(QLatin1Char('@')) != 1) return false;
  for (const QChar ch : address)
    if (ch.isSpace() || ch == QLatin1Char('<') || ch == QLatin1Char('>') || ch.unicode() < 0x20 || ch.unicode() == 0x7f) return false;
  const qsizetype at = address.indexOf(QLatin1Char('@'));
  // Text is needed on both sides of the "@": in "a@b" it stands at 1, below the last index 2, and
  // passes; in "a@" it is itself the last character and fails.
  return at > 0 && at < address.size() - 1;
}

// Answers the refusal instead of throwing it, so the same check also serves as the outbox writer's
// column check.
QString AddressRefusal(const QString& address) {
  return IsMailAddress(address) ? QString() : MT("邮件地址“%1”不正确。").arg(address);
}

void SendEmail(TVelCallContext& c) {
  const QString function = VelDataTables::CallFunction(c);
  VelDataTables::RequireRights(c, MT("新邮件"));
  // Finds the table behind the calling function; only a function working on eip_email may send
  // mail here.
  TVelRecordsetPtr design = c.Query(MT("SELECT d.sTableName FROM sys_function f JOIN sys_data d ON lower(d.sDataName) = lower(f.sDataName) "
                                       "WHERE lower(f.sFunction) = lower(?)"),
                                    {function});
  if (design->IsEmpty() || (design->First(), design->AsString(0).compare(QLatin1String("eip_email"), Qt::CaseInsensitive) != 0))
    throw EVelError(MT("功能“%1”不是邮件功能。").arg(function));
  const QString receiver = c.SessionText(QStringLiteral("sReceiver")).trimmed();
  if (const QString refusal = AddressRefusal(receiver); !refusal.isEmpty()) throw EVelError(refusal);
  const QString sender = c.SessionText(QStringLiteral("sSender")).trimmed();
  if (!sender.isEmpty()) {
    if (const QString refusal = AddressRefusal(sender); !refusal.isEmpty()) throw EVelError(refusal);
  }
  const QString account = SenderAccount(c, sender);
  // Read completely before the first insert, so a bad attachment refuses the call before anything
  // is written.
  const QList<TAttachment> attachments = Attachments(c);
  const qint64 rid = VelDataTables::NextRid(c, QStringLiteral("eip_email"));
  c.Exec(MT("INSERT INTO eip_email (rid, sKind, dCreateDate, sAccount, sSender, sReceiver, sReceiver_Name, sSubject, sContent, "
            "sFieldMappings, sPerson, sStatus, sSendTime, sResult, iTries) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', '', 0)"),
         {rid, MT("发件箱"), VelToday().toString(QStringLiteral("yyyy-MM-dd")), account, sender, receiver,
          OneLine(c.SessionText(QStringLiteral("sReceiver_Name"))).left(100), OneLine(c.SessionText(QStringLiteral("sSubject"))).left(255),
          c.SessionText(QStringLiteral("sContent")), c.SessionText(QStringLiteral("FieldMappings")), c.User.UserName, MT("等待发送")});
  // Raised before use, so iNo runs from 1 in the order of the call.
  int no = 0;
  for (const TAttachment& a : attachments) {
    c.RequireStoredSize(a.Content);
    c.Exec(MT("INSERT INTO eip_email_attach (rid, iEmailId, iNo, sName, iSize, oContent) VALUES (?, ?, ?, ?, ?, ?)"),
           {VelDataTables::NextRid(c, QStringLiteral("eip_email_attach")), rid, ++no, a.Name.left(255), qint64(a.Content.size()), a.Content});
  }
  c.Answer(VelDataTables::PrefixedRecord(c, VelDataTables::Columns(c, QStringLiteral("eip_email")), rid));
}

QVector<TVelTableWriter> Writers() {
  return {SmsWriter(QStringLiteral("eip_sms")), SmsWriter(QStringLiteral("biz_sms")), AccountWriter(),
          VelSmsTasks::OutboxWriter({QStringLiteral("eip_email"), QStringLiteral("sReceiver"), AddressRefusal})};
}

}  // namespace VelEipMail
