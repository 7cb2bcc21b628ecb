// The remote service's own rules: what it does with peers that break the
// protocol or its limits, its connection limit, and its description.
#include "core/VelZlib.h"
#include "platform/ado/VelRecordset.h"
#include "VelWireTestKit.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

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

// A grid-format call without values, and the fake server's answer to it.
const QByteArray kFormatCall =
    "FUNCTION\r\nTcio_sys_format\r\nLoadGridFormat\r\nSTREAM\r\n0\r\nSTREAM\r\n0\r\nSTREAM\r\n0\r\n";
const QByteArray kFormatAnswer = "FUNCTION\r\n0\r\nSTRINGBEGIN\r\nSTRINGEND\r\nSTREAM\r\n0\r\n1\r\n";

// A recordset as the wire's STREAM block.
QByteArray StreamBlock(const QVariant& rs) {
  const QByteArray bytes = VelDeflateBlock(VarToRecordset(rs)->SaveToBytes());
  return "STREAM\r\n" + QByteArray::number(bytes.size()) + "\r\n" + bytes;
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
    s.ServerFirstLineTimeoutMs = 300;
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
      {"idle", "", "", QStringLiteral("远程连接 127.0.0.1 在 0.3 秒内没有发出请求，已关闭。")},
      {"first line dripping", "FUNC", "", QStringLiteral("远程服务器进程发生错误 EVelReadTimeout")},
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

TEST(RemoteService, ConnectionsOverTheLimitWaitInTheListenQueue) {
  TServiceHarness h([](TVelWireSettings& s) { s.MaxConnections = 1; });
  auto first = OpenIdleConnection(h);
  ASSERT_TRUE(first);
  QTcpSocket second;
  second.connectToHost(QStringLiteral("127.0.0.1"), h.Port());
  ASSERT_TRUE(second.waitForConnected(3000));
  second.write(kFormatCall);
  second.waitForBytesWritten(1000);
  // Not taken while the first is open, and not closed either.
  EXPECT_FALSE(second.waitForReadyRead(300));
  EXPECT_EQ(second.state(), QAbstractSocket::ConnectedState);
  EXPECT_TRUE(h.WaitForLog(QStringLiteral("远程连接数已达上限 1，新的连接在队列中等待。")));
  first.reset();
  QByteArray answer;
  while (answer.size() < kFormatAnswer.size() && second.waitForReadyRead(3000)) answer += second.readAll();
  EXPECT_EQ(answer, kFormatAnswer);
}

// Two workers, so one peer address may hold only one of them: a connection
// that holds a worker while it waits would keep every further call of the
// peer waiting.
TEST(RemoteService, IdleConnectionsHoldNoWorker) {
  TServiceHarness h([](TVelWireSettings& s) { s.ServerWorkers = 2; });
  std::vector<std::unique_ptr<QTcpSocket>> idle;
  for (int i = 0; i < 200; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QStringLiteral("127.0.0.1"), h.Port());
    ASSERT_TRUE(s->waitForConnected(3000));
    idle.push_back(std::move(s));
  }
  // A live connection waiting for its next call holds none either, also
  // when its first call came with the connection (served by the worker
  // that took it) and the next one later than the worker lingers for.
  QTcpSocket live;
  live.connectToHost(QStringLiteral("127.0.0.1"), h.Port());
  live.write(kFormatCall);
  ASSERT_TRUE(live.waitForConnected(3000));
  const auto answerOf = [](QTcpSocket& s) {
    QByteArray answer;
    while (answer.size() < kFormatAnswer.size() && s.waitForReadyRead(5000)) answer += s.readAll();
    return answer;
  };
  for (int round = 0; round < 3; ++round) {
    if (round > 0) {
      QThread::msleep(30);
      live.write(kFormatCall);
    }
    EXPECT_EQ(answerOf(live), kFormatAnswer) << round;
  }
  // A new connection of the same peer beside them all.
  QThread::msleep(30);
  QTcpSocket fresh;
  fresh.connectToHost(QStringLiteral("127.0.0.1"), h.Port());
  fresh.write(kFormatCall);
  ASSERT_TRUE(fresh.waitForConnected(3000));
  EXPECT_EQ(answerOf(fresh), kFormatAnswer);
  EXPECT_LE(h.Service.WorkerCount(), 2);
  EXPECT_GE(h.Service.ConnectionCount(), 201);
}

TEST(RemoteService, OnePeerHoldsOnlyItsShareOfTheWorkers) {
  // Four workers, half of them for one peer address; the calls of the
  // first peer take two seconds each.
  TServiceHarness h([](TVelWireSettings& s) {
    s.ServerWorkers = 4;
    s.PeerWorkerPercent = 50;
  });
  h.Fake.Answer(QStringLiteral("sys_user"), QStringLiteral("GetBoss"), [](const TVelFakeCall&) {
    QThread::msleep(1500);
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  const QByteArray slow = "FUNCTION\r\nTcio_sys_user\r\nGetBoss\r\nSTREAM\r\n0\r\nSTREAM\r\n0\r\nSTREAM\r\n0\r\n";
  std::vector<std::unique_ptr<QTcpSocket>> busy;
  for (int i = 0; i < 2; ++i) {
    auto s = std::make_unique<QTcpSocket>();
    s->connectToHost(QStringLiteral("127.0.0.1"), h.Port());
    ASSERT_TRUE(s->waitForConnected(3000));
    s->write(slow);
    s->waitForBytesWritten(1000);
    busy.push_back(std::move(s));
  }
  QThread::msleep(200);
  // The same peer waits for one of its workers …
  QTcpSocket same;
  same.connectToHost(QStringLiteral("127.0.0.1"), h.Port());
  ASSERT_TRUE(same.waitForConnected(3000));
  same.write(kFormatCall);
  same.waitForBytesWritten(1000);
  // … while another peer address is served at once.
  QTcpSocket other;
  other.bind(QHostAddress(QStringLiteral("127.0.0.2")));
  other.connectToHost(QStringLiteral("127.0.0.1"), h.Port());
  ASSERT_TRUE(other.waitForConnected(3000));
  QElapsedTimer t;
  t.start();
  other.write(kFormatCall);
  QByteArray answer;
  while (answer.size() < kFormatAnswer.size() && other.waitForReadyRead(3000)) answer += other.readAll();
  EXPECT_EQ(answer, kFormatAnswer);
  EXPECT_LT(t.elapsed(), 1000);
  EXPECT_EQ(same.bytesAvailable(), 0);
  answer.clear();
  while (answer.size() < kFormatAnswer.size() && same.waitForReadyRead(5000)) answer += same.readAll();
  EXPECT_EQ(answer, kFormatAnswer);
  EXPECT_GE(t.elapsed(), 800);
}

TEST(RemoteService, InflatedBlocksShareOneBudgetAndWaitForIt) {
  const QVariant rows = MakeRecordset(3000, true);
  const QByteArray block = StreamBlock(rows);
  const qint64 inflated = VarToRecordset(rows)->SaveToBytes().size();
  // Room for one such block at a time.
  TServiceHarness h([inflated](TVelWireSettings& s) { s.InflateBudgetBytes = inflated + inflated / 2; });
  h.Fake.Answer(QStringLiteral("sys_user"), QStringLiteral("GetBoss"), [](const TVelFakeCall&) {
    QThread::msleep(700);
    TVelCallResult r;
    r.result = 1;
    return r;
  });
  const QByteArray call = "FUNCTION\r\nTcio_sys_user\r\nGetBoss\r\nSTREAM\r\n0\r\n" + block + "STREAM\r\n0\r\n";
  const QByteArray expected = "FUNCTION\r\n0\r\nSTRINGBEGIN\r\nSTRINGEND\r\nSTREAM\r\n0\r\n1\r\n";
  QElapsedTimer t;
  t.start();
  TRawResult first, second;
  std::thread a([&] { first = Converse(h.Port(), call, 4000); });
  QThread::msleep(200);
  EXPECT_GE(h.Service.InflatedBytesInUse(), inflated);
  second = Converse(h.Port(), call, 4000);
  a.join();
  EXPECT_EQ(first.received, expected);
  EXPECT_EQ(second.received, expected);
  // The second waited for the first to give its bytes back.
  EXPECT_GE(t.elapsed(), 1300);
  EXPECT_EQ(h.Service.InflatedBytesInUse(), 0);
  for (const QString& l : h.Log()) EXPECT_FALSE(l.contains(QStringLiteral("错误"))) << l.toStdString();
}

TEST(RemoteService, CallsBeforeALogOnTakeOnlySmallBlocks) {
  TServiceHarness h([](TVelWireSettings& s) { s.MaxPublicBlockBytes = 100000; });
  const QByteArray big = StreamBlock(MakeRecordset(20000));  // inflates to far more than 100000 bytes
  ASSERT_LT(big.size(), 400000);
  const QByteArray empty = "STREAM\r\n0\r\n";
  struct Case {
    const char* name;
    QByteArray call;
    bool served;
  } cases[] = {
      {"log-on record", "FUNCTION\r\nTcio_sys_system\r\nlogin\r\n" + empty + big + empty, false},
      {"system check session", "FUNCTION\r\nTCIO_SYS_SYSTEM\r\nCheckSystem\r\n" + empty + empty + big, false},
      {"suite list record", "FUNCTION\r\nsys_system\r\nGetAccLst\r\n" + empty + big + empty, false},
      {"any global block", "FUNCTION\r\nTcio_sys_format\r\nLoadGridFormat\r\n" + big + empty + empty, false},
      {"a logged-on call's record", "FUNCTION\r\nTcio_sys_format\r\nLoadGridFormat\r\n" + empty + big + empty, true},
  };
  for (const Case& k : cases) {
    const TRawResult r = Converse(h.Port(), k.call, k.served ? 2000 : 3000);
    EXPECT_EQ(r.closed, !k.served) << k.name;
    EXPECT_EQ(r.received.endsWith("\r\n1\r\n"), k.served) << k.name;
  }
  EXPECT_TRUE(h.WaitForLog(QStringLiteral("数据解压失败：解压后的数据超过允许的大小。")));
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
