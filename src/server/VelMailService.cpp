/*
 * Sends the waiting rows of eip_email over SMTP, one pass per call of SendOnce. The timed pass
 * opens the suite's connection and hands it to the second SendOnce, which gives TVelOutboxSender a
 * callback that picks an account, builds the message and returns the outcome. Claiming the row and
 * writing its new status stay in the sender, so the callback only reads the database. FNextAccount
 * carries the account turn from one mail, and one pass, to the next.
 */
#include "server/VelMailService.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelCrypto.h"
#include "platform/ado/VelConnection.h"
#include "server/VelServerConfiguration.h"
#include "server/VelSmtpMailer.h"


namespace {

QString MS(const char* utf8) { return QString::fromUtf8(utf8); }

VelServer::TVelEmailServiceSettings* MailSettings(VelServer::TVelConfigurationManager* c) { return c ? &c->EmailServiceSettings() : nullptr; }

TVelSmtpAccount AccountOf(const TVelRecordset& rs) {
  TVelSmtpAccount a;
  a.Name = rs.AsString(MS("sName"));
  a.Email = rs.AsString(MS("sEmail")).trimmed();
  a.Host = rs.AsString(MS("sSmtpHost")).trimmed();
  a.Port = int(rs.AsInteger(MS("iSmtpPort")));
  a.Security = rs.AsString(MS("sSecurity")).trimmed();
  a.User = rs.AsString(MS("sSmtpUser")).trimmed();
  const QString sealed = rs.AsString(MS("sSmtpPassword"));
  // A password stored unsealed is used as it stands. An exception from decrypting leaves AccountOf
  // and becomes that one task's failure in SendOnce.
  a.Password = VelIsSealedSecret(sealed) ? VelDecryptSecret(sealed) : sealed;
  return a;
}

}  // namespace

// The base destructor would join too late: the thread calls this class's SendOnce and Interval and
// uses FNextAccount, so it must end while they still exist.
TVelMailService::~TVelMailService() { DoStop(); }

bool TVelMailService::SwitchedOn() const {
  const auto* s = MailSettings(Configuration());
  return s && s->Enabled();
}

QString TVelMailService::GetDescription() const {
  const auto* s = MailSettings(Configuration());
  return MS("邮件发送:%1").arg(Enabled() ? MS("[开启]") : MS("[关闭]")) + (s ? MS(" 间隔 %1 秒").arg(s->SendInterval()) : QString());
}

void TVelMailService::DoStart() {
  // Raised before the thread is made, so the caller of the start sees the error.
  if (!MailSettings(Configuration())) throw EVelError(MS("没有邮件服务的设置。"));
  TVelOutboxService::DoStart();
}

qint64 TVelMailService::Interval() const {
  const auto* s = MailSettings(Configuration());
  return s ? s->SendInterval() : 5;
}

int TVelMailService::SendOnce(const QDateTime& Now) {
  const auto* s = MailSettings(Configuration());
  if (!s) return 0;
  TVelConnectionPtr db = OpenSuite(MS("没有要发送邮件的帐套。"));
  // A suite made before the mail tables has nothing to send.
  if (!db->TableExists(MS("eip_email"))) return 0;
  return SendOnce(*db, Now, int(s->MaxTries), int(s->Timeout));
}

int TVelMailService::SendOnce(TVelConnection& Db, const QDateTime& Now, int MaxTries, int TimeoutSeconds) {
  TVelOutboxSender sender(MS("eip_email"));
  sender.SetMaxTries(MaxTries);
  return sender.SendWaiting(
      Db,
      [&](const TVelRecordset& task) {
        const qint64 rid = task.AsInteger(MS("rid"));
        const QString named = task.AsString(MS("sAccount")).trimmed();
        TVelRecordsetPtr accounts =
            named.isEmpty()
                ? Db.Query(MS("SELECT * FROM eip_email_account WHERE sEnabled = ? ORDER BY rid"), {MS("是")})
                : Db.Query(MS("SELECT * FROM eip_email_account WHERE sName = ? AND sEnabled = ? ORDER BY rid"), {named, MS("是")});
        TVelSendOutcome outcome;
        if (accounts->IsEmpty()) {
          // The last value is Final: without a usable account the task fails on this try, whatever
          // MaxTries allows.
          outcome = {false, named.isEmpty() ? MS("没有启用的邮件帐户") : MS("邮件帐户“%1”不存在或未启用").arg(named), true};
        } else {
          accounts->First();
          if (named.isEmpty()) {
            // The remainder picks the row: with 3 enabled accounts, counts 0, 1, 2, 3 take rows 0,
            // 1, 2, 0. The empty set was handled above, so the divisor is at least 1.
            const int turn = FNextAccount++ % accounts->RecordCount();
            for (int i = 0; i < turn; ++i) accounts->Next();
          }
          TVelSmtpAccount account;
          try {
            account = AccountOf(*accounts);
          } catch (const std::exception&) {
            outcome = {false, MS("邮件帐户“%1”的密码无法解开").arg(accounts->AsString(MS("sName"))), true};
          }
          // Result doubles as the flag here: it is still empty only when the account was read
          // without an exception.
          if (outcome.Result.isEmpty()) {
            TVelMailMessage m;
            m.FromName = account.Name;
            m.From = account.Email;
            m.To = task.AsString(MS("sReceiver")).trimmed();
            m.ToName = task.AsString(MS("sReceiver_Name"));
            m.Subject = task.AsString(MS("sSubject"));
            m.Body = task.AsString(MS("sContent"));
            TVelRecordsetPtr files = Db.Query(MS("SELECT sName, oContent FROM eip_email_attach WHERE iEmailId = ? ORDER BY iNo"), {rid});
            for (files->First(); !files->Eof(); files->Next())
              m.Attachments << TVelMailAttachment{files->AsString(0), files->Value(1).toByteArray()};
            outcome = VelSmtpMailer::Send(account, m, TimeoutSeconds);
          }
        }
        DoLog(MS("邮件任务 %1 → %2：%3").arg(rid).arg(VelMaskedAddress(task.AsString(MS("sReceiver"))),
                                                    outcome.Sent ? MS("已发送") : MS("未发送")),
              !outcome.Sent);
        return outcome;
      },
      Now);
}
