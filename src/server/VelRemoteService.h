#pragma once
// The TCP service of velmor-server: listens on its port (default 8801) on
// every local address and serves one "FUNCTION" exchange after another on
// each connection while it stays open, each call on a worker thread with
// the connection's TVelMethodResponser.
//
// The service runs without an event loop. Its workers take turns to take
// new connections while fewer than MaxConnections are open (the rest wait
// in the listen queue, its backlog sized for them, not closed); the worker
// that takes one serves its request at once when it is already there. A
// connection waiting for a call holds no worker: a poller thread watches
// every waiting connection and hands one that has something to read to a
// worker. A new
// connection must send its first line within the first-line time-out, a
// live one its next call within the idle time-out; one that does not is
// closed (the first with a log line). One peer address holds at most its
// share of the workers at once; its further calls wait their turn. The
// inflated parameter blocks of all calls share one budget.
//
// An error of a connection (other than the peer closing it) is logged as
// "远程服务器进程发生错误 " + the error's class + its message, and the
// connection is closed; no other connection notices. Stop closes every
// connection and waits for the threads. It is the service the service
// manager creates.
#include "core/VelTransporter.h"
#include "server/VelMethodResponser.h"
#include "server/VelService.h"

#include <QString>
#include <atomic>
#include <memory>

class TVelRemoteService : public TVelService {
public:
  TVelRemoteService();
  ~TVelRemoteService() override;

  // The port for a start without a configuration (0: any free port). With
  // one, each start takes the RemoteService section's port; a port outside
  // 1-65535 is refused with an important line and 8801 is used.
  qint64 Port() const { return FPort; }
  void SetPort(qint64 port) { FPort = port; }
  // The port actually listened on while running.
  quint16 ListeningPort() const;

  // The RemoteService section's switch (on without a configuration).
  bool SwitchedOn() const override;

  // Receives every line of the calls and connections, from any thread.
  void SetLogger(TVelServiceLogger logger);
  // Time-outs and limits from the next start on (the RemoteService
  // section's own values, when configured, take their place).
  void SetSettings(const TVelWireSettings& settings);

  // Open connections (waiting or being served).
  int ConnectionCount() const;
  // Connections accepted since the service was created.
  int AcceptedCount() const;
  // Worker threads started (at most the settings' ServerWorkers).
  int WorkerCount() const;
  // Inflated parameter bytes held by the calls being served.
  qint64 InflatedBytesInUse() const;

protected:
  // Listens on the port on every local address; raises with the reason
  // (in words for the operator) when the port cannot be had.
  void DoStart() override;
  // Closes every connection and waits for the threads.
  void DoStop() override;
  QString GetDescription() const override;
  QString GetServiceName() const override { return QStringLiteral("远程连接"); }

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  qint64 FPort = 8801;
};

// Registers every proxy class the server can create by the name a request
// carries.
void RegisterProxyClasses();
