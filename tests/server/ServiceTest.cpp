// The remote service's own rules: what it does with peers that break the
// protocol or its limits, its connection limit, and its description.
#include "core/VelZlib.h"
#include "platform/ado/VelRecordset.h"
#include "VelWireTestKit.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <gtest/gtest.h>

namespace {

struct TRawResult {
  QByteArray received;
  bool closed = false;
  qint64 elapsedMs = 0;
};

// Connects, sends the bytes, and reads until the server closes the
// connection or waitMs pass.
TRawResult Converse(quint16 port, const QByteArray& send, int waitMs = 3000) {
  TRawResult r;
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!s.waitForConnected(3000)) return r;
  QElapsedTimer t;
  t.start();
  if (!send.isEmpty()) {
    s.write(send);
    s.waitForBytesWritten(3000);
  }
  while (t.elapsed() < waitMs) {
    if (!s.waitForReadyRead(int(qMax<qint64>(1, waitMs - t.elapsed())))) {
      if (s.state() != QAbstractSocket::ConnectedState || s.error() == QAbstractSocket::RemoteHostClosedError) {
        r.closed = true;
        break;
      }
    }
    r.received += s.readAll();
  }
  r.elapsedMs = t.elapsed();
  return r;
}

// Opens a connection that sends nothing and waits until the service serves it.
std::unique_ptr<QTcpSocket> OpenIdleConnection(const TServiceHarness& h) {
  auto s = std::make_unique<QTcpSocket>();
  s->connectToHost(QStringLiteral("127.0.0.1"), h.Port());
  if (!s->waitForConnected(3000)) return nullptr;
  QElapsedTimer t;
  t.start();
  while (h.Service.ConnectionCount() < 1 && t.elapsed() < 3000) QThread::msleep(5);
  return s;
}

}  // namespace

TEST(RemoteService, BrokenRequestsCloseTheConnectionWithALogLine) {
  TServiceHarness h([](TVelWireSettings& s) {
    s.ServerIdleTimeoutMs = 300;
    s.ServerRequestTimeoutMs = 300;
    s.MaxStreamBytes = 1000;
    s.MaxInflatedBytes = 100000;
  });
  const QByteArray request = "FUNCTION\r\nTcio_sys_data\r\nquery\r\n";
  const QByteArray bomb = VelDeflate(QByteArray(200000, 'a'));
  ASSERT_LT(bomb.size(), 1000);
  struct Case {
    const char* name;
    QByteArray send;
    QByteArray answer;  // what the server sends before closing
    QString log;
  } cases[] = {
      {"wrong first line", "HELLO\r\n", "", QStringLiteral("远程服务器进程发生错误 EVelProtocolError错误的函数调用标识")},
      {"idle", "", "", QStringLiteral("远程服务器进程发生错误 EVelReadTimeout接收数据超时。")},
      {"request never completes", request, "FUNCTION\r\n", QStringLiteral("远程服务器进程发生错误 EVelReadTimeout在接收数据流时，发生错误：接收数据超时。")},
      {"block over the size limit", request + "STREAM\r\n5000\r\n", "FUNCTION\r\n",
       QStringLiteral("远程服务器进程发生错误 EVelProtocolError在接收数据流时，发生错误：文件流长度 5000 超过允许的最大值 1000。")},
      {"inflated over the limit", request + "STREAM\r\n" + QByteArray::number(bomb.size()) + "\r\n" + bomb, "FUNCTION\r\n",
       QStringLiteral("远程服务器进程发生错误 EVelStreamError数据解压失败：解压后的数据超过允许的大小。")},
      {"invalid zlib", request + "STREAM\r\n3\r\nxyz", "FUNCTION\r\n",
       QStringLiteral("远程服务器进程发生错误 EVelStreamError数据解压失败：压缩数据无效。")},
      {"over-long line", "FUNCTION\r\n" + QByteArray(20000, 'n'), "FUNCTION\r\n",
       QStringLiteral("远程服务器进程发生错误 EVelProtocolError接收的命令行超过 16384 字节。")},
  };
  for (const Case& k : cases) {
    const TRawResult r = Converse(h.Port(), k.send);
    EXPECT_TRUE(r.closed) << k.name;
    EXPECT_EQ(r.received, k.answer) << k.name;
    EXPECT_TRUE(h.WaitForLog(k.log)) << k.name << ": " << h.Log().join(QLatin1Char('|')).toStdString();
  }
  EXPECT_EQ(h.Fake.CallCount(), 0);
  EXPECT_EQ(h.Service.ConnectionCount(), 0);
}

TEST(RemoteService, ClientClosingAfterItsCallLeavesNoLogLine) {
  TServiceHarness h;
  const TRawResult r = Converse(h.Port(), "FUNCTION\r\nTcio_sys_format\r\nLoadGridFormat\r\n"
                                          "STREAM\r\n0\r\nSTREAM\r\n0\r\nSTREAM\r\n0\r\n",
                                500);
  EXPECT_EQ(r.received, QByteArray("FUNCTION\r\n0\r\nSTRINGBEGIN\r\nSTRINGEND\r\nSTREAM\r\n0\r\n1\r\n"));
  EXPECT_FALSE(r.closed);  // the connection stays open for a next call
  QThread::msleep(100);
  for (const QString& l : h.Log()) EXPECT_FALSE(l.contains(QStringLiteral("错误"))) << l.toStdString();
}

TEST(RemoteService, ConnectionsOverTheLimitAreClosed) {
  TServiceHarness h([](TVelWireSettings& s) { s.MaxConnections = 1; });
  const auto first = OpenIdleConnection(h);
  ASSERT_TRUE(first);
  const TRawResult second = Converse(h.Port(), "FUNCTION\r\n");
  EXPECT_TRUE(second.closed);
  EXPECT_TRUE(second.received.isEmpty());
  EXPECT_TRUE(h.WaitForLog(QStringLiteral("远程连接数已达上限 1")));
}

TEST(RemoteService, StopClosesOpenConnections) {
  TServiceHarness h;
  const auto idle = OpenIdleConnection(h);
  ASSERT_TRUE(idle);
  EXPECT_EQ(h.Service.ConnectionCount(), 1);
  QElapsedTimer t;
  t.start();
  h.Service.Stop();
  EXPECT_LT(t.elapsed(), 3000);
  EXPECT_FALSE(h.Service.Enabled());
  EXPECT_FALSE(idle->waitForReadyRead(1000));
  EXPECT_EQ(idle->state() == QAbstractSocket::ConnectedState ? idle->error() : QAbstractSocket::RemoteHostClosedError,
            QAbstractSocket::RemoteHostClosedError);
}

TEST(RemoteService, PortAndDescription) {
  TVelRemoteService service;
  EXPECT_EQ(service.Port(), 8801);
  EXPECT_EQ(service.ServiceName(), QStringLiteral("远程连接"));
  EXPECT_EQ(service.Description(), QStringLiteral("远程端口:8801[关闭]"));
  service.SetPort(0);
  ASSERT_TRUE(service.Start());
  EXPECT_EQ(service.Description(), QStringLiteral("远程端口:0[开启]"));
  EXPECT_GT(service.ListeningPort(), 0);
  service.Stop();
  EXPECT_EQ(service.Description(), QStringLiteral("远程端口:0[关闭]"));
}

TEST(RemoteService, APortInUseFailsToStartWithTheReason) {
  TServiceHarness h;
  TVelRemoteService second;
  second.SetPort(h.Port());
  try {
    second.Start();
    ADD_FAILURE() << "started on a taken port";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("端口 %1 已被其他程序占用").arg(h.Port()));
  }
  EXPECT_FALSE(second.Enabled());
}
