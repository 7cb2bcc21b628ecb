// The FUNCTION exchange over real TCP on 127.0.0.1: the requester against
// the remote service (with a fake business server) and against a scripted
// peer that breaks the protocol in each way the client must survive.
#include "core/VelMethodRequest.h"
#include "core/VelParameters.h"
#include "core/VelZlib.h"
#include "core/cio_sys_sequenceno.h"
#include "core/cio_sys_system.h"
#include "platform/ado/VelRecordset.h"
#include "VelTestDialogs.h"
#include "VelWireTestKit.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <condition_variable>
#include <future>
#include <gtest/gtest.h>

namespace {

// The numbers start at -1, a value the tests never expect, so a result that was not filled in
// stands out.
struct TCall {
  int result = -1;
  int rstno = -1;
  QString rststr;
  QVariant rstrs;
};

TCall Call(TVelMethodRequester& r, const QString& method, const QVariant& g = QVariant(),
           const QVariant& rec = QVariant(), const QVariant& s = QVariant()) {
  TCall c;
  // Invoke gets outputs that already hold something. A failing call must overwrite them, or the
  // checks for an empty rstrs and an exact message would find "stale".
  c.rststr = QStringLiteral("stale");
  c.rstrs = QStringLiteral("stale");
  c.result = r.Invoke(method, g, rec, s, c.rstno, c.rststr, c.rstrs);
  return c;
}

// Rows of a recordset as "id|text" lines.
QStringList Rows(const QVariant& v) {
  QStringList out;
  const TVelRecordsetPtr rs = VarToRecordset(v);
  // Anything that is not a recordset gives an empty list, the same as a recordset without rows;
  // tests that care about the difference also compare isValid().
  if (!rs) return out;
  for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(0) + QLatin1Char('|') + rs->AsString(1);
  return out;
}

}  // namespace

TEST(Exchange, RecordsetsOfEverySizeTravelBothWays) {
  TServiceHarness h;
  // The fake answers with a copy of what came in the session slot.
  h.Fake.SetDefault([](const TVelFakeCall& c) {
    const TVelRecordsetPtr rs = VarToRecordset(c.Session);
    // The fields are rstno, rststr, rstrs and result in that order: the client below must see 5,
    // "done", the rows and 1. The clone keeps the answer apart from the recordset of the recorded
    // call.
    return TVelCallResult{5, QStringLiteral("done"), rs ? VarFromRecordset(rs->Clone()) : QVariant(), 1};
  });
  const QVariant big = MakeRecordset(2000, true);
  // Checks the test data itself: should the rows ever compress to 32768 bytes or less, the test
  // stops here instead of passing with a body that is no longer large.
  ASSERT_GT(VelDeflate(VarToRecordset(big)->SaveToBytes()).size(), 32768);
  const QVariant inputs[] = {QVariant(), MakeRecordset(3), big};
  TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_data"), QStringLiteral("127.0.0.1"), h.Port());
  for (const QVariant& in : inputs) {
    // The large recordset goes along as the global value in all three rounds, so an empty or small
    // block also has to be found correctly behind a large one.
    const TCall c = Call(r, QStringLiteral("query"), big, in, in);
    EXPECT_EQ(c.result, 1);
    EXPECT_EQ(c.rstno, 5);
    // The text comes back with a line end added, because it travels as lines; the expected
    // messages in the other tests carry the same "\r\n".
    EXPECT_EQ(c.rststr, QStringLiteral("done\r\n"));
    EXPECT_EQ(Rows(c.rstrs), Rows(in));
    EXPECT_EQ(c.rstrs.isValid(), in.isValid());
    const TVelFakeCall got = h.Fake.LastCall();
    // The class name loses its "Tcio_" on the way to the business server.
    EXPECT_EQ(got.Object, QStringLiteral("sys_data"));
    EXPECT_EQ(got.Method, QStringLiteral("query"));
    EXPECT_EQ(Rows(got.Global), Rows(big));
    EXPECT_EQ(Rows(got.Record), Rows(in));
  }
}

TEST(Exchange, MessageLinesThatLookLikeTheEndMarkerArriveIntact) {
  TServiceHarness h;
  // A bare STRINGEND line would end the string block early, and a line already starting with a
  // backslash must not lose it when the escaping is undone. The empty line before the last one has
  // to survive as well.
  const QString text = QStringLiteral("第一行\r\nSTRINGEND\r\n\\STRINGEND\r\n\r\n最后");
  h.Fake.SetDefault([text](const TVelFakeCall&) { return TVelCallResult{0, text, QVariant(), 0}; });
  TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_system"), QStringLiteral("127.0.0.1"), h.Port());
  const TCall c = Call(r, QStringLiteral("Login"));
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.rststr, text + QStringLiteral("\r\n"));
}

// A class of the registry that is no proxy: a request naming it must not
// make one.
int gNotAProxyMade = 0;
class TNotAProxy {
  // Puts the class into the registry's scheme with a constructor taking a QString, so the name can
  // be found and only the check of its kind stands between the request and an instance.
  VEL_ROOT_CLASS(TNotAProxy, const QString&)
  explicit TNotAProxy(const QString&) { ++gNotAProxyMade; }
  virtual ~TNotAProxy() = default;
};

TEST(Exchange, ServerSideFailuresAnswerResultZeroWithTheMessage) {
  TServiceHarness h;
  VelClassRegistry().RegisterClass<TNotAProxy>();
  // Four ways to fail before the business server is asked: an unknown class, an unknown method of
  // a known class, a registered class that is no proxy, and the abstract base. The third is sent
  // in small letters and answered with the registered spelling, so the lookup ignores capitals.
  struct Case {
    QString object;
    QString method;
    QString expected;
  } cases[] = {
      {QStringLiteral("Tcio_sys_nothing"), QStringLiteral("Query"), QStringLiteral("Class Tcio_sys_nothing not found\r\n")},
      {QStringLiteral("Tcio_sys_system"), QStringLiteral("Logon"), QStringLiteral("不可识别的函数名：Logon\r\n")},
      {QStringLiteral("tnotaproxy"), QStringLiteral("Query"), QStringLiteral("Class TNotAProxy is not a Tcio_base\r\n")},
      {QStringLiteral("Tcio_base"), QStringLiteral("Query"),
       QStringLiteral("Cannot create an instance of the abstract class Tcio_base\r\n")},
  };
  for (const Case& k : cases) {
    TVelTcpMethodRequester r(k.object, QStringLiteral("127.0.0.1"), h.Port());
    const TCall c = Call(r, k.method);
    EXPECT_EQ(c.result, 0);
    EXPECT_EQ(c.rstno, 0);
    EXPECT_EQ(c.rststr, k.expected);
    EXPECT_FALSE(c.rstrs.isValid());
  }
  // No request may get as far as the fake server, and the counter below shows that the kind of
  // class is checked before an object is made.
  EXPECT_EQ(h.Fake.CallCount(), 0);
  EXPECT_EQ(gNotAProxyMade, 0);

  // From here the fake throws, and the text of the exception must arrive as an ordinary message
  // with result 0. The odd capitals of class and method are accepted, and the method reaches the
  // server as "query".
  h.Fake.SetThrow(QStringLiteral("数据库连接失败"));
  TVelTcpMethodRequester r(QStringLiteral("tcio_SYS_data"), QStringLiteral("127.0.0.1"), h.Port());
  const TCall c = Call(r, QStringLiteral("QUERY"));
  EXPECT_EQ(c.result, 0);
  EXPECT_EQ(c.rststr, QStringLiteral("数据库连接失败\r\n"));
  EXPECT_EQ(h.Fake.LastCall().Method, QStringLiteral("query"));
}

TEST(Exchange, ASuccessfulCallLogsItsStepsAndTheCloseLeavesNoErrorLine) {
  TServiceHarness h;
  TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_data"), QStringLiteral("127.0.0.1"), h.Port());
  EXPECT_EQ(Call(r, QStringLiteral("query")).result, 1);
  // The client has its answer before the service has necessarily written its last log line, so the
  // log is awaited and not read at once.
  ASSERT_TRUE(h.WaitForLog(QStringLiteral("End send result")));
  // Leaves time for the service to notice that the client closed; an error line caused by that
  // would then be in the log compared below.
  QThread::msleep(100);
  EXPECT_EQ(h.Log(), (QStringList{QStringLiteral("Begin Invoke: Tcio_sys_data.query"), QStringLiteral("End Invoke"),
                                  QStringLiteral("End send result")}));
}

TEST(Exchange, EachCallOpensItsOwnConnection) {
  TServiceHarness h;
  Tcio_sys_system proxy(h.Location());
  EXPECT_TRUE(proxy.RemoteMode());
  for (int i = 0; i < 3; ++i) {
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    EXPECT_EQ(proxy.GetPeriods(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 1);
  }
  // Three calls through one proxy make three accepted connections, so nothing is kept open between
  // calls.
  EXPECT_EQ(h.Service.AcceptedCount(), 3);
  EXPECT_EQ(h.Fake.CallCount(), 3);
}

TEST(Exchange, TcpProxyFailureShowsTheWarningOnceAndNextSequenceNoWorks) {
  TServiceHarness h;
  TVelDialogRecorder boxes;
  h.Fake.Answer(QStringLiteral("sys_system"), QStringLiteral("Login"), TVelCallResult{0, QStringLiteral("密码错误"), QVariant(), 0});
  Tcio_sys_system proxy(h.Location());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // The method is given in small letters and still finds the answer set for "Login".
  EXPECT_EQ(proxy.InvokeMethodByName(QStringLiteral("login"), QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0);
  // Exactly one box: the proxy shows the message itself, and a caller that showed it again would
  // double it.
  EXPECT_EQ(boxes.Texts(), QStringList{QStringLiteral("密码错误\r\n")});

  h.Fake.Answer(QStringLiteral("sys_sequenceno"), QStringLiteral("GetVocno"), [](const TVelFakeCall&) {
    TVelParameters p;
    // The new number travels inside a parameter string in rstrs, under the name Seqno, and
    // GetNextSequenceNo takes it out again.
    p.SetValue(QStringLiteral("Seqno"), QStringLiteral("PO0001"));
    return TVelCallResult{1, QString(), p.Str(), 1};
  });
  TVelParameters global;
  // GetNextSequenceNo is given no proxy; the server it calls comes from this value in the global
  // parameters.
  global.SetValue(QStringLiteral("帐套信息.帐套位置"), h.Location());
  QString seqno;
  EXPECT_TRUE(GetNextSequenceNo(global.Str(), QVariant(), seqno, rstno, rststr, rstrs));
  EXPECT_EQ(seqno, QStringLiteral("PO0001"));
  EXPECT_EQ(h.Fake.LastCall().Object, QStringLiteral("sys_sequenceno"));
}

TEST(Exchange, TwoClientsAreServedAtTheSameTime) {
  TServiceHarness h;
  std::mutex m;
  std::condition_variable cv;
  int arrived = 0;
  // Each call waits until the other one is inside the business server too.
  h.Fake.SetDefault([&](const TVelFakeCall&) {
    std::unique_lock<std::mutex> lock(m);
    ++arrived;
    cv.notify_all();
    // Waiting releases the lock, so the second call can get in and count itself. A service that
    // handled one client at a time would leave arrived at 1; the wait would end after 5 seconds
    // and the result be 0.
    const bool both = cv.wait_for(lock, std::chrono::seconds(5), [&] { return arrived >= 2; });
    return TVelCallResult{0, QString(), QVariant(), both ? 1 : 0};
  });
  int results[2] = {-1, -1};
  std::thread a([&] {
    TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_data"), QStringLiteral("127.0.0.1"), h.Port());
    results[0] = Call(r, QStringLiteral("query")).result;
  });
  TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_data"), QStringLiteral("127.0.0.1"), h.Port());
  results[1] = Call(r, QStringLiteral("query")).result;
  // results[0] is written by the thread, so it may be read only after the join.
  a.join();
  EXPECT_EQ(results[0], 1);
  EXPECT_EQ(results[1], 1);
}

TEST(Exchange, ClientFailureTable) {
  // Short times keep the silent peers from holding up the test, and limits of 1 MiB let small test
  // data exceed them.
  TWireSettingsScope settings([](TVelWireSettings& s) {
    s.AnswerTimeoutMs = 800;
    s.ReadTimeoutMs = 1500;
    s.MaxStreamBytes = 1024 * 1024;
    s.MaxInflatedBytes = 1024 * 1024;
  });
  // A correct beginning with number 5 and an empty text, so that the cases built on it fail in the
  // stream block and nowhere earlier.
  const QByteArray head = "FUNCTION\r\n5\r\nSTRINGBEGIN\r\nSTRINGEND\r\n";
  // 4 MiB of zeros shrink to far less than the 1 MiB stream limit. The block is therefore accepted
  // by length, and only the limit on the inflated size can stop it.
  const QByteArray bomb = VelDeflate(QByteArray(4 * 1024 * 1024, '\0'));
  struct Case {
    const char* name;
    QByteArray answer;
    // Tells whether the peer hangs up after its bytes or stays silent. The last two cases send the
    // same "FUNCTION" line and differ only in this: one ends in a timeout, the other in a closed
    // connection.
    bool close;
    QString expected;
  } cases[] = {
      {"no answer", "", false, VelBadAnswerText},
      {"wrong answer", "HELLO\r\n", false, VelBadAnswerText},
      {"answer in small letters", "function\r\n", false, VelBadAnswerText},
      {"bad stream marker", head + "BOGUS\r\n", false, QStringLiteral("在接收数据流时，发生错误：错误的文件流标志")},
      {"bad string marker", "FUNCTION\r\n5\r\nSTRINGX\r\n", false, QStringLiteral("错误的字符串开始标记")},
      {"over-long line", "FUNCTION\r\n" + QByteArray(20000, 'x'), false, QStringLiteral("接收的命令行超过 16384 字节。")},
      {"truncated body", head + "STREAM\r\n100\r\nabc", true, QStringLiteral("在接收数据流时，发生错误：连接已被对方关闭。")},
      {"invalid zlib", head + "STREAM\r\n5\r\nabcde1\r\n", false, QStringLiteral("数据解压失败：压缩数据无效。")},
      {"block over the size limit", head + "STREAM\r\n999999999999\r\n", false,
       QStringLiteral("在接收数据流时，发生错误：文件流长度 999999999999 超过允许的最大值 1048576。")},
      {"inflated size over the limit", head + "STREAM\r\n" + QByteArray::number(bomb.size()) + "\r\n" + bomb, false,
       QStringLiteral("数据解压失败：解压后的数据超过允许的大小。")},
      {"result number not a number", "FUNCTION\r\nabc\r\n", false, QStringLiteral("“abc”不是有效的整数值。")},
      {"silence after the answer", "FUNCTION\r\n", false, QStringLiteral("接收数据超时。")},
      {"close after the answer", "FUNCTION\r\n", true, QStringLiteral("连接已被对方关闭。")},
  };
  for (const Case& k : cases) {
    TScriptedPeer peer(k.answer, k.close);
    TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_data"), QStringLiteral("127.0.0.1"), peer.Port());
    const TCall c = Call(r, QStringLiteral("query"), MakeRecordset(2));
    EXPECT_EQ(c.result, 0) << k.name;
    // Several cases have already delivered the number 5 when they fail; it must not show through,
    // so a failure gives 0 here too.
    EXPECT_EQ(c.rstno, 0) << k.name;
    EXPECT_EQ(c.rststr, k.expected) << k.name;
    EXPECT_FALSE(c.rstrs.isValid()) << k.name;
  }
}

TEST(Exchange, RefusedConnectionFailsAndTheRequesterWorksAgainAfterwards) {
  TServiceHarness h;
  const quint16 port = h.Port();
  // One requester is used for all three calls, so the last one shows that a refused call leaves
  // nothing behind in it.
  TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_system"), QStringLiteral("127.0.0.1"), port);
  EXPECT_EQ(Call(r, QStringLiteral("CheckSystem")).result, 1);

  h.Service.Stop();
  const TCall refused = Call(r, QStringLiteral("CheckSystem"));
  EXPECT_EQ(refused.result, 0);
  EXPECT_EQ(refused.rstno, 0);
  EXPECT_FALSE(refused.rststr.isEmpty());
  EXPECT_NE(refused.rststr, VelNoAnswerText);  // a refusal is not the socket-layer kind

  // The service has to come back on the port noted before the stop, since the requester keeps the
  // address it was made with.
  h.Service.SetPort(port);
  ASSERT_TRUE(h.Service.Start());
  EXPECT_EQ(Call(r, QStringLiteral("CheckSystem")).result, 1);
}

TEST(Exchange, UnknownOrEmptyHostFailsWithResultZero) {
  TWireSettingsScope settings([](TVelWireSettings& s) { s.ConnectTimeoutMs = 2000; });
  TVelDialogRecorder boxes;
  // The first host cannot be resolved; the second has an empty host and a port that is no number.
  for (const QString& location : {QStringLiteral("no-such-host.invalid:9009"), QStringLiteral(":abc")}) {
    Tcio_sys_system proxy(location);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    EXPECT_EQ(proxy.Login(QVariant(), QVariant(), QVariant(), rstno, rststr, rstrs), 0) << location.toStdString();
    EXPECT_FALSE(rststr.isEmpty()) << location.toStdString();
  }
  // One box for each of the two locations.
  EXPECT_EQ(boxes.Messages().size(), 2u);
}

namespace {

// A peer that keeps the protocol strictly: after the client's greeting it
// notes whether more of the request is already there (waiting up to
// WaitMs for it), answers "FUNCTION", reads the rest of the request block by
// block and answers result 1.
class TGreetingPeer {
public:
  explicit TGreetingPeer(int WaitMs) {
    std::promise<quint16> listening;
    // The future is taken before the promise is moved into the thread; afterwards listening no
    // longer holds anything to ask.
    std::future<quint16> port = listening.get_future();
    FThread = std::thread([this, WaitMs, p = std::move(listening)]() mutable {
      QTcpServer server;
      // Port 0 lets the system choose a free one, which is known only after listen and is handed
      // to the constructor through the promise.
      server.listen(QHostAddress::LocalHost, 0);
      p.set_value(server.serverPort());
      if (!server.waitForNewConnection(5000)) return;
      std::unique_ptr<QTcpSocket> s(server.nextPendingConnection());
      QByteArray in;
      // Appends whatever has arrived to in. False means that nothing came in time or the
      // connection ended, which also ends the loops built on it.
      const auto fill = [&](int ms) {
        if (!s->waitForReadyRead(ms)) return false;
        in += s->readAll();
        return true;
      };
      while (!in.contains("\r\n") && fill(5000)) {
      }
      const qsizetype greeting = in.indexOf("\r\n") + 2;
      // Waits only when nothing followed the greeting in the same read. A small request normally
      // arrives in one piece and costs no waiting; a large one must let the whole WaitMs pass in
      // silence.
      if (in.size() == greeting) fill(WaitMs);
      RestBeforeAnswer = in.size() > greeting;
      s->write("FUNCTION\r\n");
      s->flush();
      qsizetype pos = greeting;
      // Gives the next line without its end and moves pos behind it. If the line never completes,
      // the text is empty and pos goes to the end of what was received.
      const auto line = [&]() {
        while (in.indexOf("\r\n", pos) < 0 && fill(5000)) {
        }
        const qsizetype end = in.indexOf("\r\n", pos);
        const QByteArray text = end < 0 ? QByteArray() : in.mid(pos, end - pos);
        pos = end < 0 ? in.size() : end + 2;
        return text;
      };
      line();
      line();
      // After two single lines come three blocks, each made of a marker line, a line with the
      // length and that many bytes. An empty block has length 0 and moves pos no further.
      for (int block = 0; block < 3; ++block) {
        line();
        const qsizetype size = line().toLongLong();
        while (in.size() < pos + size && fill(5000)) {
        }
        pos += size;
      }
      // pos lies beyond the received bytes when a block announced more than came, and the request
      // then counts as incomplete.
      RequestComplete = pos <= in.size();
      // The rest of a good answer after "FUNCTION": number 7, an empty text, a stream of length 0
      // and result 1, the values the test expects from Call.
      s->write("7\r\nSTRINGBEGIN\r\nSTRINGEND\r\nSTREAM\r\n0\r\n1\r\n");
      s->flush();
      // The thread has no event loop, so the bytes leave only while the socket is being waited on.
      while (s->bytesToWrite() > 0 && s->waitForBytesWritten(5000)) {
      }
      while (s->state() == QAbstractSocket::ConnectedState && s->waitForReadyRead(5000)) s->readAll();
    });
    // Blocks until the thread is listening, so Port() is valid as soon as the constructor returns.
    FPort = port.get();
  }
  // The thread uses this object, so it must have ended before the members go. The check is needed
  // because a test may already have called Join.
  ~TGreetingPeer() {
    if (FThread.joinable()) FThread.join();
  }
  quint16 Port() const { return FPort; }
  void Join() { FThread.join(); }

  // Both flags are written by the thread without a lock and are meant to be read after Join.
  bool RestBeforeAnswer = false;
  bool RequestComplete = false;

private:
  std::thread FThread;
  quint16 FPort = 0;
};

}  // namespace

// A small request travels with its greeting in one write (one round trip);
// a large one waits for the greeting's answer, so it is never pushed into a
// server that has not taken the connection yet.
TEST(Exchange, SmallRequestsTravelWithTheGreetingLargeOnesWaitForItsAnswer) {
  struct Case {
    const char* name;
    QVariant record;
    // For the small request this is only an upper limit, since the wait ends when data arrives.
    // For the large one it is time really spent, hence the shorter 300.
    int waitMs;
    bool restBeforeAnswer;
  } cases[] = {
      {"small", MakeRecordset(3), 3000, true},
      {"large", MakeRecordset(4000, true), 300, false},
  };
  for (const Case& k : cases) {
    TGreetingPeer peer(k.waitMs);
    TVelTcpMethodRequester r(QStringLiteral("Tcio_sys_data"), QStringLiteral("127.0.0.1"), peer.Port());
    const TCall c = Call(r, QStringLiteral("query"), QVariant(), k.record);
    // Comes after Call has returned, so the client's side is finished and the peer can run to its
    // end before its flags are compared.
    peer.Join();
    EXPECT_EQ(c.result, 1) << k.name << " " << c.rststr.toStdString();
    EXPECT_EQ(c.rstno, 7) << k.name;
    EXPECT_EQ(peer.RestBeforeAnswer, k.restBeforeAnswer) << k.name;
    EXPECT_TRUE(peer.RequestComplete) << k.name;
  }
}
