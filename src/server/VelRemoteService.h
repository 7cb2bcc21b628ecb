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
// workers.
#include "core/VelTransporter.h"
#include "server/VelMethodResponser.h"

#include <QString>
#include <atomic>
#include <memory>

class TVelRemoteService {
public:
  TVelRemoteService();
  ~TVelRemoteService();
  TVelRemoteService(const TVelRemoteService&) = delete;
  TVelRemoteService& operator=(const TVelRemoteService&) = delete;

  // Starts listening; false (with a log line) when the port cannot be had.
  bool Start();
  void Stop();
  bool Enabled() const;

  // The configured port; only its low 16 bits are used (0: any free port).
  quint16 Port() const { return FPort; }
  void SetPort(qint64 port) { FPort = quint16(port & 0xFFFF); }
  // The port actually listened on while running.
  quint16 ListeningPort() const;

  QString Description() const;
  QString ServiceName() const { return QStringLiteral("远程连接"); }

  // Receives every log line, from any thread.
  void SetLogger(TVelServiceLogger logger);
  // Time-outs and limits for connections accepted from now on.
  void SetSettings(const TVelWireSettings& settings);

  int ConnectionCount() const;
  // Connections accepted since the service was created.
  int AcceptedCount() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
  quint16 FPort = 8801;
};

// Registers every proxy class the server can create by the name a request
// carries.
void RegisterProxyClasses();
