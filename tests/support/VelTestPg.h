#pragma once
// The throwaway PostgreSQL server the test command starts. Its connection
// comes in VELMOR_TEST_PG (a libpq conninfo text: host, port, user, password).
#include <QString>
#include <memory>

// True when the test command started a server for this run.
bool VelTestPgAvailable();
// The conninfo of the server's maintenance database.
QString VelTestPgConninfo();

// A database of its own for one test, dropped again at the end.
class TVelTestPgDatabase {
public:
  // Creates a fresh database with a unique name: empty, or a copy of the
  // database templateName (which nobody may be connected to meanwhile).
  explicit TVelTestPgDatabase(const QString& templateName = QString());
  // The database Name kept beyond this object (for a whole test run): made
  // empty when Create (one left by an earlier try is dropped first), else
  // taken as it is. It is not dropped with the object.
  static std::unique_ptr<TVelTestPgDatabase> Kept(const QString& Name, bool Create);
  ~TVelTestPgDatabase();
  TVelTestPgDatabase(const TVelTestPgDatabase&) = delete;
  TVelTestPgDatabase& operator=(const TVelTestPgDatabase&) = delete;

  const QString& Name() const { return FName; }
  // libpq conninfo of the new database.
  QString Conninfo() const;
  QString Host() const;
  int Port() const;
  QString User() const;
  QString Password() const;

private:
  struct TKeptTag {};
  explicit TVelTestPgDatabase(TKeptTag) : FKept(true) {}
  QString FName;
  bool FKept = false;
};

// Skips the current test when no server is running (only outside the test
// command; the test command always starts one).
#define VEL_REQUIRE_PG()                                                   \
  do {                                                                     \
    if (!VelTestPgAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";   \
  } while (0)
