#pragma once
// The shipped demo suite 试用帐套 on each engine: every test of a
// TVelDemoSuiteTest suite starts on a fresh database of its engine (a
// SQLite file, a PostgreSQL database) holding the suite made from its seed
// files, with the in-process business server installed for it. Each kind of
// demo suite is made once per test process and day; every test gets a copy
// of it with an identity of its own.
//
//   class OrdersOnDemoTest : public TVelDemoSuiteTest {};
//   TEST_P(OrdersOnDemoTest, AdminLogsOn) {
//     const QVariant global = LogOn("Admin", "admin1");   // as the log-on dialog does
//     ASSERT_TRUE(global.isValid());
//     ...                                                 // proxies with an empty location reach the suite
//   }
//   VEL_INSTANTIATE_DB_TEST(OrdersOnDemoTest);
#include "VelTestDb.h"
#include "core/VelParameters.h"
#include "dorvane/VelSuiteLocator.h"

#include <QStringList>
#include <QTemporaryDir>
#include <functional>

// The suite's name.
inline QString VelDemoSuiteName() { return QStringLiteral("试用帐套"); }
// The seed files the demo suite is made from (template, then demo content).
QStringList VelDemoSuiteSeeds();
// Gives a copy of a suite an identity (运行信息.帐套标识) of its own, as a
// suite made anew gets one.
void VelTestNewSuiteIdentity(TVelConnection& Connection);

// Logs on as the log-on dialog does, through the system proxy of whatever
// business server the process has installed: CheckSystem, then Login, on
// top of the parameter string Base (run information, say) with the suite's
// location (empty: in-process) and name. The global parameters after both,
// or an invalid QVariant when either fails.
QVariant VelTestLogOn(const QVariant& Base, const QString& Suite, const QString& UserCode, const QString& Password);

class TVelDemoSuiteTest : public TVelDbTest {
protected:
  void SetUp() override;
  void TearDown() override;
  // Makes the suite on the empty test database: from the seed files; a
  // test may make it otherwise (velmor-suitegen --create, say).
  virtual void CreateDemoSuite();
  // The whole shipped demo suite as velmor-suitegen --create makes it: the
  // seeds, the demo company (business tables and rows) and the function
  // scripts and report definitions. For a CreateDemoSuite of tests that
  // need the demo company.
  void CreateDemoCompanySuite();
  // The seeds and the demo company's rows, without the function scripts
  // (for tests that upload the scripts they need themselves).
  void CreateDemoCompanyRows();
  // The source folder the seed files are read from.
  static QString SourceDir();
  // Makes the test's database a copy of the demo suite of this kind, made
  // first by Make on an empty database of the test's engine when this
  // process has none yet. False when Make failed (the test has failed).
  bool CopyDemoTemplate(const QString& Kind, const std::function<void(TVelTestDb&)>& Make);
  // velmor-suitegen --create of the whole demo suite on Db.
  static void RunSuiteGen(TVelTestDb& Db);

  // The suite as the business server finds it.
  TVelSuiteInfo Suite();
  // The program folder the business server is given (ends in "/").
  QString RunFolder() const { return FRun.path() + QLatin1Char('/'); }
  // VelTestLogOn on the demo suite; the program folder is the run folder
  // unless Base names one.
  QVariant LogOn(const QString& UserCode, const QString& Password, const QVariant& Base = QVariant());

private:
  QTemporaryDir FRun;
};
