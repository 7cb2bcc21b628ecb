/*
 * Lets a test play either end of the wire within its own process. The harness runs a real service
 * on a port chosen by the system and collects its log lines under a mutex, as they can arrive from
 * other threads. The scripted peer is the opposite end: a thread that takes one connection, waits
 * for a first line and plays back fixed bytes.
 */
#include "VelWireTestKit.h"

#include "core/cio_base.h"
#include "platform/ado/VelRecordset.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <future>
#include <sys/socket.h>

TWireSettingsScope::TWireSettingsScope(std::function<void(TVelWireSettings&)> change) : FOld(VelWireSettings()) {
  TVelWireSettings s = FOld;
  change(s);
  VelSetWireSettings(s);
}

TWireSettingsScope::~TWireSettingsScope() { VelSetWireSettings(FOld); }

TServiceHarness::TServiceHarness(std::function<void(TVelWireSettings&)> change) {
  RegisterProxyClasses();
  // Starts from the global settings, so an enclosing TWireSettingsScope applies here too; the
  // caller's change runs last and can override the two timeouts.
  TVelWireSettings s = VelWireSettings();
  s.ServerIdleTimeoutMs = 5000;
  s.ServerRequestTimeoutMs = 5000;
  if (change) change(s);
  Service.SetSettings(s);
  Service.SetLogger([this](const QString& line) {
    std::lock_guard<std::mutex> lock(FMutex);
    FLog << line;
  });
  Service.SetPort(0);
  Service.Start();
}

TServiceHarness::~TServiceHarness() { Service.Stop(); }

QStringList TServiceHarness::Log() const {
  std::lock_guard<std::mutex> lock(FMutex);
  return FLog;
}

// Polls for up to five seconds, because a line may be logged after the client has already seen its
// connection close.
bool TServiceHarness::WaitForLog(const QString& text) const {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < 5000) {
    for (const QString& l : Log())
      if (l.contains(text)) return true;
    QThread::msleep(10);
  }
  return false;
}

TScriptedPeer::TScriptedPeer(QByteArray answer, bool closeAfterAnswer) {
  // Hands the port back from the thread; the constructor blocks on it, so the peer is already
  // listening when a test connects.
  std::promise<quint16> listening;
  std::future<quint16> port = listening.get_future();
  FThread = std::thread([answer, closeAfterAnswer, p = std::move(listening)]() mutable {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    p.set_value(server.serverPort());
    if (!server.waitForNewConnection(5000)) return;
    std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
    QByteArray got;
    while (!got.contains("\r\n") && s->waitForReadyRead(5000)) got += s->readAll();
    if (!answer.isEmpty()) {
      s->write(answer);
      while (s->bytesToWrite() > 0 && s->waitForBytesWritten(5000)) {
      }
    }
    // Ends only the sending direction. The loop below goes on reading, since closing with unread
    // input could reset the connection and lose the answer.
    if (closeAfterAnswer) ::shutdown(int(s->socketDescriptor()), SHUT_WR);
    while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(5000)) s->readAll();
  });
  FPort = port.get();
}

TScriptedPeer::~TScriptedPeer() { FThread.join(); }

QVariant MakeRecordset(int rows, bool randomText) {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("id"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("sText"), TVelFieldType::ftWideMemo);
  // The fixed seed gives the same text in each run. Random characters compress poorly, which keeps
  // the deflated block large.
  QRandomGenerator rng(7);
  for (int i = 0; i < rows; ++i) {
    QString text;
    if (randomText) {
      for (int k = 0; k < 40; ++k) text += QChar(0x4E00 + int(rng.bounded(2000)));
    } else {
      text = QStringLiteral("行%1").arg(i);
    }
    rs->AppendRecord({i, text});
  }
  return VarFromRecordset(rs);
}

