// The staged velmor-server run headless on a copy of the program folder:
// a client logs on and calls through it over real TCP, SIGHUP takes a new
// port, SIGTERM stops it cleanly with calls in flight, and a taken port
// ends the run with the reason on stderr.
#include "ServerCalls.h"
#include "VelTestFolders.h"
#include "ServerFolder.h"
#include "VelTestDb.h"
#include "core/VelChatFrames.h"
#include "core/VelParameters.h"
#include "core/VelZlib.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelRecordset.h"
#include "suites/VelStartup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <signal.h>
#include <sys/socket.h>
#include <thread>
#include <vector>

namespace {

// A value as the wire's STREAM block.
QByteArray StreamBlock(const QVariant& v) {
  const QByteArray bytes = VelDeflateBlock(VarToRecordset(v)->SaveToBytes());
  return "STREAM\r\n" + QByteArray::number(bytes.size()) + "\r\n" + bytes;
}

// Connects, sends, and reads until the peer closes or waitMs pass.
QByteArray RawExchange(quint16 port, const QByteArray& send, int waitMs, bool halfClose = false) {
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), port);
  if (!s.waitForConnected(10000)) return QByteArray();
  s.write(send);
  s.waitForBytesWritten(3000);
  if (halfClose) ::shutdown(int(s.socketDescriptor()), SHUT_WR);
  QByteArray got;
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < waitMs && s.state() == QAbstractSocket::ConnectedState) {
    if (s.waitForReadyRead(int(std::max<qint64>(1, waitMs - t.elapsed())))) got += s.readAll();
  }
  return got + s.readAll();
}

// The result code of a whole raw answer ("FUNCTION", rstno, the message
// block, the recordset block, the result); -1 when it is not one.
int AnswerResult(const QByteArray& answer) {
  qsizetype at = 0;
  auto line = [&]() -> QByteArray {
    const qsizetype end = answer.indexOf("\r\n", at);
    if (end < 0) return QByteArray("\x01");
    const QByteArray l = answer.mid(at, end - at);
    at = end + 2;
    return l;
  };
  if (line() != "FUNCTION") return -1;
  line();
  if (line() != "STRINGBEGIN") return -1;
  while (at < answer.size() && line() != "STRINGEND") {
  }
  if (line() != "STREAM") return -1;
  at += line().toLongLong();
  bool ok = false;
  const int result = line().toInt(&ok);
  return ok && at == answer.size() ? result : -1;
}

// The program's resident memory (kB), threads and open descriptors.
struct TProcessUse {
  qint64 RssKb = 0;
  int Threads = 0;
  int Descriptors = 0;
};
TProcessUse ProcessUse(qint64 pid) {
  TProcessUse u;
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (status.open(QIODevice::ReadOnly)) {
    for (const QByteArray& line : status.readAll().split('\n')) {
      if (line.startsWith("VmRSS:")) u.RssKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
      if (line.startsWith("Threads:")) u.Threads = line.mid(8).trimmed().toInt();
    }
  }
  u.Descriptors = int(QDir(QStringLiteral("/proc/%1/fd").arg(pid)).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
  return u;
}

bool Answers(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), port);
  return s.waitForConnected(2000);
}

bool WaitUntil(const std::function<bool()>& done, int timeoutMs) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < timeoutMs) {
    if (done()) return true;
    QThread::msleep(50);
  }
  return done();
}

class ServiceProcess : public TVelDbTest {
protected:
  // The served suite: the staged demo suite on SQLite, or a suite made
  // from the same seeds on the test's PostgreSQL database.
  bool AddSuite(TServerFolder& folder) {
    if (!IsPg()) return folder.AddDemo();
    const QString src = VelTestSourceDir();
    VelSuiteBuilder::CreateSuite(Conn(), {src + QStringLiteral("/data/suite/template.json"), src + QStringLiteral("/data/suite/demo.json")},
                                 true);
    return folder.AddDatabaseSuite(QStringLiteral("试用帐套"), QStringLiteral("SqlServer"), Db().ConnectionString());
  }
  QProcessEnvironment Env() const {
    QProcessEnvironment e;
    if (IsPg()) e.insert(QStringLiteral("PGPASSWORD"), FPassword);
    return e;
  }
  void SetUp() override {
    TVelDbTest::SetUp();
    if (IsSkipped()) return;
    FPassword = Db().OpenOptions().Password;
  }
  QString FPassword;
};

}  // namespace

TEST_P(ServiceProcess, ServesCallsReloadsAndStops) {
  TServerFolder folder;
  ASSERT_TRUE(folder.IsValid()) << "the staged program folder is missing";
  ASSERT_TRUE(AddSuite(folder));
  const quint16 first = VelTestUnusedPort();
  folder.WriteConfig(QString(), first);
  TServerProcess server(folder, Env());
  server.Start({QStringLiteral("--headless")});
  ASSERT_TRUE(server.WaitReady()) << server.Stderr().toStdString();
  EXPECT_TRUE(server.Stderr().contains(QStringLiteral("远程连接  [日志] 启动成功")));

  // A client logs on as Admin and lists the users through the server.
  QString message;
  const QVariant global = LogOn(first, &message);
  ASSERT_TRUE(global.isValid()) << message.toStdString();
  const QStringList users = AllUsers(first, global);
  EXPECT_TRUE(users.contains(QStringLiteral("系统管理员")) && users.contains(QStringLiteral("演示用户"))) << users.join(QLatin1Char(',')).toStdString();

  // SIGHUP: the edited port answers, the old one no longer does.
  quint16 second = VelTestUnusedPort();
  while (second == first) second = VelTestUnusedPort();
  folder.WriteConfig(QString(), second);
  server.Signal(SIGHUP);
  EXPECT_TRUE(WaitUntil([&] { return Answers(second); }, 10000)) << server.Stderr().toStdString();
  EXPECT_TRUE(WaitUntil([&] { return !Answers(first); }, 10000));
  const QVariant again = LogOn(second, &message);
  ASSERT_TRUE(again.isValid()) << message.toStdString();

  // SIGTERM while clients keep calling: a clean end within the bound.
  std::atomic<bool> stop{false};
  std::atomic<int> calls{0};
  std::vector<std::thread> clients;
  for (int i = 0; i < 4; ++i)
    clients.emplace_back([&] {
      while (!stop) {
        if (!AllUsers(second, again).isEmpty()) ++calls;
      }
    });
  ASSERT_TRUE(WaitUntil([&] { return calls > 8; }, 20000));
  QElapsedTimer t;
  t.start();
  server.Signal(SIGTERM);
  const bool ended = server.WaitEnd(15000);
  stop = true;
  for (auto& c : clients) c.join();
  ASSERT_TRUE(ended);
  EXPECT_LT(t.elapsed(), 15000);
  EXPECT_FALSE(server.Crashed());
  EXPECT_EQ(server.ExitCode(), 0) << server.Stderr().toStdString();
  EXPECT_TRUE(server.Notify().WaitFor("STOPPING=1", 1000));
  EXPECT_TRUE(folder.ReadConfig().contains(QStringLiteral("AccountName=\"试用帐套\"")));
  // The port of the file, not one of this run's options, is kept.
  EXPECT_TRUE(folder.ReadConfig().contains(QStringLiteral("Port=\"%1\"").arg(second)));
}

TEST_P(ServiceProcess, ATakenPortEndsTheRunWithoutADisplay) {
  TServerFolder folder;
  ASSERT_TRUE(folder.IsValid()) << "the staged program folder is missing";
  ASSERT_TRUE(AddSuite(folder));
  QTcpServer taken;
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  TServerProcess server(folder, Env());
  // No --headless: without a display the program runs headless by itself.
  server.Start({QStringLiteral("--port"), QString::number(taken.serverPort())});
  QElapsedTimer t;
  t.start();
  ASSERT_TRUE(server.WaitEnd(20000));
  EXPECT_NE(server.ExitCode(), 0);
  EXPECT_TRUE(server.Stderr().contains(QStringLiteral("远程连接  [异常] 启动时发生错误：端口 %1 已被其他程序占用").arg(taken.serverPort())))
      << server.Stderr().toStdString();
  EXPECT_FALSE(server.Notify().WaitFor("READY=1", 10));
}

TEST_P(ServiceProcess, WithAWindowSignalsReloadAndStopCleanly) {
  TServerFolder folder;
  ASSERT_TRUE(folder.IsValid()) << "the staged program folder is missing";
  ASSERT_TRUE(AddSuite(folder));
  const quint16 first = VelTestUnusedPort();
  folder.WriteConfig(QString(), first);
  QProcessEnvironment env = Env();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  TServerProcess server(folder, env);
  server.Start({});
  ASSERT_TRUE(WaitUntil([&] { return Answers(first); }, 30000)) << server.Stderr().toStdString();
  EXPECT_FALSE(server.Notify().WaitFor("READY=1", 10));  // a window, not a service

  quint16 second = VelTestUnusedPort();
  while (second == first) second = VelTestUnusedPort();
  folder.WriteConfig(QString(), second);
  server.Signal(SIGHUP);
  EXPECT_TRUE(WaitUntil([&] { return Answers(second); }, 10000));
  EXPECT_TRUE(WaitUntil([&] { return !Answers(first); }, 10000));

  server.Signal(SIGTERM);
  ASSERT_TRUE(server.WaitEnd(15000));
  EXPECT_FALSE(server.Crashed());
  EXPECT_EQ(server.ExitCode(), 0) << server.Stderr().toStdString();
  EXPECT_TRUE(folder.ReadConfig().contains(QStringLiteral("AccountName=\"试用帐套\"")));
  EXPECT_FALSE(Answers(second));
}

TEST_P(ServiceProcess, AnOutsideClientIsServedUnderLoadAndThroughEveryFault) {
  TServerFolder folder;
  ASSERT_TRUE(folder.IsValid()) << "the staged program folder is missing";
  ASSERT_TRUE(AddSuite(folder));
  const quint16 port = VelTestUnusedPort();
  folder.WriteConfig(QString(), port, true, QStringLiteral("FirstLineTimeout=\"2\" Workers=\"16\""));
  TServerProcess server(folder, Env());
  server.Start({QStringLiteral("--headless")});
  ASSERT_TRUE(server.WaitReady()) << server.Stderr().toStdString();

  // Conformance: log on, read users, deployments and parameters; values
  // with block-end lines, line breaks and characters beyond the basic
  // plane, in an answer far larger than 32 KB, come back byte for byte.
  QString message;
  const QVariant global = LogOn(port, &message);
  ASSERT_TRUE(global.isValid()) << message.toStdString();
  EXPECT_TRUE(AllUsers(port, global).contains(QStringLiteral("演示用户")));
  EXPECT_EQ(SystemCall(port, QStringLiteral("GetDeploys"), global).result, 1);
  TVelParameters stored;
  QString big;
  for (int i = 0; i < 1500; ++i) big += QStringLiteral("第%1行 STRINGEND\r\n\\STRINGEND 𠀀😀\n").arg(i);
  stored.SetValue(QStringLiteral("大值"), big);
  stored.SetValue(QStringLiteral("块尾"), QStringLiteral("STRINGEND"));
  stored.SetValue(QStringLiteral("国标"), QStringLiteral("镕𬭎 ∮ ¤"));
  TVelCallResult r = SystemCall(port, QStringLiteral("SetUserParam"), global, stored.Str());
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = SystemCall(port, QStringLiteral("GetUserParam"), global);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  ASSERT_GT(VarToRecordset(r.rstrs)->SaveToBytes().size(), 32 * 1024);
  QMap<QString, QString> back;
  const TVelRecordsetPtr params = VarToRecordset(r.rstrs);
  for (params->First(); !params->Eof(); params->Next()) back[params->AsString(QStringLiteral("sName"))] = params->AsString(QStringLiteral("sValue"));
  for (const QString& name : {QStringLiteral("大值"), QStringLiteral("块尾"), QStringLiteral("国标")})
    EXPECT_EQ(back.value(name), stored.GetValue(name).toString()) << name.toStdString();

  // Load: 32 clients, one connection a call, every answer checked; after
  // a first round (the workers and their connections start), the
  // program's memory, threads and descriptors stay flat.
  std::vector<TProcessUse> use;
  for (int round = 0; round < 4; ++round) {
    TLoadRound load = LoadRound(port, global, 32, 15);
    EXPECT_EQ(load.Errors, 0) << round;
    std::printf("load round %d: %.0f calls/s, p50 %lld us, p99 %lld us, errors %d\n", round,
                double(load.Micros.size()) / load.Seconds, static_cast<long long>(load.Percentile(0.5)),
                static_cast<long long>(load.Percentile(0.99)), load.Errors);
    use.push_back(ProcessUse(server.Pid()));
    std::printf("  rss %lld kB, threads %d, descriptors %d\n", static_cast<long long>(use.back().RssKb), use.back().Threads,
                use.back().Descriptors);
  }
  EXPECT_LE(use[3].Threads, use[1].Threads + 2);
  // Each of the 16 workers opens its suite connection at its own first
  // call (a SQLite suite: the file, its log and its shared memory), and on
  // a busy machine some workers see their first call only in a later
  // round; a descriptor lost a call would show hundreds (480 calls a round).
  EXPECT_LE(use[3].Descriptors, use[1].Descriptors + 16 * 3);
#if !defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer holds freed memory back (its quarantine, to catch uses
  // after free), so there the resident size grows by design; its leak check
  // stands in for this one.
  EXPECT_LE(use[3].RssKb, use[1].RssKb + use[1].RssKb / 4 + 16 * 1024);
#endif

  // The quiet latency of a good call, for the bound after every fault.
  std::vector<qint64> quiet;
  for (int i = 0; i < 5; ++i) {
    QElapsedTimer t;
    t.start();
    AllUsers(port, global);
    quiet.push_back(t.elapsed());
  }
  std::sort(quiet.begin(), quiet.end());
  const qint64 bound = std::max<qint64>(2000, 20 * quiet[2]);
  const QByteArray empty = "STREAM\r\n0\r\n";
  const QByteArray header = "FUNCTION\r\nTcio_sys_system\r\nGetAllUsers\r\n";
  auto bomb = [] {
    TVelParameters p;
    p.SetValue(QStringLiteral("UserCode"), QString(4 * 1024 * 1024, QLatin1Char('a')));
    return StreamBlock(p.Str());
  };
  auto manyRows = [] {
    TVelParameters p;
    for (int i = 0; i < 50000; ++i) p.SetValue(QStringLiteral("名%1").arg(i), i);
    return StreamBlock(p.Str());
  };
  TVelParameters noToken;
  noToken.AddParamstr(global);
  noToken.SetValue(QStringLiteral("用户信息.会话令牌"), QString());
  TVelParameters demo;
  demo.AddParamstr(global);
  {
    TVelParameters s;
    s.SetValue(QStringLiteral("UserCode"), QStringLiteral("demo"));
    s.SetValue(QStringLiteral("Password"), QStringLiteral("demo01"));
    const TVelCallResult d = SystemCall(port, QStringLiteral("Login"), global, s.Str());
    ASSERT_EQ(d.result, 1) << d.rststr.toStdString();
    demo.AddParamstr(d.rstrs);
  }

  struct TFault {
    const char* name;
    std::function<void()> run;
  };
  const std::vector<TFault> faults = {
      {"garbage", [&] { RawExchange(port, QByteArray("\x16\x03\x01\x02\x00\xff\xfe garbage\r\n", 18), 300); }},
      {"truncated frame", [&] { RawExchange(port, header + "STREAM\r\n100\r\nabc", 100); }},
      {"oversized length", [&] { RawExchange(port, header + "STREAM\r\n99999999999999\r\n", 1000); }},
      {"malformed length", [&] { RawExchange(port, header + "STREAM\r\n-5x\r\n", 1000); }},
      {"inflates far beyond its size", [&] {
         RawExchange(port, "FUNCTION\r\nTcio_sys_system\r\nLogin\r\n" + empty + empty + bomb(), 2000);
       }},
      {"idle connections", [&] {
         std::vector<std::unique_ptr<QTcpSocket>> idle;
         for (int i = 0; i < 300; ++i) {
           idle.push_back(std::make_unique<QTcpSocket>());
           idle.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
         }
         for (auto& s : idle) s->waitForConnected(3000);
         QElapsedTimer t;
         t.start();
         EXPECT_FALSE(AllUsers(port, global).isEmpty());
         EXPECT_LT(t.elapsed(), bound);
       }},
      {"slow drip", [&] {
         std::atomic<bool> done{false};
         std::thread drip([&] {
           QTcpSocket s;
           s.connectToHost(QStringLiteral("127.0.0.1"), port);
           s.waitForConnected(3000);
           for (char c : header) {
             if (done) break;
             s.write(&c, 1);
             s.waitForBytesWritten(100);
             QThread::msleep(150);
           }
         });
         QElapsedTimer t;
         t.start();
         EXPECT_FALSE(AllUsers(port, global).isEmpty());
         EXPECT_LT(t.elapsed(), bound);
         done = true;
         drip.join();
       }},
      {"more connections than workers", [&] {
         std::atomic<int> good{0};
         std::vector<std::thread> many;
         for (int i = 0; i < 48; ++i)
           many.emplace_back([&] {
             if (AllUsers(port, global).contains(QStringLiteral("系统管理员"))) ++good;
           });
         for (auto& t : many) t.join();
         EXPECT_EQ(good, 48);
       }},
      {"half-closed", [&] {
         EXPECT_EQ(AnswerResult(RawExchange(port, header + StreamBlock(global) + empty + empty, 3000, true)), 1);
       }},
      {"reset", [&] {
         QTcpSocket s;
         s.connectToHost(QStringLiteral("127.0.0.1"), port);
         ASSERT_TRUE(s.waitForConnected(3000));
         s.write(header + "STREAM\r\n500\r\n");
         s.waitForBytesWritten(1000);
         const linger l{1, 0};
         ::setsockopt(int(s.socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l);
         s.abort();
       }},
      {"non-UTF-8 and GB18030 names", [&] {
         EXPECT_EQ(AnswerResult(RawExchange(
                       port, "FUNCTION\r\n\xb2\xe2\xca\xd4\xff\r\n\x81\x30\x81\x30\xc0\r\n" + empty + empty + empty, 3000, true)),
                   0);
       }},
      {"unknown class and method", [&] {
         EXPECT_EQ(AnswerResult(RawExchange(port, "FUNCTION\r\nTcio_nothing\r\nQuery\r\n" + empty + empty + empty, 3000, true)), 0);
         EXPECT_EQ(SystemCall(port, QStringLiteral("NoSuchMethod"), global).result, 0);
       }},
      {"no session, another user's session", [&] {
         EXPECT_EQ(SystemCall(port, QStringLiteral("GetAllUsers"), noToken.Str()).result, 0);
         const TVelCallResult other = SystemCall(port, QStringLiteral("GetAllGrant"), demo.Str());
         EXPECT_EQ(other.result, 0);
       }},
      {"SQL-looking values", [&] {
         TVelParameters s;
         s.SetValue(QStringLiteral("UserCode"), QStringLiteral("admin' OR '1'='1"));
         s.SetValue(QStringLiteral("Password"), QStringLiteral("x'); DROP TABLE sys_user;--"));
         const TVelCallResult bad = SystemCall(port, QStringLiteral("Login"), global, s.Str());
         EXPECT_EQ(bad.result, 0);
         EXPECT_EQ(bad.rststr.trimmed(), QStringLiteral("用户名或密码错误。"));
       }},
      {"very many rows", [&] {
         // The wait is a bound, not a goal: a loaded machine may need long.
         EXPECT_EQ(AnswerResult(RawExchange(port, header + StreamBlock(global) + empty + manyRows(), 60000, true)), 1);
       }},
      {"flood of failed log-ons", [&] {
         // From another address: the failure delays hold that peer's
         // share of the workers, not everybody's.
         std::vector<std::thread> flood;
         for (int i = 0; i < 24; ++i)
           flood.emplace_back([&, i] {
             TVelParameters s;
             s.SetValue(QStringLiteral("UserCode"), QStringLiteral("flood%1").arg(i % 3));
             s.SetValue(QStringLiteral("Password"), QStringLiteral("wrong"));
             QTcpSocket peer;
             peer.bind(QHostAddress(QStringLiteral("127.0.0.2")));
             peer.connectToHost(QStringLiteral("127.0.0.1"), port);
             if (!peer.waitForConnected(3000)) return;
             peer.write("FUNCTION\r\nTcio_sys_system\r\nLogin\r\n" + StreamBlock(global) + empty + StreamBlock(s.Str()));
             peer.waitForBytesWritten(3000);
             QByteArray got;
             while (AnswerResult(got) < 0 && peer.waitForReadyRead(20000))
               got += peer.readAll();
           });
         QElapsedTimer t;
         t.start();
         EXPECT_FALSE(AllUsers(port, global).isEmpty());
         EXPECT_LT(t.elapsed(), bound);
         for (auto& f : flood) f.join();
       }},
  };
  for (const TFault& f : faults) {
    f.run();
    // A good call right after each fault, answered within the bound.
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(AllUsers(port, global).contains(QStringLiteral("系统管理员"))) << f.name;
    EXPECT_LT(t.elapsed(), bound) << f.name;
    ASSERT_EQ(server.Pid() > 0 && ::kill(pid_t(server.Pid()), 0) == 0, true) << f.name << ": the program ended";
  }
  EXPECT_TRUE(server.Stderr().isEmpty() || !server.Stderr().contains(QStringLiteral("崩溃")));
  server.Signal(SIGTERM);
  ASSERT_TRUE(server.WaitEnd(15000));
  EXPECT_FALSE(server.Crashed());
  EXPECT_EQ(server.ExitCode(), 0) << server.Stderr().toStdString();
}

// The program's chat service: desktops logged on through the program are
// admitted with their log-on tokens, also after another log-on of the same
// user; another user's token is refused, and the program's log says why
// without the token.
TEST_P(ServiceProcess, TheChatServiceAdmitsLiveLogOnsAndSaysWhyItRefuses) {
  TServerFolder folder;
  ASSERT_TRUE(folder.IsValid()) << "the staged program folder is missing";
  ASSERT_TRUE(AddSuite(folder));
  const quint16 port = VelTestUnusedPort();
  quint16 chat = VelTestUnusedPort();
  while (chat == port) chat = VelTestUnusedPort();
  folder.WriteConfig(QString(), port, true, QString(), chat);
  TServerProcess server(folder, Env());
  server.Start({QStringLiteral("--headless")});
  ASSERT_TRUE(server.WaitReady()) << server.Stderr().toStdString();
  // The lines the service answers a hello with (up to two).
  const auto hello = [chat](const QVariant& global, const QString& name, bool window) {
    const TVelParameters g(global);
    QTcpSocket s;
    s.connectToHost(QStringLiteral("127.0.0.1"), chat);
    if (!s.waitForConnected(10000)) return QStringList{QStringLiteral("<no connection>")};
    s.write((window ? VelChatFrames::Line(QStringLiteral("ONLINE")) : QByteArray()) + VelChatFrames::Line(name) +
            VelChatFrames::Line(g.GetValue(QStringLiteral("用户信息.会话令牌")).toString()));
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && got.count('\n') < 2 && s.state() == QAbstractSocket::ConnectedState)
      if (s.waitForReadyRead(100)) got += s.readAll();
    got += s.readAll();
    QStringList lines = QString::fromUtf8(got).split(QStringLiteral("\r\n"));
    return lines.mid(0, 2);
  };
  QString message;
  const QVariant demo = LogOn(port, &message, QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(demo.isValid()) << message.toStdString();
  const QString demoName = QStringLiteral("演示用户");
  EXPECT_EQ(hello(demo, demoName, true).value(0), QStringLiteral("USERLIST"));
  EXPECT_EQ(hello(demo, demoName, false).value(0), QStringLiteral("ONLINEUSERS"));
  const QVariant again = LogOn(port, &message, QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(again.isValid()) << message.toStdString();
  EXPECT_EQ(hello(demo, demoName, true).value(0), QStringLiteral("USERLIST")) << "the first log-on after a second one";
  EXPECT_EQ(hello(again, demoName, true).value(0), QStringLiteral("USERLIST"));

  const QVariant admin = LogOn(port, &message);
  ASSERT_TRUE(admin.isValid()) << message.toStdString();
  EXPECT_EQ(hello(admin, demoName, true), (QStringList{QStringLiteral("REFUSED"), QStringLiteral("登录令牌属于另一用户。")}));
  EXPECT_TRUE(WaitUntil([&] { return server.Stderr().contains(QStringLiteral("拒绝用户“演示用户”的连接：登录令牌属于另一用户。")); }, 10000))
      << server.Stderr().toStdString();
  EXPECT_FALSE(server.Stderr().contains(TVelParameters(admin).GetValue(QStringLiteral("用户信息.会话令牌")).toString()));
  server.Signal(SIGTERM);
  ASSERT_TRUE(server.WaitEnd(15000));
  EXPECT_EQ(server.ExitCode(), 0) << server.Stderr().toStdString();
}

VEL_INSTANTIATE_DB_TEST(ServiceProcess);

TEST(ServiceUnit, StagedAndVerified) {
  const QString unit = TServerFolder::StageDir() + QStringLiteral("/systemd/velmor-server.service");
  QFile f(unit);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  for (const QString& line :
       {QStringLiteral("Type=notify"),
        QStringLiteral("ExecStart=%1/velmor-server --headless --data /var/lib/velmor").arg(TServerFolder::StageDir()),
        QStringLiteral("StateDirectory=velmor"), QStringLiteral("DynamicUser=yes"), QStringLiteral("Restart=on-failure"),
        QStringLiteral("NoNewPrivileges=yes"), QStringLiteral("ProtectSystem=strict"), QStringLiteral("ProtectHome=yes"),
        QStringLiteral("PrivateTmp=yes"), QStringLiteral("RestrictAddressFamilies=AF_INET AF_INET6 AF_UNIX")})
    EXPECT_TRUE(text.contains(QLatin1Char('\n') + line + QLatin1Char('\n'))) << line.toStdString();
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("systemd-analyze"));
  if (tool.isEmpty()) GTEST_SKIP() << "systemd-analyze is not installed";
  QProcess p;
  p.start(tool, {QStringLiteral("verify"), unit});
  ASSERT_TRUE(p.waitForFinished(60000));
  EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The port the program listens on: the settings file's when the command
// line names none, the command line's when it does (the file's then stays
// closed, and the file keeps its own port).
TEST(ServicePort, TheFilesPortUnlessTheCommandLineNamesOne) {
  for (const bool commandLine : {false, true}) {
    SCOPED_TRACE(commandLine ? "with --port" : "without --port");
    TServerFolder folder;
    ASSERT_TRUE(folder.IsValid()) << "the staged program folder is missing";
    ASSERT_TRUE(folder.AddDemo());
    const quint16 filePort = VelTestUnusedPort();
    quint16 linePort = VelTestUnusedPort();
    while (linePort == filePort) linePort = VelTestUnusedPort();
    folder.WriteConfig(QString(), filePort);
    TServerProcess server(folder);
    QStringList args{QStringLiteral("--headless")};
    if (commandLine) args << QStringLiteral("--port") << QString::number(linePort);
    server.Start(args);
    ASSERT_TRUE(server.WaitReady()) << server.Stderr().toStdString();
    const quint16 listening = commandLine ? linePort : filePort;
    QString message;
    EXPECT_TRUE(LogOn(listening, &message).isValid()) << message.toStdString();
    EXPECT_EQ(Answers(filePort), !commandLine);
    if (!commandLine) { EXPECT_FALSE(Answers(linePort)); }
    server.Signal(SIGTERM);
    ASSERT_TRUE(server.WaitEnd(15000));
    EXPECT_EQ(server.ExitCode(), 0) << server.Stderr().toStdString();
    EXPECT_TRUE(folder.ReadConfig().contains(QStringLiteral("Port=\"%1\"").arg(filePort)));
  }
}
