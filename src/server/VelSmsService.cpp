/*
 * Sends waiting SMS tasks through an HTTP gateway and copies their results to the tables that show
 * them. DoStart checks the gateway address before the base class starts its work. Each SendOnce
 * opens the suite, lets the outbox sender hand over the waiting tasks one by one, and then syncs
 * the dependent rows. Settings are fetched from the configuration on each call, not held in a
 * member.
 */
#include "server/VelSmsService.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "platform/ado/VelConnection.h"
#include "server/VelHttpSmsGateway.h"
#include "server/VelServerConfiguration.h"

namespace {

QString SS(const char* utf8) { return QString::fromUtf8(utf8); }

VelServer::TVelSmsServiceSettings* SmsSettings(VelServer::TVelConfigurationManager* c) { return c ? &c->SmsServiceSettings() : nullptr; }

}  // namespace

// Called here because this class's SendOnce and Interval are still in place; once the base
// destructor runs, virtual calls no longer reach them.
TVelSmsService::~TVelSmsService() { DoStop(); }

bool TVelSmsService::SwitchedOn() const {
  const auto* s = SmsSettings(Configuration());
  return s && s->Enabled();
}

QString TVelSmsService::GetDescription() const {
  const auto* s = SmsSettings(Configuration());
  return SS("短信发送:%1").arg(Enabled() ? SS("[开启]") : SS("[关闭]")) + (s ? SS(" 间隔 %1 秒").arg(s->Interval()) : QString());
}

void TVelSmsService::DoStart() {
  const auto* s = SmsSettings(Configuration());
  if (!s) throw EVelError(SS("没有短信服务的设置。"));
  const QUrl url(s->GatewayUrl.trimmed());
  // An address without a scheme, such as "example.com/sms", parses as a valid relative URL, so the
  // scheme and host are checked as well. Throwing here keeps the service stopped.
  if (!url.isValid() || (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) || url.host().isEmpty())
    throw EVelError(SS("短信网关地址（GatewayUrl）未设置或无效。"));
  TVelOutboxService::DoStart();
}

qint64 TVelSmsService::Interval() const {
  const auto* s = SmsSettings(Configuration());
  return s ? s->Interval() : 10;
}

int TVelSmsService::SendOnce(const QDateTime& Now) {
  const auto* s = SmsSettings(Configuration());
  if (!s) return 0;
  TVelConnectionPtr db = OpenSuite(SS("没有要发送短信的帐套。"));
  TVelOutboxSender sender(SS("sys_sms_task"));
  sender.SetMaxTries(int(s->MaxTries));
  const TVelHttpSmsGateway gateway(*s);
  // A failed task is logged as important, so its line is kept even while the log switch is off.
  const int sent = sender.SendWaiting(
      *db,
      [&](const TVelRecordset& task) {
        const TVelSendOutcome outcome = gateway.Send(task.AsString(SS("sMobile")), task.AsString(SS("sCaption")), task.AsString(SS("sContent")));
        // The log names the task and the number's last digits, never the
        // text, the answer or the token.
        DoLog(SS("短信任务 %1 → %2：%3").arg(task.AsInteger(SS("rid"))).arg(VelMaskedNumber(task.AsString(SS("sMobile"))),
                                                          outcome.Sent ? SS("已发送") : SS("未发送")),
              !outcome.Sent);
        return outcome;
      },
      Now);
  VelSyncSmsRows(*db);
  return sent;
}

void VelSyncSmsRows(TVelConnection& Db) {
  for (const char* table : {"eip_sms", "biz_sms"}) {
    // A suite may lack either table; the other one is still synced.
    if (!Db.TableExists(QString::fromLatin1(table))) continue;
    // The EXISTS condition limits the update to rows that have a task and differ from it. Without
    // it, rows with no matching task would have both fields set to NULL. COALESCE treats NULL and
    // '' as equal, so such pairs are not rewritten on every pass.
    Db.ExecuteNative(QStringLiteral("UPDATE %1 SET sStatus = (SELECT t.sStatus FROM sys_sms_task t WHERE t.rid = %1.iTaskId), "
                                    "sSendTime = (SELECT COALESCE(t.sSendTime, '') FROM sys_sms_task t WHERE t.rid = %1.iTaskId) "
                                    "WHERE EXISTS (SELECT 1 FROM sys_sms_task t WHERE t.rid = %1.iTaskId AND "
                                    "(COALESCE(t.sStatus, '') <> COALESCE(%1.sStatus, '') OR "
                                    "COALESCE(t.sSendTime, '') <> COALESCE(%1.sSendTime, '')))")
                         .arg(QString::fromLatin1(table)));
  }
}
