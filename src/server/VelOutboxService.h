#pragma once
// A service of velmor-server that sends an outbox of the served suite on
// its own thread, one pass every Interval() seconds until it is stopped;
// a failing pass is logged and the next one comes all the same.
#include "platform/ado/VelConnection.h"
#include "server/VelService.h"

#include <QDateTime>
#include <condition_variable>
#include <mutex>
#include <thread>

class TVelOutboxService : public TVelService {
public:
  ~TVelOutboxService() override;
  // One pass at Now; the number of messages sent.
  virtual int SendOnce(const QDateTime& Now) = 0;

protected:
  TVelOutboxService();
  // Starts and stops the thread (a derived DoStart checks its settings
  // first). A derived class's destructor calls DoStop itself, before its
  // own members go.
  void DoStart() override;
  void DoStop() override;
  // Seconds between passes (at least 1).
  virtual qint64 Interval() const = 0;
  // The log's text before a pass's error.
  virtual QString ErrorText() const = 0;
  // A connection to the suite of the service's global values
  // ("帐套信息.帐套连接"); raises Refusal when there is none.
  TVelConnectionPtr OpenSuite(const QString& Refusal) const;

private:
  void Run();

  std::thread FThread;
  std::mutex FMutex;
  std::condition_variable FWake;
  bool FStopping = false;
};
