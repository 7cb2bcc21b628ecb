#pragma once
// Database connections of an account suite, in place of the ADO connection.
//
// A connection is opened by the system's own connection strings:
//   "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;..."   a SQLite file
//   "Provider=SQLOLEDB.1;Data Source=<host>[,<port>];Initial Catalog=<db>;
//    User ID=<user>;..."                                         PostgreSQL
// No password belongs in a stored connection string: for PostgreSQL libpq's
// password file (~/.pgpass) or PGPASSWORD supplies it; a caller that knows
// it (a log-on dialog, a test) passes it in TVelOpenOptions.
//
// SQL runs with `?` placeholders bound to a list of values (never spliced).
// Before running, the text goes through the engine's translator (Access SQL
// on SQLite, T-SQL on PostgreSQL) unless the call asks for native SQL.
//
// A connection belongs to the thread that opened it: every call from any
// other thread raises. Use one connection per thread (VelThreadConnection).
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QVariantList>
#include <functional>
#include <memory>

#include "base/VelError.h"

// An error the database engine reported; Sql() is the statement it ran.
class EVelDatabaseError : public EVelError {
public:
  EVelDatabaseError(QString message, QString sql) : EVelError(std::move(message)), FSql(std::move(sql)) {}
  const QString& Sql() const noexcept { return FSql; }

private:
  QString FSql;
};

// A statement that would write, run inside a transaction begun as
// read-only: nothing was written, and the caller may run the whole work
// again in a transaction that takes the write lock.
class EVelWriteLockNeeded : public EVelDatabaseError {
public:
  using EVelDatabaseError::EVelDatabaseError;
};

// A statement the connection kept prepared on the server met its tables
// changed by another connection (a column's type, the columns it answers):
// the engine refused it inside a transaction, which is lost. The connection
// has forgotten what it prepared, so the whole work run again goes through.
class EVelStalePlan : public EVelDatabaseError {
public:
  using EVelDatabaseError::EVelDatabaseError;
};

// The engine behind a connection.
enum class TVelDbEngine { deSQLite, dePostgreSQL };

// A connection string taken apart.
struct TVelConnectionInfo {
  TVelDbEngine Engine = TVelDbEngine::deSQLite;
  QString FileName;  // SQLite: the database file ("Data Source")
  QString Host;      // PostgreSQL: "Data Source" before the comma
  int Port = 0;      // PostgreSQL: after the comma (0 = libpq's default)
  QString Database;  // PostgreSQL: "Initial Catalog"
  QString User;      // PostgreSQL: "User ID"
  QString Password;  // only when an old string still carries one
};

// Parses a connection string; raises EVelError naming the provider when it
// is neither the Jet nor the SQL Server provider.
TVelConnectionInfo VelParseConnectionString(const QString& connectionString);

// A PostgreSQL connection string of the system's form (no password).
QString VelBuildSqlServerConnectionString(const QString& host, int port, const QString& database,
                                          const QString& user);

struct TVelOpenOptions {
  // PostgreSQL password for this open only; never kept in the string.
  QString Password;
  // SQLite: create the file (0600, folder 0700) when it does not exist.
  bool CreateFile = false;
  // Seconds SQLite waits for a lock held by another connection.
  int BusyTimeout = 30;
  // SQLite: open the file for reading only (a staged copy of another file).
  bool ReadOnly = false;
};

// How a transaction starts.
struct TVelBeginOptions {
  // Take the write lock at the start (SQLite: BEGIN IMMEDIATE): a
  // transaction that reads first and writes later then waits its turn
  // behind another writer instead of failing against it. PostgreSQL locks
  // the rows as it writes them and needs nothing more.
  bool Immediate = true;
  // One snapshot of every table for the whole transaction (PostgreSQL:
  // REPEATABLE READ). SQLite's single writer gives that anyway.
  bool Snapshot = false;
  // The work only reads (with Immediate off): SQLite readers then run
  // beside each other and beside the writer, and a statement that would
  // write raises EVelWriteLockNeeded before it runs. PostgreSQL runs as
  // before.
  bool ReadOnly = false;
};

// Rows appended to one table over several calls as one load
// (TVelConnection::OpenBulkInsert). Dropped before Finish, the load is
// abandoned: what it sent is refused with it, or (SQLite) stays for the
// caller's rollback.
class TVelBulkInsert {
public:
  virtual ~TVelBulkInsert() = default;
  // Appends every row of a recordset (whatever its filter): field i goes
  // into column i. Raises EVelDatabaseError when the engine refuses a row;
  // PostgreSQL may tell it only at Finish.
  virtual void Add(const TVelRecordset& rows) = 0;
  // Ends the load; raises EVelDatabaseError for a refused row.
  virtual void Finish() = 0;

protected:
  // Add or Finish after the load ended.
  [[noreturn]] static void RaiseEnded(const QString& sql);
};

// A query's rows read a part at a time (TVelConnection::OpenRowStream).
class TVelRowStream {
public:
  virtual ~TVelRowStream() = default;
  // The next rows, at most maxRows (one at least), typed as Query types
  // them; an empty recordset with the fields once every row was read.
  virtual TVelRecordsetPtr Next(int maxRows) = 0;
};

// One row of a query handed out by TVelConnection::QueryEachNative, valid
// during the call only: the cells as the engine gives them, texts in UTF-8.
class TVelRowCells {
public:
  virtual ~TVelRowCells() = default;
  virtual bool IsNull(int field) const = 0;
  // The cell's text (a number as its text); empty for Null. Ask IsNull
  // and Integer of a cell before its text.
  virtual QByteArrayView Text(int field) const = 0;
  // True, with Value, when the cell holds an integer.
  virtual bool Integer(int field, qint64& Value) const = 0;
};
using TVelRowHandler = std::function<void(const TVelRowCells&)>;

// Raises EVelError when a recordset's fields and the columns they go into
// differ in number.
void VelCheckBulkFields(const QString& table, const QStringList& columns, const TVelRecordset& rows);

class TVelConnection {
public:
  virtual ~TVelConnection();
  TVelConnection(const TVelConnection&) = delete;
  TVelConnection& operator=(const TVelConnection&) = delete;

  // Opens the connection at once; a failure raises EVelError with the
  // engine's message.
  static std::unique_ptr<TVelConnection> Open(const QString& connectionString,
                                              const TVelOpenOptions& options = {});

  TVelDbEngine Engine() const { return FEngine; }
  const QString& ConnectionString() const { return FConnectionString; }

  // Runs a statement; returns the number of rows it changed.
  int Execute(const QString& sql, const QVariantList& params = {});
  // Runs a query and reads every row into a new recordset with typed fields.
  TVelRecordsetPtr Query(const QString& sql, const QVariantList& params = {});
  // The first column of the first row, or Null when there is no row.
  QVariant QueryValue(const QString& sql, const QVariantList& params = {});
  // The same without the dialect translation: SQL of the engine itself.
  int ExecuteNative(const QString& sql, const QVariantList& params = {});
  TVelRecordsetPtr QueryNative(const QString& sql, const QVariantList& params = {});
  // The first row of a native query as values (Null as an invalid QVariant),
  // an empty list when there is none: a one-row read without a recordset,
  // for what every call of the business server reads.
  QVariantList QueryRowNative(const QString& sql, const QVariantList& params = {});
  // Runs a native query and hands each row to OnRow as it is read, without
  // a recordset: for large reads whose rows are looked at once. An
  // exception from OnRow ends the read and passes on.
  void QueryEachNative(const QString& sql, const QVariantList& params, const TVelRowHandler& OnRow);

  // Appends every row of a recordset (all its rows, whatever its filter)
  // to a table in one go: field i goes into columns[i]. Table and column
  // names are plain names the caller checked; values are never spliced.
  // SQLite runs one prepared statement per row; PostgreSQL streams the rows
  // through COPY. Raises EVelDatabaseError as Execute does (a refused row
  // fails the whole call; the caller's transaction holds what went before).
  void BulkInsert(const QString& table, const QStringList& columns, const TVelRecordset& rows);
  // The same for rows that come in several recordsets, as one load: SQLite
  // runs the prepared statement per row; PostgreSQL streams every row of
  // the load through one COPY, so the server stores rows while the caller
  // reads the next ones. Until the load is finished or dropped the
  // connection runs nothing else, and no statement time-out cuts it short.
  virtual std::unique_ptr<TVelBulkInsert> OpenBulkInsert(const QString& table, const QStringList& columns);

  // Runs a query of the engine's own SQL without parameters and hands its
  // rows out a part at a time. PostgreSQL reads them through COPY … TO
  // STDOUT: the server produces rows ahead while the caller works on the
  // last part, and memory stays at one part. Other engines run the query
  // whole and hand it out in parts. Until every row was read or the stream
  // is dropped the connection runs nothing else (PostgreSQL: dropping it
  // early cancels the statement, which fails the transaction under way),
  // and no statement time-out cuts it short.
  virtual std::unique_ptr<TVelRowStream> OpenRowStream(const QString& sql);

  // The SQL the translator makes of a text for this engine.
  virtual QString Translate(const QString& sql) const;

  // Transactions do not nest: BeginTrans inside one raises.
  void BeginTrans(const TVelBeginOptions& Options = {});
  void CommitTrans();
  void RollbackTrans();
  bool InTransaction() const { return FInTransaction; }
  // While on, a statement that would change the database is refused before
  // it runs, as in a read-only transaction (SQLite; PostgreSQL callers use
  // SET TRANSACTION READ ONLY). Unlike PRAGMA query_only it leaves the
  // connection's kept statements valid.
  void SetRefuseWrites(bool on) { FRefusingWrites = on; }

  // Seconds a statement may run before it is cancelled (0 = no limit).
  int CommandTimeout() const { return FCommandTimeout; }
  void SetCommandTimeout(int seconds);

  // Whether a table of that name exists (capitals ignored).
  virtual bool TableExists(const QString& tableName) = 0;
  // False once the link to the server is lost (a file never loses it).
  virtual bool Connected() const { return true; }

  // Statements run here that changed tables (CREATE, ALTER, DROP).
  int SchemaChanges() const { return FSchemaChanges; }
  // Forgets what the connection learnt of the tables' shape, after another
  // connection (of this program or another) changed them.
  virtual void ForgetTableFacts() { FKnownColumns.clear(); }
  // The columns of a table (name and declared type, in table order) as a
  // caller read them from the catalogue through this connection; kept until
  // a statement here changes tables or ForgetTableFacts. Null: not known.
  using TVelColumnShape = QVector<QPair<QString, QString>>;
  const TVelColumnShape* KnownColumns(const QString& table);
  void RememberColumns(const QString& table, const TVelColumnShape& shape);
  // The database's change stamp that the connection's knowledge of the
  // tables is from (-1: none yet); kept by the business server.
  qint64 FactsStamp() const { return FFactsStamp; }
  void SetFactsStamp(qint64 stamp) { FFactsStamp = stamp; }

  // Writes (INSERT, UPDATE, DELETE, REPLACE) run here that name one of the
  // watched tables. The business server watches the suite's design tables
  // (process-wide) and keeps what it read of them in DesignFacts.
  static void SetWatchedTables(const QStringList& tables);
  int WatchedWrites() const { return FWatchedWrites; }
  // The business server's "design" change stamp as it last read it (-1:
  // none) and what it derived from the design under that stamp. The slot
  // is the server's own; the connection only keeps it with its thread.
  qint64 DesignStamp() const { return FDesignStamp; }
  void SetDesignStamp(qint64 stamp) { FDesignStamp = stamp; }
  std::shared_ptr<void>& DesignFacts() { return FDesignFacts; }

protected:
  TVelConnection(TVelDbEngine engine, QString connectionString);
  virtual int DoExecute(const QString& sql, const QVariantList& params) = 0;
  virtual TVelRecordsetPtr DoQuery(const QString& sql, const QVariantList& params) = 0;
  // By DoQuery unless an engine reads the row itself.
  virtual QVariantList DoQueryRow(const QString& sql, const QVariantList& params);
  virtual void DoQueryEach(const QString& sql, const QVariantList& params, const TVelRowHandler& OnRow) = 0;
  virtual void DoSetCommandTimeout(int seconds) = 0;
  // The statement that starts a transaction with these options.
  virtual QString BeginSql(const TVelBeginOptions& Options) const;
  // Runs the statement that begins, commits or rolls back a transaction.
  virtual void DoBegin(const QString& sql) { DoExecute(sql, {}); }
  virtual void DoEnd(const QString& sql) { DoExecute(sql, {}); }
  void CheckThread() const;
  // Translate() once per distinct text: the system runs the same few
  // statements over and over.
  struct TTranslatedSql {
    QString Sql;
    bool Several = false;  // more than one statement
  };
  // A copy: the statement it runs may translate others meanwhile.
  TTranslatedSql Translated(const QString& sql);
  // The text a caller gave Query/QueryNative, before translation; a
  // DoQuery takes it (and clears it) to name its fields as written.
  QString FSourceSql;
  // Inside a transaction begun with ReadOnly, or while RefuseWrites is on.
  bool ReadingOnly() const { return FReadingOnly || FRefusingWrites; }
  // Counts what a statement about to run changes (tables, watched tables).
  void NoteWrite(const QString& sql);

private:
  class TRowByRowInsert;
  friend class TRowByRowInsert;
  QHash<QString, TTranslatedSql> FTranslated;
  // The last text Translated and NoteWrite were given and what they found:
  // a loop runs one text row after row, and comparing it with the last
  // costs less than hashing it.
  QString FLastSource;
  TTranslatedSql FLastTranslated;
  bool FHasLastTranslated = false;
  QString FLastWriteSql;
  quint8 FLastWriteKind = 0;
  bool FHasLastWrite = false;
  TVelDbEngine FEngine;
  QString FConnectionString;
  int FCommandTimeout = 600;
  // What NoteWrite judged of each text: table changes, watched writes.
  QHash<QString, quint8> FWriteKinds;
  int FWriteKindsGeneration = -1;
  int FSchemaChanges = 0;
  int FWatchedWrites = 0;
  qint64 FFactsStamp = -1;
  qint64 FDesignStamp = -1;
  std::shared_ptr<void> FDesignFacts;
  QHash<QString, TVelColumnShape> FKnownColumns;  // by table name in small letters
  int FKnownColumnsAt = 0;                         // FSchemaChanges they were read at
  bool FInTransaction = false;
  bool FReadingOnly = false;
  bool FRefusingWrites = false;
  Qt::HANDLE FThread;
};

using TVelConnectionPtr = std::unique_ptr<TVelConnection>;

// The recordset of a query result: fields in result order (a repeated or
// empty column name gets "_2", "_3", ...), rows already of the fields' types.
TVelRecordsetPtr VelMakeQueryRecordset(const QVector<TVelFieldDef>& fields, std::vector<QVector<QVariant>>&& rows);

// The text a value binds as where the engine stores dates and times as
// text: "yyyy-MM-dd", "hh:mm:ss", "yyyy-MM-dd hh:mm:ss".
QString VelDateTimeParamText(const QVariant& value);

// "yyyy-MM-dd", "hh:mm:ss" and "yyyy-MM-dd hh:mm:ss" (or with T; anything
// after the seconds is ignored) read from UTF-8 without intermediate strings.
bool VelParseIsoDate(const char* p, int len, QDate& d);
bool VelParseIsoTime(const char* p, int len, QTime& t);
bool VelParseIsoDateTime(const char* p, int len, QDateTime& dt);

// Rolls the transaction back when it goes out of scope without Commit
// (an exception, an early return).
class TVelTransaction {
public:
  explicit TVelTransaction(TVelConnection& connection, const TVelBeginOptions& options = {});
  ~TVelTransaction();
  TVelTransaction(const TVelTransaction&) = delete;
  TVelTransaction& operator=(const TVelTransaction&) = delete;
  void Commit();
  void Rollback();

private:
  TVelConnection& FConnection;
  bool FOpen = true;
};

// The calling thread's connection for that connection string, opened on
// first use and kept until the thread ends (or VelCloseThreadConnections);
// a connection whose server link broke is opened again.
TVelConnection& VelThreadConnection(const QString& connectionString, const TVelOpenOptions& options = {});
void VelCloseThreadConnections();
