#pragma once
// The account suite's own tables, described once and turned into the DDL of
// either engine (a SQLite file or a PostgreSQL database).
//
// Every table is a list of columns of a few kinds; the engine decides the
// column type. Texts are NOT NULL with '' as default and compare ignoring
// capitals on both engines (COLLATE NOCASE on SQLite, citext on
// PostgreSQL), as the system expects; numbers are NOT NULL with 0 as
// default; memos and blobs may be Null. Dates and times are stored as text
// ("yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss"), as everywhere in a suite. Names
// are written unquoted, so PostgreSQL folds them to small letters; the
// select lists of VelSelectList give the result columns back their
// spelling here.
//
// The schema version is kept in sys_param (运行信息 / 架构版本). A change of
// the tables raises VelSuiteSchemaVersion and adds one numbered step to
// VelSuiteBuilder::UpgradeSteps naming what it adds; a suite of an older
// version is brought up to date when the business server first opens it:
// missing tables, columns and indexes are added, then the steps after its
// version run (VelSuiteBuilder::UpgradeSchema).
#include <QString>
#include <QStringList>
#include <QVector>

enum class TVelSuiteEngine { seSQLite, sePostgreSQL };

enum class TVelColumnKind {
  ckIdentity,  // rid: integer key numbered by the database
  ckInteger,   // 32-bit integer, 0 by default
  ckBigInt,    // 64-bit integer, 0 by default (sizes of files)
  ckFloat,     // double, 0 by default
  ckString,    // text of at most Size characters, '' by default
  ckMemo,      // long text, may be Null
  ckBlob,      // bytes, may be Null
  ckDate,      // "yyyy-MM-dd" as text
  ckDateTime,  // "yyyy-MM-dd hh:mm:ss" as text
};

struct TVelColumnDef {
  QString Name;
  TVelColumnKind Kind = TVelColumnKind::ckString;
  int Size = 0;
};

struct TVelIndexDef {
  QString Name;
  QStringList Columns;
  bool Unique = false;
  // Compare the (text) columns ignoring capitals: lower(col) in the index.
  bool CaseInsensitive = false;
};

struct TVelTableDef {
  QString Name;
  QString Caption;
  QVector<TVelColumnDef> Columns;
  QStringList PrimaryKey;  // empty when the identity column is the key
  QVector<TVelIndexDef> Indexes;

  const TVelColumnDef* FindColumn(const QString& name) const;
  QStringList ColumnNames() const;
};

constexpr int VelSuiteSchemaVersion = 57;
// The version of the system tables this release writes (运行信息.系统表版本),
// which a later release's data upgrade reads from this suite.
inline constexpr const char* VelSystemTableVersion = "V5.00.001";

// Every table of a suite, in creation order.
const QVector<TVelTableDef>& VelSuiteTables();
// The table of that name (capitals ignored), or nullptr.
const TVelTableDef* VelFindSuiteTable(const QString& name);

// What client SQL (QueryBySQL) may read of the suite's own tables below
// the administrator level: the few tables the client's own windows read,
// and the per-user tables, limited to the caller's own rows. The users,
// grants, credentials, log-on sessions, the operation log and the
// deployment are refused outright.
struct TVelOwnRowsTable {
  const char* Table;
  const char* OwnerColumn;  // holds the user name
  // Private rows (messages, memos, shortcuts): every caller, administrators
  // too, reads and changes only their own, through the data object as
  // through QueryBySQL, and a new row belongs to the caller.
  bool Private;
};
bool VelIsCommonSuiteTable(const QString& name);
const TVelOwnRowsTable* VelFindOwnRowsTable(const QString& name);
bool VelIsRestrictedSuiteTable(const QString& name);
// Columns no answer of the data object carries, whoever asks: the stored
// content of documents and attachments (read only through their content
// operations, which check the document's rights and password) and the
// hash of a document's password.
bool VelIsWithheldColumn(const QString& table, const QString& column);
// The pay columns of the employee file (emp_employee): withheld from
// callers without rights in 人事管理.
bool VelIsPayColumn(const QString& table, const QString& column);
// True for a table with a column either rule above may withhold.
bool VelHasWithheldColumns(const QString& table);

// The steps of records under way and their log (sys_flow_to,
// sys_flow_log): only the workflow object writes them.
bool VelIsWorkflowTable(const QString& name);

// CREATE TABLE and CREATE INDEX statements of every table for the engine.
QStringList VelSuiteDDL(TVelSuiteEngine engine);
QStringList VelTableDDL(const TVelTableDef& table, TVelSuiteEngine engine);
// "ALTER TABLE … ADD COLUMN …" of one (non-identity) column.
QString VelAddColumnDDL(const TVelTableDef& table, const TVelColumnDef& column, TVelSuiteEngine engine);
// The CREATE INDEX statements of a table, each "IF NOT EXISTS".
QStringList VelIndexDDL(const TVelTableDef& table, bool ifNotExists);

// The operation log's ids on SQLite: rid is the row id itself, without
// the engine's AUTOINCREMENT counter (that counter is one more page written
// with every log line). An id is still never handed out twice: a trigger
// keeps the highest id of lines deleted while they were the newest in
// sys_stamp ("log"), and a line written by the server takes the next id
// above both that and the newest line (VelLogIdSql). On PostgreSQL the
// identity's sequence does it; there are no statements.
QStringList VelLogIdDDL(TVelSuiteEngine engine);
// The value of rid for a new log line on SQLite (an expression).
QString VelLogIdSql();

// The tables that make up the suite's design (data, elements, functions,
// logic, posting functions, correction methods), in small letters. Every write to them, whoever makes it, moves
// the "design" change stamp through a trigger, so a server may keep what
// it read of them for as long as the stamp stands.
const QStringList& VelDesignTables();
// The triggers (and on PostgreSQL their function) that move the stamp,
// and the stamp's row; each statement can run again over what it made.
QStringList VelDesignStampDDL(TVelSuiteEngine engine);

// The attendance tables whose rows a punch judgement is made of (punches,
// schedules, shifts, results). Every write to them moves the "punch"
// change stamp through a trigger: on PostgreSQL by one before each statement
// (the stamp's row locked until the writer commits), on SQLite (one writer at a
// time) from an odd value to the next even one only, so a million row
// writes test the stamp rather than write it. The punch judge records the
// odd value its judgement holds for and judges again only when the stamp
// has moved.
const QStringList& VelPunchStampTables();
// The punch stamp's triggers (and on PostgreSQL their function), their
// names, and the stamp's row; creating them moves the stamp, so nothing
// judged while a trigger was missing is taken as standing.
QStringList VelPunchStampDDL(TVelSuiteEngine engine);
QStringList VelPunchStampTriggers(TVelSuiteEngine engine);

// "col AS "col", ..." for a SELECT of these columns (all when empty), so
// both engines answer with the columns spelled as described. With a
// prefix ("u.") every column is qualified.
QString VelSelectList(const TVelTableDef& table, const QStringList& columns = {}, const QString& prefix = {});
QString VelSelectList(const QString& tableName, const QStringList& columns = {}, const QString& prefix = {});
