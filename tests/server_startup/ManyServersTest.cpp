// Two staged velmor-server processes in front of one PostgreSQL suite, on
// two loopback ports: a session opened through one is served by the other
// and ended through either, record ids and numbers stay unique and without
// gaps with the calls spread over both, a grant revoked through one is
// refused by the other at once, failed log-ons count across both, and the
// load of the single-server check completes when spread over two.
#include "ServerCalls.h"
#include "VelTestFolders.h"
#include "ServerFolder.h"
#include "VelTestDb.h"
#include "base/VelClock.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelParameters.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/security/VelLogon.h"
#include "platform/ado/VelRecordset.h"

#include <QElapsedTimer>
#include <QSet>
#include <cstdio>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

namespace {

const QString kTable = QStringLiteral("mp_order");
const QString kFunction = QStringLiteral("多服务器订单");
const QString kDeploy = QStringLiteral("演示\\多服务器订单");
const QString kRule = QStringLiteral("多服务器单号");
const QString kNoSession = QStringLiteral("您尚未登录或登录已失效，请重新登录。");

QString ParamText(const QVariant& paramstr, const QString& name) {
  TVelParameters p;
  p.AddParamstr(paramstr);
  return p.GetValue(name).toString();
}

QVariant Params(const std::map<QString, QVariant>& values) {
  TVelParameters p;
  for (const auto& [k, v] : values) p.SetValue(k, v);
  return p.Str();
}

// The global values of a session for the order function.
QVariant FunctionGlobal(const QVariant& session) {
  TVelParameters p;
  p.AddParamstr(session);
  for (const auto& [k, v] : std::map<QString, QString>{{QStringLiteral("功能信息.功能名称"), kFunction},
                                                      {QStringLiteral("功能信息.数据名称"), kTable},
                                                      {QStringLiteral("数据信息.数据名称"), kTable},
                                                      {QStringLiteral("数据信息.表名"), kTable}})
    p.SetValue(k, v);
  return p.Str();
}

// A new order row through the data object; its rid, or 0 with the message.
qint64 InsertOrder(quint16 port, const QVariant& global, const QString& code, QString* message = nullptr) {
  const TVelCallResult r =
      ServerCall(port, QStringLiteral("Tcio_sys_data"), QStringLiteral("Insert"), global,
                 Params({{QStringLiteral("会话信息.操作表名"), kTable}, {QStringLiteral("会话信息.操作名称"), QStringLiteral("增加")},
                         {QStringLiteral("sCode"), code}}));
  if (r.result != 1) {
    if (message) *message = r.rststr;
    return 0;
  }
  const TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  if (!rs || rs->IsEmpty()) return 0;
  rs->First();
  return rs->AsInteger(kTable + QStringLiteral("_rid"));
}

// The next number of the order rule; empty with the message on failure.
QString NextNumber(quint16 port, const QVariant& global, QString* message = nullptr) {
  const TVelCallResult r = ServerCall(port, QStringLiteral("Tcio_sys_sequenceno"), QStringLiteral("GetVocno"), global,
                                      Params({{QStringLiteral("SequenceName"), kRule}}));
  if (r.result != 1 && message) *message = r.rststr;
  return r.result == 1 ? ParamText(r.rstrs, QStringLiteral("Seqno")) : QString();
}

// The answer time of a log-on through a port, and whether it logged on.
struct TLogonTry {
  qint64 Ms = 0;
  bool Ok = false;
};
TLogonTry TryLogOn(quint16 port, const QString& password) {
  QElapsedTimer t;
  t.start();
  const bool ok = LogOn(port, nullptr, QStringLiteral("demo"), password).isValid();
  return {t.elapsed(), ok};
}

class ManyServers : public TVelDbTest {
protected:
  void SetUp() override {
    TVelDbTest::SetUp();
    if (IsSkipped()) return;
    if (!IsPg()) GTEST_SKIP() << "several servers share a suite on PostgreSQL";
    const QString src = VelTestSourceDir();
    VelSuiteBuilder::CreateSuite(Conn(), {src + QStringLiteral("/data/suite/template.json"), src + QStringLiteral("/data/suite/demo.json")},
                                 true);
    AddOrderFunction();
    for (int i = 0; i < 2; ++i) {
      FFolders[i] = std::make_unique<TServerFolder>();
      ASSERT_TRUE(FFolders[i]->IsValid()) << "the staged program folder is missing";
      ASSERT_TRUE(FFolders[i]->AddDatabaseSuite(QStringLiteral("试用帐套"), QStringLiteral("SqlServer"), Db().ConnectionString()));
      FPorts[i] = VelTestUnusedPort();
      while (i == 1 && FPorts[1] == FPorts[0]) FPorts[1] = VelTestUnusedPort();
      FFolders[i]->WriteConfig(QString(), FPorts[i], true, QStringLiteral("Workers=\"%1\"").arg(WorkersOf(i)));
      QProcessEnvironment env;
      env.insert(QStringLiteral("PGPASSWORD"), Db().OpenOptions().Password);
      FServers[i] = std::make_unique<TServerProcess>(*FFolders[i], env);
      FServers[i]->Start({QStringLiteral("--headless")});
    }
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(FServers[i]->WaitReady()) << FServers[i]->Stderr().toStdString();
  }

  // The workers of server i.
  virtual int WorkersOf(int) const { return 16; }

  // A designed order table with its function, deployed under grant
  // control, granted to the demo user for adding, and a numbering rule.
  void AddOrderFunction() {
    TVelTableSchema schema(kTable);
    schema.AddSystemFields();
    schema.AddField(QStringLiteral("sCode"), dtString, 40, 0);
    TVelCreateTableSqlGenerator gen(dbkSqlServer, &schema);
    gen.Gen();
    for (int i = 0; i < gen.Count(); ++i) Conn().Execute(gen.Item(i));
    auto row = [&](const char* table, const QVariantMap& values) {
      VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values);
    };
    row("sys_data", {{"sDataName", kTable}, {"sKind", QStringLiteral("实体")}, {"sCaption", QStringLiteral("订单")}, {"sTableName", kTable}});
    row("sys_element", {{"sDataName", kTable}, {"sTableName", kTable}, {"sFieldName", QStringLiteral("sCode")},
                        {"sFullName", kTable + QStringLiteral("_sCode")}, {"sCaption", QStringLiteral("单号")},
                        {"sDataType", QStringLiteral("字符串")}, {"sSequenceNo", kRule}, {"orderno", 1}});
    row("sys_function", {{"sSystem", QStringLiteral("演示")}, {"sFunction", kFunction}, {"sCaption", kFunction},
                         {"sDataName", kTable}, {"sEnabled", QStringLiteral("是")}, {"iLevel", 1},
                         {"sGrant", QStringLiteral("增加")}});
    row("sys_deploy", {{"sSystem", QStringLiteral("演示")}, {"sName", kDeploy}, {"sFunction", kFunction},
                       {"sVisible", QStringLiteral("是")}, {"iLevel", 1}});
    row("sys_grant", {{"sUserName", QStringLiteral("演示用户")}, {"sFunction", kDeploy}, {"sGrant", QStringLiteral("增加")},
                      {"iLevel", 1}, {"sHasGrant", QStringLiteral("是")}});
    row("sys_sequenceno", {{"sName", kRule}, {"sTableName", kTable}, {"sFieldName", QStringLiteral("sCode")},
                           {"sFormat", QStringLiteral("MP######")}, {"iLength", 6}});
  }

  qint64 Count(const QString& sql, const QVariantList& params = {}) { return Conn().QueryValue(sql, params).toLongLong(); }

  std::unique_ptr<TServerFolder> FFolders[2];
  std::unique_ptr<TServerProcess> FServers[2];
  quint16 FPorts[2] = {0, 0};
};

}  // namespace

TEST_P(ManyServers, SessionsNumbersGrantsAndFailedLogonsHoldAcrossServers) {
  const quint16 a = FPorts[0], b = FPorts[1];
  QString message;
  // The demo user logs on through A and calls through B.
  const QVariant demo = FunctionGlobal(LogOn(a, &message, QStringLiteral("demo"), QStringLiteral("demo01")));
  ASSERT_FALSE(ParamText(demo, QStringLiteral("用户信息.会话令牌")).isEmpty()) << message.toStdString();
  ASSERT_GT(InsertOrder(b, demo, QStringLiteral("first"), &message), 0) << message.toStdString();
  ASSERT_FALSE(NextNumber(b, demo, &message).isEmpty()) << message.toStdString();

  // 8 clients × 200 inserts and as many numbers, every call on the other
  // server than the one before.
  constexpr int kClients = 8, kCalls = 200;
  std::mutex m;
  QList<qint64> rids;
  QStringList numbers, errors;
  std::vector<std::thread> clients;
  for (int i = 0; i < kClients; ++i)
    clients.emplace_back([&, i] {
      for (int k = 0; k < kCalls; ++k) {
        QString error;
        const quint16 port = FPorts[(i + k) % 2];
        const qint64 rid = InsertOrder(port, demo, QStringLiteral("c%1-%2").arg(i).arg(k), &error);
        const QString number = NextNumber(port == a ? b : a, demo, &error);
        std::lock_guard<std::mutex> lock(m);
        if (rid > 0) rids << rid;
        if (!number.isEmpty()) numbers << number;
        if (!error.isEmpty()) errors << error;
      }
    });
  for (auto& t : clients) t.join();
  ASSERT_TRUE(errors.isEmpty()) << errors.size() << " failed, first: " << errors.first().toStdString();
  ASSERT_EQ(rids.size(), kClients * kCalls);
  ASSERT_EQ(numbers.size(), kClients * kCalls);
  // Distinct, and without gaps: the first row had rid 1 and number 1.
  std::sort(rids.begin(), rids.end());
  EXPECT_EQ(QSet<qint64>(rids.begin(), rids.end()).size(), rids.size());
  EXPECT_EQ(rids.first(), 2);
  EXPECT_EQ(rids.last(), kClients * kCalls + 1);
  numbers.sort();
  EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), numbers.size());
  EXPECT_EQ(numbers.first(), QStringLiteral("MP000002"));
  EXPECT_EQ(numbers.last(), QStringLiteral("MP%1").arg(kClients * kCalls + 1, 6, 10, QLatin1Char('0')));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(kTable)), kClients * kCalls + 1);

  // The idle expiry counts the calls made through either server: a call
  // through B renews the session A checks.
  const QString tokenHash = VelLogon::TokenHash(ParamText(demo, QStringLiteral("用户信息.会话令牌")));
  const QString stamp = QStringLiteral("yyyy-MM-dd hh:mm:ss");
  Conn().Execute(QStringLiteral("UPDATE sys_logon SET sLastSeen = ? WHERE sTokenHash = ?"),
                 {VelNow().addSecs(-11 * 3600).toString(stamp), tokenHash});
  ASSERT_GT(InsertOrder(b, demo, QStringLiteral("renewed"), &message), 0) << message.toStdString();
  EXPECT_GE(QDateTime::fromString(Conn().QueryValue(QStringLiteral("SELECT sLastSeen FROM sys_logon WHERE sTokenHash = ?"), {tokenHash}).toString(), stamp),
            VelNow().addSecs(-600));
  Conn().Execute(QStringLiteral("UPDATE sys_logon SET sLastSeen = ? WHERE sTokenHash = ?"),
                 {VelNow().addSecs(-13 * 3600).toString(stamp), tokenHash});
  EXPECT_EQ(InsertOrder(a, demo, QStringLiteral("expired"), &message), 0);
  EXPECT_EQ(message.trimmed(), QStringLiteral("登录已超时，请重新登录。"));

  // A grant revoked through A is refused by B on its next call.
  const QVariant demo2 = FunctionGlobal(LogOn(b, &message, QStringLiteral("demo"), QStringLiteral("demo01")));
  ASSERT_GT(InsertOrder(a, demo2, QStringLiteral("granted"), &message), 0) << message.toStdString();
  const QVariant admin = LogOn(a, &message);
  ASSERT_TRUE(admin.isValid()) << message.toStdString();
  const TVelCallResult revoke = SystemCall(a, QStringLiteral("SaveGrant"), admin, Params({{QStringLiteral("sUserName"), QStringLiteral("演示用户")}}));
  ASSERT_EQ(revoke.result, 1) << revoke.rststr.toStdString();
  EXPECT_EQ(InsertOrder(b, demo2, QStringLiteral("revoked"), &message), 0);
  EXPECT_TRUE(message.contains(QStringLiteral("权限"))) << message.toStdString();

  // Logout through B ends the session on A.
  EXPECT_FALSE(AllUsers(a, admin).isEmpty());
  const TVelCallResult out = SystemCall(b, QStringLiteral("Logout"), admin);
  ASSERT_EQ(out.result, 1) << out.rststr.toStdString();
  const TVelCallResult after = SystemCall(a, QStringLiteral("GetAllUsers"), admin);
  EXPECT_EQ(after.result, 0);
  EXPECT_EQ(after.rststr.trimmed(), kNoSession);

  // Wrong passwords spread over both servers count together: three through
  // A, then the fourth through B is answered late, as is the fifth through
  // A (per server, neither would have been).
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(TryLogOn(a, QStringLiteral("wrong")).Ok);
  const TLogonTry fourth = TryLogOn(b, QStringLiteral("wrong"));
  EXPECT_FALSE(fourth.Ok);
  EXPECT_GE(fourth.Ms, 500);
  const TLogonTry fifth = TryLogOn(a, QStringLiteral("wrong"));
  EXPECT_FALSE(fifth.Ok);
  EXPECT_GE(fifth.Ms, 1000);
  EXPECT_EQ(Count(QStringLiteral("SELECT iCount FROM sys_logon_failure WHERE sKey = ?"), {QStringLiteral("demo")}), 5);
  // The right password still logs on (late) and clears the count for both.
  EXPECT_TRUE(TryLogOn(b, QStringLiteral("demo01")).Ok);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_logon_failure")), 0);

  for (auto& s : FServers) {
    s->Signal(SIGTERM);
    EXPECT_TRUE(s->WaitEnd(15000));
    EXPECT_EQ(s->ExitCode(), 0) << s->Stderr().toStdString();
  }
}

// The load of the single-server check (32 clients, one connection a call,
// every answer checked) through one server, then spread over two; prints
// calls/s of both side by side (on one machine the figure shows the cost
// of the second process, not a speed-up).
TEST_P(ManyServers, TheSingleServerLoadSpreadOverTwoServers) {
  QString message;
  const QVariant global = LogOn(FPorts[0], &message);
  ASSERT_TRUE(global.isValid()) << message.toStdString();
  // A first round starts the workers and their connections on both.
  LoadRound([this](int i, int k) { return FPorts[(i + k) % 2]; }, global, 32, 4);
  for (int round = 0; round < 2; ++round) {
    TLoadRound one = LoadRound(FPorts[0], global, 32, 15);
    TLoadRound two = LoadRound([this](int i, int k) { return FPorts[(i + k) % 2]; }, global, 32, 15);
    EXPECT_EQ(one.Errors, 0) << round;
    EXPECT_EQ(two.Errors, 0) << round;
    std::printf("round %d: one server %.0f calls/s (p50 %lld us), two servers %.0f calls/s (p50 %lld us)\n", round,
                one.CallsPerSecond(), static_cast<long long>(one.Percentile(0.5)), two.CallsPerSecond(),
                static_cast<long long>(two.Percentile(0.5)));
  }
}

// Server B with one worker, so one connection of it serves every call.
class ManyServersOneWorker : public ManyServers {
protected:
  int WorkersOf(int i) const override { return i == 1 ? 1 : 16; }
};

// A column added through server A is known to server B on its next call:
// B's connection had learnt the table's columns before, and forgets them
// when the suite's change stamp moves.
TEST_P(ManyServersOneWorker, ATableChangedThroughOneServerIsSeenByTheOther) {
  const quint16 a = FPorts[0], b = FPorts[1];
  QString message;
  const QVariant admin = LogOn(a, &message);
  ASSERT_TRUE(admin.isValid()) << message.toStdString();
  const auto query = [&](const QString& sql) {
    return ServerCall(b, QStringLiteral("Tcio_sys_query"), QStringLiteral("QueryBySQL"), admin,
                      Params({{QStringLiteral("sqlstr"), sql}}));
  };
  TVelCallResult r = query(QStringLiteral("SELECT rid, sCode FROM %1").arg(kTable));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = ServerCall(a, QStringLiteral("Tcio_sys_query"), QStringLiteral("ExecSQL"), admin,
                 Params({{QStringLiteral("sqlstr"), QStringLiteral("ALTER TABLE %1 ADD sNote VARCHAR(10)").arg(kTable)}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = query(QStringLiteral("SELECT rid, sNote FROM %1").arg(kTable));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  ASSERT_TRUE(rs && rs->HasField(QStringLiteral("sNote")));
  const TVelFieldDef& note = rs->FieldDef(rs->FieldIndex(QStringLiteral("sNote")));
  EXPECT_EQ(note.DataType, TVelFieldType::ftWideString);
  EXPECT_EQ(note.Size, 10);
}

VEL_INSTANTIATE_DB_TEST(ManyServers);
VEL_INSTANTIATE_DB_TEST(ManyServersOneWorker);
