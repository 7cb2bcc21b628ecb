#pragma once
// The TCP service of velmor-server: listens on its port (default 8801) on
// every local address, gives each connection a thread of its own with a
// TVelMethodResponser, and serves one "FUNCTION" exchange after another
// while the connection stays open.
//
// The service runs without an event loop: a listener thread accepts, and
// each connection is served from start to end by one worker thread of a
// pool that keeps its threads for the next connections. At most MaxConnections connections
// are open at once; a further one is closed at once with a log line. An
// error of a connection (other than the peer closing it) is logged as
// "远程服务器进程发生错误 " + the error's class + its message, and the
// connection is closed. Stop closes every connection and waits for the
// workers. It is the service the service manager creates.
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
  // Time-outs and limits for connections accepted from now on.
  void SetSettings(const TVelWireSettings& settings);

  int ConnectionCount() const;
  // Connections accepted since the service was created.
  int AcceptedCount() const;

protected:
  // Listens on the port on every local address; raises with the reason
  // (in words for the operator) when the port cannot be had.
  void DoStart() override;
  // Closes every connection and waits for the workers.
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
