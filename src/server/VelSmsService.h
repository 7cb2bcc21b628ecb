#pragma once
// "短信发送": every Interval seconds, sends the waiting SMS tasks of the
// served suite through the HTTP gateway of the "SmsService" settings.
#include "server/VelOutboxSender.h"
#include "server/VelService.h"

#include <condition_variable>
#include <mutex>
#include <thread>

class TVelSmsService : public TVelService {
public:
  TVelSmsService();
  ~TVelSmsService() override;

  bool SwitchedOn() const override;
  // One pass at Now over the suite of the service's global values
  // ("帐套信息.帐套连接"); the number of tasks sent.
  int SendOnce(const QDateTime& Now);

protected:
  void DoStart() override;
  void DoStop() override;
  QString GetDescription() const override;
  QString GetServiceName() const override { return QStringLiteral("短信发送"); }

private:
  void Run();

  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStopping = false;
};
