#pragma once
// The one fixture every SQL-touching test uses, so each test runs on both
// engines: a fresh SQLite suite file and a fresh PostgreSQL database (on the
// throwaway server the test command starts; skipped when VELMOR_TEST_PG is
// not set).
//
//   class OrdersTest : public TVelDbTest {};
//   TEST_P(OrdersTest, SavesARow) {
//     Conn().Execute("INSERT INTO t (a) VALUES (?)", {42});   // Access SQL
//     ...                                                   // or T-SQL by IsPg()
//   }
//   VEL_INSTANTIATE_DB_TEST(OrdersTest);
//
// Db().ConnectionString() is the system's own connection string of the new
// database (Jet form for SQLite, SQL Server form for PostgreSQL, without a
// password); Db().OpenOptions() carries the password of the test server.
// Open more connections (another thread, a second session) with
// Db().Connect().
#include "VelTestPg.h"
#include "platform/ado/VelConnection.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>

enum class TVelTestEngine { SQLite, PostgreSQL };

// A fresh database of one engine, removed again with the object: empty, or
// a copy of another test database of the same engine (a suite made once
// and then copied for each test, say).
class TVelTestDb {
public:
  explicit TVelTestDb(TVelTestEngine engine, const TVelTestDb* copyOf = nullptr);
  // A database kept beyond the object, at Location (SQLite: a file path;
  // PostgreSQL: a database name): made empty when Create, else taken as it
  // is. See VelTestRunSharedDb.
  struct TKept {};
  TVelTestDb(TVelTestEngine engine, TKept, const QString& Location, bool Create);
  ~TVelTestDb();
  TVelTestDb(const TVelTestDb&) = delete;
  TVelTestDb& operator=(const TVelTestDb&) = delete;

  TVelTestEngine Engine() const { return FEngine; }
  const QString& ConnectionString() const { return FConnectionString; }
  TVelOpenOptions OpenOptions() const;
  // A new connection to the database.
  TVelConnectionPtr Connect() const;
  // SQLite: the suite file; PostgreSQL: the database name.
  QString Location() const;

private:
  TVelTestEngine FEngine;
  std::unique_ptr<QTemporaryDir> FDir;
  QString FFile;
  std::unique_ptr<TVelTestPgDatabase> FPg;
  QString FConnectionString;
};

// A test database kept for the rest of the test program under a key (a
// suite made once and copied for many tests), empty until the caller fills
// it. Kept ones are removed by VelTestReleaseSharedDbs, which the test main
// calls when the tests have run: still in main, since removing a PostgreSQL
// database needs libraries that are shut down by the time statics go.
std::unique_ptr<TVelTestDb>& VelTestSharedDb(const QString& key);
void VelTestReleaseSharedDbs();

// A database made once for the whole test run and shared by all its test
// programs (a demo suite each of them copies): the first program to ask
// for Key makes it with Make, the others wait for it and take it as it is,
// and nobody may change it. The run is CTest's: it gives the programs a
// folder of their own (VELMOR_TEST_RUN_DIR, emptied when the run starts)
// and removes the kept databases when the run ends. A program started
// without it makes a database of its own that goes with the object. Null
// when Make failed (the test has a fatal failure).
std::unique_ptr<TVelTestDb> VelTestRunSharedDb(const QString& Key, TVelTestEngine Engine,
                                               const std::function<void(TVelTestDb&)>& Make);

class TVelDbTest : public ::testing::TestWithParam<TVelTestEngine> {
protected:
  void SetUp() override;
  void TearDown() override;

  // The test's database, made on first use.
  TVelTestDb& Db();
  // The test's connection, opened on first use.
  TVelConnection& Conn();
  // Makes the test's database a fresh copy of Source (of this engine); the
  // test's connection, when open, is closed first.
  void UseCopyOf(const TVelTestDb& Source);
  bool IsPg() const { return GetParam() == TVelTestEngine::PostgreSQL; }

private:
  std::unique_ptr<TVelTestDb> FDb;
  TVelConnectionPtr FConn;
};

std::string VelTestEngineName(const ::testing::TestParamInfo<TVelTestEngine>& info);

#define VEL_INSTANTIATE_DB_TEST(Suite)                                                                              \
  INSTANTIATE_TEST_SUITE_P(Engines, Suite, ::testing::Values(TVelTestEngine::SQLite, TVelTestEngine::PostgreSQL), \
                           VelTestEngineName)
