#pragma once
// "邮件发送": every SendInterval seconds, sends the waiting mail tasks
// (eip_email) of the served suite over SMTP, through the account the task
// names or, for "随机选择" (no account), the enabled accounts in turn.
// Claims, retries (MaxTries), the final failure and the stale claim are the
// outbox sender's; a 5xx answer fails the task at once. The log names the
// task and a masked address, never a password or a content.
#include "server/VelOutboxSender.h"
#include "server/VelOutboxService.h"

class TVelConnection;

class TVelMailService : public TVelOutboxService {
public:
  ~TVelMailService() override;

  bool SwitchedOn() const override;
  // One pass at Now over the suite of the service's global values
  // ("帐套信息.帐套连接"); the number of mails sent.
  int SendOnce(const QDateTime& Now) override;
  // One pass over a suite's connection, with the given tries and time-out.
  int SendOnce(TVelConnection& Db, const QDateTime& Now, int MaxTries, int TimeoutSeconds);

protected:
  void DoStart() override;
  QString GetDescription() const override;
  QString GetServiceName() const override { return QStringLiteral("邮件发送"); }
  qint64 Interval() const override;
  QString ErrorText() const override { return QString::fromUtf8("发送邮件时发生错误："); }

private:
  // The turn of "随机选择" among the enabled accounts.
  int FNextAccount = 0;
};
