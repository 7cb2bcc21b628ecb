/*
 * Connects test bodies to one business server per test, either called directly or reached through
 * a relay on a local port. SetUp builds the server first and the relay second, because the relay
 * gets its server from the local factory that RestartServer fills. Call adds the global values and
 * token to a request and passes it to Invoke, which picks the transport by whether a relay exists.
 * LogOn keeps the token that later calls send by default.
 */
#include "DorvaneFixture.h"

#include "base/VelVariant.h"
#include "core/VelMethodRequest.h"
#include "dorvane/security/VelLogon.h"

#include <QDir>

QVariant Params(const std::map<QString, QVariant>& values) {
  TVelParameters p;
  for (const auto& [k, v] : values) p.SetValue(k, v);
  return p.Str();
}

QString ParamText(const QVariant& paramstr, const QString& name) {
  TVelParameters p;
  p.AddParamstr(paramstr);
  return p.GetValue(name).toString();
}

QStringList AnswerColumn(const QVariant& rstrs, const QString& field) {
  QStringList values;
  if (TVelRecordsetPtr rs = VarToRecordset(rstrs))
    for (rs->First(); !rs->Eof(); rs->Next()) values << rs->AsString(field);
  return values;
}

void DorvaneTest::SetUp() {
  TVelDemoSuiteTest::SetUp();
  if (IsSkipped() || HasFatalFailure()) return;
  // The options are copied into the server when it is made, so these short delays must be set
  // before RestartServer.
  FOptions.FailureDelayMs = 20;
  FOptions.FailureDelayMaxMs = 100;
  RestartServer();
  if (IsTcp()) {
    RegisterProxyClasses();
    FService = std::make_unique<TVelRemoteService>();
    // Port 0 lets the system choose a free port, known only after Start.
    FService->SetPort(0);
    ASSERT_TRUE(FService->Start());
    FPort = FService->ListeningPort();
  }
}

void DorvaneTest::RestartServer() {
  FServer = ServerFor(Suite());
  if (IsTcp()) {
    // The factory holds its own shared pointer, so the server lives until the factory is replaced
    // or cleared.
    auto server = FServer;
    VelBusinessServer::SetLocalFactory([server]() -> TVelBusinessServerPtr { return server; });
  }
}

bool DorvaneTest::IsTcp() const {
  // googletest names an instantiated suite "prefix/suite", for example "Tcp/EipMailTest".
  return QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
      .startsWith(QLatin1String("Tcp/"));
}

TVelCallResult DorvaneTest::Invoke(const QString& object, const QString& method, const QVariant& global,
                                   const QVariant& record, const QVariant& session) {
  if (!FService) return FServer->Invoke(object, method, global, record, session);
  const QString name = object.startsWith(QLatin1String("Tcio_"), Qt::CaseInsensitive) ? object : QStringLiteral("Tcio_") + object;
  TVelTcpMethodRequester requester(name, QStringLiteral("127.0.0.1"), FPort);
  TVelCallResult r;
  r.result = requester.Invoke(method, global, record, session, r.rstno, r.rststr, r.rstrs);
  // The wire carries a text as lines and gives each back with CR LF.
  if (r.rststr.endsWith(QLatin1String("\r\n"))) r.rststr.chop(2);
  return r;
}

void DorvaneTest::TearDown() {
  if (FService) {
    FService->Stop();
    FService.reset();
    // Clearing the factory drops its reference to the server; without this the next test could
    // still reach the old one.
    VelBusinessServer::SetLocalFactory({});
  }
  FServer.reset();
  TVelDemoSuiteTest::TearDown();
}

std::shared_ptr<TVelDorvane> DorvaneTest::ServerFor(const TVelSuiteInfo& suite) const {
  return std::make_shared<TVelDorvane>(std::make_shared<TVelFixedSuiteLocator>(suite, QDir::tempPath()), FOptions);
}

QVariant DorvaneTest::Global(const QString& token) const {
  std::map<QString, QVariant> g{{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                {QStringLiteral("运行信息.运行机器"), QStringLiteral("test-host")}};
  // Without a token the entry is left out, not sent empty.
  if (!token.isEmpty()) g[QStringLiteral("用户信息.会话令牌")] = token;
  return Params(g);
}

TVelCallResult DorvaneTest::Call(const QString& object, const QString& method, const QVariant& session,
                                 const QVariant& record, const QString& token) {
  // An explicitly empty token stays empty, which makes a call without a log-on.
  const QString t = token == QLatin1String("<current>") ? FToken : token;
  return Invoke(object, method, Global(t), record, session);
}

QString DorvaneTest::LogOn(const QString& code, const QString& password) {
  const TVelCallResult r = Call(QStringLiteral("sys_system"), QStringLiteral("Login"),
                                Params({{QStringLiteral("UserCode"), code}, {QStringLiteral("Password"), password}}));
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
  FToken = ParamText(r.rstrs, QStringLiteral("用户信息.会话令牌"));
  return FToken;
}

int DorvaneTest::Count(const QString& sql, const QVariantList& params) {
  TVelRecordsetPtr rs = Conn().QueryNative(sql, params);
  rs->First();
  return int(rs->AsInteger(0));
}
