#pragma once
// The SQLite engine of file account suites (in place of Jet 4.0): WAL, a
// busy time-out, a command time-out through the progress handler, and the
// Access compatibility (registered functions and the Access SQL
// translation).
#include "platform/ado/VelConnection.h"

#include <chrono>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The field type (and size for texts) a declared SQLite column type reads as.
// An empty declaration (an expression column) gives ftUnknown.
TVelFieldType VelSqliteFieldType(const char* declType, int& size);

class TVelSqliteConnection : public TVelConnection {
public:
  TVelSqliteConnection(const QString& connectionString, const TVelConnectionInfo& info, const TVelOpenOptions& options);
  ~TVelSqliteConnection() override;

  QString Translate(const QString& sql) const override;
  bool TableExists(const QString& tableName) override;
  sqlite3* Handle() const { return FDb; }

protected:
  int DoExecute(const QString& sql, const QVariantList& params) override;
  TVelRecordsetPtr DoQuery(const QString& sql, const QVariantList& params) override;
  QVariantList DoQueryRow(const QString& sql, const QVariantList& params) override;
  void DoQueryEach(const QString& sql, const QVariantList& params, const TVelRowHandler& OnRow) override;
  void DoSetCommandTimeout(int seconds) override;
  // Immediate: the write lock at once; otherwise a deferred BEGIN.
  QString BeginSql(const TVelBeginOptions& Options) const override {
    return Options.Immediate ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
  }

private:
  // "ALTER TABLE t ALTER COLUMN c definition", which SQLite lacks: the table
  // is rebuilt in one savepoint (VelSqliteAlterColumn.cpp). -1 when sql is
  // no such statement.
  int AlterColumn(const QString& sql);
  static int ProgressHandler(void* self);
  // The memory mapping of the file, once a large read asked for it.
  void MapIfDue();
  void NoteRowsRead(size_t rows);
  void StartClock();
  [[noreturn]] void Fail(const QString& sql, int rc) const;
  // Raises EVelWriteLockNeeded for a writing statement in a read-only
  // transaction.
  void CheckWriteAllowed(sqlite3_stmt* stmt, const QString& sql) const;
  sqlite3_stmt* Prepare(const QString& sql, const QByteArray& utf8, const char*& tail);
  // Binds the statement's parameters from params[next] on. last: no
  // statement of the text follows, so values left over raise (before the
  // statement runs).
  void Bind(sqlite3_stmt* stmt, const QString& sql, const QVariantList& params, int& next, bool last);
  [[noreturn]] static void RaiseUnusedParams(const QString& sql, const QVariantList& params, int used);

  // Prepared statements of single-statement texts, reused after a reset.
  // A query's last read without parameters: its rows and the UTF-8 bytes of
  // each text column, for the next read to take room for at once.
  struct ReadSizes {
    size_t Rows = 0;
    std::vector<size_t> TextBytes;
  };
  struct StmtGuard;
  void OpenQuery(StmtGuard& g, const QString& sql, const QVariantList& params);
  // Moves the kept statement of that text out of the cache into the guard
  // (with its sizes when asked); false when none is kept.
  bool TakeCached(const QString& sql, StmtGuard& g, bool withSizes);
  // Resets the guard's statement and keeps it, most recent last.
  void ReleaseStatement(StmtGuard& g);
  struct CachedStmt {
    QString Sql;
    sqlite3_stmt* Stmt;
    ReadSizes Sizes;
  };
  std::vector<CachedStmt> FCache;  // most recent last
  // The UTF-8 of text parameters, by parameter number, bound in place for
  // the statement's run and reused by the next.
  std::vector<std::string> FTextBuffers;

  sqlite3* FDb = nullptr;
  int FTimeoutSeconds = 0;
  std::chrono::steady_clock::time_point FDeadline;
  bool FTimedOut = false;
  // The file may be read through a memory mapping (it lies on a local disk)
  // but is not yet; FMapNext: the next query maps it.
  bool FMayMap = false;
  bool FMapNext = false;
};
