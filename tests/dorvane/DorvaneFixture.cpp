#include "DorvaneFixture.h"

#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/security/VelLogon.h"

#include <QDir>

QStringList DorvaneSeeds() {
  QString src = qEnvironmentVariable("VELMOR_SOURCE_DIR");
  if (src.isEmpty()) src = QStringLiteral(VELMOR_TEST_SOURCE_DIR);
  const QDir d(src + QStringLiteral("/data/suite"));
  return {d.filePath(QStringLiteral("template.json")), d.filePath(QStringLiteral("demo.json"))};
}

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

void DorvaneTest::SetUp() {
  TVelDbTest::SetUp();
  if (IsSkipped()) return;
  VelLogon::ResetFailures();
  FOptions.FailureDelayMs = 20;
  FOptions.FailureDelayMaxMs = 100;
  VelSuiteBuilder::CreateSuite(Conn(), DorvaneSeeds(), true);
  FServer = ServerFor(Suite());
}

void DorvaneTest::TearDown() {
  FServer.reset();
  VelCloseThreadConnections();
  TVelDbTest::TearDown();
}

TVelSuiteInfo DorvaneTest::Suite() {
  TVelSuiteInfo s;
  s.Name = DorvaneSuiteName();
  s.DatabaseKind = IsPg() ? QStringLiteral("SqlServer") : QStringLiteral("Access");
  s.ConnectionString = Db().ConnectionString();
  s.OpenOptions = Db().OpenOptions();
  return s;
}

std::shared_ptr<TVelDorvane> DorvaneTest::ServerFor(const TVelSuiteInfo& suite) const {
  return std::make_shared<TVelDorvane>(std::make_shared<TVelFixedSuiteLocator>(suite, QDir::tempPath()), FOptions);
}

QVariant DorvaneTest::Global(const QString& token) const {
  std::map<QString, QVariant> g{{QStringLiteral("帐套信息.帐套名称"), DorvaneSuiteName()},
                                {QStringLiteral("运行信息.运行机器"), QStringLiteral("test-host")}};
  if (!token.isEmpty()) g[QStringLiteral("用户信息.会话令牌")] = token;
  return Params(g);
}

TVelCallResult DorvaneTest::Call(const QString& object, const QString& method, const QVariant& session,
                                 const QVariant& record, const QString& token) {
  const QString t = token == QLatin1String("<current>") ? FToken : token;
  return FServer->Invoke(object, method, Global(t), record, session);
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
