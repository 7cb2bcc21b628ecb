#pragma once
// Helpers of the loopback tests: a running remote service with a fake
// business server, a scripted peer that plays a misbehaving server, and
// recordsets of a chosen size.
#include "VelTestPorts.h"
#include "core/VelTransporter.h"
#include "server/VelRemoteService.h"
#include "VelTestFakeServer.h"

#include <QByteArray>
#include <QStringList>
#include <QThread>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// Short time-outs for the duration of a test; the old settings come back.
class TWireSettingsScope {
public:
  explicit TWireSettingsScope(std::function<void(TVelWireSettings&)> change);
  ~TWireSettingsScope();

private:
  TVelWireSettings FOld;
};

// A remote service on a free loopback port, serving the fake server.
class TServiceHarness {
public:
  explicit TServiceHarness(std::function<void(TVelWireSettings&)> change = {});
  ~TServiceHarness();
  quint16 Port() const { return Service.ListeningPort(); }
  QString Location() const { return QStringLiteral("127.0.0.1:%1").arg(Port()); }
  QStringList Log() const;
  // Waits up to 5 s for a log line containing text.
  bool WaitForLog(const QString& text) const;

  TVelTestFakeServer Fake;
  TVelRemoteService Service;

private:
  mutable std::mutex FMutex;
  QStringList FLog;
};

// Accepts one connection on a free loopback port, waits for the client's
// "FUNCTION" line, writes Answer, optionally closes its sending side, and
// then reads whatever comes until the client closes.
class TScriptedPeer {
public:
  explicit TScriptedPeer(QByteArray answer, bool closeAfterAnswer = false);
  ~TScriptedPeer();
  quint16 Port() const { return FPort; }

private:
  std::thread FThread;
  quint16 FPort = 0;
};

// A recordset of rows of text; with random text so deflating it does not
// shrink it much.
QVariant MakeRecordset(int rows, bool randomText = false);
