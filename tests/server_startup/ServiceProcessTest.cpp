// The staged velmor-server run headless on a copy of the program folder:
// a client logs on and calls through it over real TCP, SIGHUP takes a new
// port, SIGTERM stops it cleanly with calls in flight, and a taken port
// ends the run with the reason on stderr.
#include "ServerFolder.h"
#include "VelTestDb.h"
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelRecordset.h"
#include "shell/VelStartup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <gtest/gtest.h>
#include <signal.h>
#include <thread>

namespace {

QString Location(quint16 port) { return QStringLiteral("127.0.0.1:%1").arg(port); }

// CheckSystem and Login through the server; the global parameters of the
// session, empty when either fails.
QVariant LogOn(quint16 port, QString* message = nullptr) {
  TVelParameters g;
  VelFillRunInformation(g, QDir::tempPath(), false);
  g.SetValue(QStringLiteral("帐套信息.帐套位置"), Location(port));
  Tcio_sys_system proxy(Location(port));
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.CheckSystem(g.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) {
    if (message) *message = rststr;
    return QVariant();
  }
  g.AddParamstr(rstrs);
  TVelParameters s;
  s.SetValue(QStringLiteral("UserCode"), QStringLiteral("Admin"));
  s.SetValue(QStringLiteral("Password"), QStringLiteral("admin1"));
  if (proxy.Login(g.Str(), QVariant(), s.Str(), rstno, rststr, rstrs) == 0) {
    if (message) *message = rststr;
    return QVariant();
  }
  g.AddParamstr(rstrs);
  return g.Str();
}

// The user names GetAllUsers lists; empty when the call fails.
QStringList AllUsers(quint16 port, const QVariant& global) {
  Tcio_sys_system proxy(Location(port));
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.GetAllUsers(global, QVariant(), QVariant(), rstno, rststr, rstrs) == 0) return {};
  QStringList names;
  const TVelRecordsetPtr rs = VarToRecordset(rstrs);
  for (rs->First(); !rs->Eof(); rs->Next()) names << rs->AsString(QStringLiteral("sUserName"));
  return names;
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
    const QString src = qEnvironmentVariable("VELMOR_SOURCE_DIR", QStringLiteral(VELMOR_TEST_SOURCE_DIR));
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
  const quint16 first = FreePort();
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
  quint16 second = FreePort();
  while (second == first) second = FreePort();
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
  const quint16 first = FreePort();
  folder.WriteConfig(QString(), first);
  QProcessEnvironment env = Env();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  TServerProcess server(folder, env);
  server.Start({});
  ASSERT_TRUE(WaitUntil([&] { return Answers(first); }, 30000)) << server.Stderr().toStdString();
  EXPECT_FALSE(server.Notify().WaitFor("READY=1", 10));  // a window, not a service

  quint16 second = FreePort();
  while (second == first) second = FreePort();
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
