#pragma once
// "短信发送": every Interval seconds, sends the waiting SMS tasks of the
// served suite through the HTTP gateway of the "SmsService" settings.
#include "server/VelOutboxSender.h"
#include "server/VelOutboxService.h"

class TVelConnection;

class TVelSmsService : public TVelOutboxService {
public:
  ~TVelSmsService() override;

  bool SwitchedOn() const override;
  // One pass at Now over the suite of the service's global values
  // ("帐套信息.帐套连接"); the number of tasks sent.
  int SendOnce(const QDateTime& Now) override;

protected:
  void DoStart() override;
  QString GetDescription() const override;
  QString GetServiceName() const override { return QStringLiteral("短信发送"); }
  qint64 Interval() const override;
  QString ErrorText() const override { return QString::fromUtf8("发送短信时发生错误："); }
};

// The SMS rows of 办公管理 and 商务管理 (eip_sms, biz_sms) take their task's
// status and sending time, so their lists show how each message fared.
void VelSyncSmsRows(TVelConnection& Db);
