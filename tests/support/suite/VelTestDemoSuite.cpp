/*
 * Puts every test on its own copy of a ready-made demo suite and logs users on through the
 * business server in the same process. SetUp has CreateDemoSuite fill the test database and then
 * installs a locator that leads the server to it. The functions that make a suite differ in the
 * kind and the maker they hand to CopyDemoTemplate, which runs a maker only when no template is at
 * hand. Logging on passes one growing set of global parameters through CheckSystem and then Login.
 */
#include "VelTestDemoSuite.h"
#include "VelTestFolders.h"

#include "core/cio_sys_system.h"
#include "dorvane/VelDorvane.h"
#include "base/VelClock.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/com/VelBusinessServer.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUuid>
#include <functional>
#include <memory>

// The order counts: the template comes before the demo content, and SourceDir works from the first
// entry.
QStringList VelDemoSuiteSeeds() {
  const QDir d(VelTestSourceDir() + QStringLiteral("/data/suite"));
  return {d.filePath(QStringLiteral("template.json")), d.filePath(QStringLiteral("demo.json"))};
}

void TVelDemoSuiteTest::SetUp() {
  TVelDbTest::SetUp();
  // A skip or a fatal failure in a called function returns only from that function, so both are
  // asked for here.
  if (IsSkipped()) return;
  ASSERT_TRUE(FRun.isValid());
  CreateDemoSuite();
  if (HasFatalFailure()) return;
  // Comes after the suite is made, as Suite() takes the connection string and options that Db()
  // has at this moment.
  VelDorvane::Install(std::make_shared<TVelFixedSuiteLocator>(Suite(), RunFolder()));
}

void VelTestNewSuiteIdentity(TVelConnection& Connection) {
  Connection.ExecuteNative(QStringLiteral("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"),
                           {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("运行信息"),
                            QStringLiteral("帐套标识")});
}

namespace {
// Demo suites made once per test run (or per test process, outside CTest)
// and engine: a test starts on a copy (a file copy, a PostgreSQL database
// made with the suite as its template), which takes a fraction of making
// the suite again from its seeds. The key holds the day, since the seeds
// place business periods, schedules and punches around it.
std::unique_ptr<TVelTestDb>& DemoTemplateSlot(const QString& kind, TVelTestEngine engine) {
  return VelTestSharedDb(QStringLiteral("demo %1/%2/%3").arg(kind).arg(int(engine)).arg(VelToday().toJulianDay()));
}
}  // namespace

// A filled slot is used without looking at make, so every different way of making a suite needs a
// kind of its own.
bool TVelDemoSuiteTest::CopyDemoTemplate(const QString& kind, const std::function<void(TVelTestDb&)>& make) {
  // A reference to the pointer kept for the whole process: assigning to it below is what lets
  // later tests skip the making.
  std::unique_ptr<TVelTestDb>& slot = DemoTemplateSlot(kind, GetParam());
  if (!slot) {
    slot = VelTestRunSharedDb(QStringLiteral("demo %1/%2").arg(kind).arg(VelToday().toJulianDay()), GetParam(), make);
    if (!slot) return false;
  }
  UseCopyOf(*slot);
  // Otherwise every copy would carry the identity of the one template.
  VelTestNewSuiteIdentity(Conn());
  return true;
}

void TVelDemoSuiteTest::CreateDemoSuite() {
  CopyDemoTemplate(QStringLiteral("seeds"), [](TVelTestDb& db) {
    VelSuiteBuilder::CreateSuite(*db.Connect(), VelDemoSuiteSeeds(), true);
  });
}

QString TVelDemoSuiteTest::SourceDir() {
  // The first seed lies in data/suite under the source folder, so two steps up lead back to it;
  // the "/../.." stays in the path unresolved.
  return QFileInfo(VelDemoSuiteSeeds().first()).dir().absolutePath() + QStringLiteral("/../..");
}

void TVelDemoSuiteTest::CreateDemoCompanyRows() {
  CopyDemoTemplate(QStringLiteral("company rows"), [](TVelTestDb& db) {
    // The company file goes after the seeds, as one more seed of the same CreateSuite call.
    VelSuiteBuilder::CreateSuite(*db.Connect(), VelDemoSuiteSeeds() << SourceDir() + QStringLiteral("/data/demo/company.json"), true);
  });
}

void TVelDemoSuiteTest::CreateDemoCompanySuite() {
  CopyDemoTemplate(QStringLiteral("company"), [](TVelTestDb& db) { RunSuiteGen(db); });
}

// Runs the generator as a separate process on the database of db. The assertions return from this
// function alone, so a failure reaches the callers through the test's failure state and not as a
// result.
void TVelDemoSuiteTest::RunSuiteGen(TVelTestDb& db) {
  const QString source = VelTestSourceDir();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // PGPASSWORD is the variable from which PostgreSQL's client library takes a password.
  if (db.Engine() == TVelTestEngine::PostgreSQL) env.insert(QStringLiteral("PGPASSWORD"), db.OpenOptions().Password);
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VELMOR_SUITEGEN),
          {QStringLiteral("--create"), db.ConnectionString(), source + QStringLiteral("/data/suite/template.json"),
           source + QStringLiteral("/data/suite/demo.json"), source + QStringLiteral("/data/demo/company.json"),
           QStringLiteral("--scripts"), source + QStringLiteral("/data/Script"), QStringLiteral("--scripts"),
           source + QStringLiteral("/data/demo/Script"), QStringLiteral("--reports"), source + QStringLiteral("/data/demo/Report")});
  // Waits up to two minutes; a program that could not be started fails here too.
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

void TVelDemoSuiteTest::TearDown() {
  // The factory is cleared and this thread's connections are closed before the base class's
  // TearDown, so that they do not outlast the test's database.
  VelBusinessServer::SetLocalFactory({});
  VelCloseThreadConnections();
  TVelDbTest::TearDown();
}

TVelSuiteInfo TVelDemoSuiteTest::Suite() {
  TVelSuiteInfo s;
  s.Name = VelDemoSuiteName();
  // The kind does not name the engine in use: PostgreSQL goes under "SqlServer", the other engine
  // under "Access".
  s.DatabaseKind = IsPg() ? QStringLiteral("SqlServer") : QStringLiteral("Access");
  s.ConnectionString = Db().ConnectionString();
  s.OpenOptions = Db().OpenOptions();
  return s;
}

QVariant VelTestLogOn(const QVariant& Base, const QString& Suite, const QString& UserCode, const QString& Password) {
  TVelParameters Global;
  // Base goes in first, so that the location and name set next replace those it may hold.
  if (Base.isValid()) Global.AddParamstr(Base);
  Global.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  Global.SetValue(QStringLiteral("帐套信息.帐套名称"), Suite);
  Tcio_sys_system proxy{QString()};
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Both calls report failure by returning 0.
  if (proxy.CheckSystem(Global.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) return QVariant();
  // What CheckSystem returned has to be merged before Login, which gets these parameters as its
  // global ones.
  Global.AddParamstr(rstrs);
  TVelParameters s;
  s.SetValue(QStringLiteral("UserCode"), UserCode);
  s.SetValue(QStringLiteral("Password"), Password);
  if (proxy.Login(Global.Str(), QVariant(), s.Str(), rstno, rststr, rstrs) == 0) return QVariant();
  Global.AddParamstr(rstrs);
  return Global.Str();
}

QVariant TVelDemoSuiteTest::LogOn(const QString& UserCode, const QString& Password, const QVariant& Base) {
  TVelParameters run;
  if (Base.isValid()) run.AddParamstr(Base);
  // A run folder named by Base is kept; a missing or empty one is replaced by the test's own.
  if (run.GetValue(QStringLiteral("运行信息.运行目录")).toString().isEmpty())
    run.SetValue(QStringLiteral("运行信息.运行目录"), RunFolder());
  return VelTestLogOn(run.Str(), VelDemoSuiteName(), UserCode, Password);
}
