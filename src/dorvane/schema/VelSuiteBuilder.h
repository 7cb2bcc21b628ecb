#pragma once
// Creates an account suite on an empty database: the tables of
// VelSuiteSchema, the schema version in sys_param, then seed rows.
//
// Seed files are JSON (data/suite/*.json):
//   { "tables": { "<table>": [ { "<column>": value, ... }, ... ] },
//     "users":  [ { "sUserCode": ..., "sUserName": ..., "iLevel": n,
//                   "password": "...", <other sys_user columns> } ] }
// Columns not named take their defaults; a user's password is stored only
// as its salted hash in sys_credential. The suite's own tables are filled
// first; a table that is not the suite's own is a business table: it is
// made from its data design (sys_data/sys_element rows of this or an
// earlier seed, see VelDesignedTables) before its rows go in, and a table
// no design names fails the seed. A text "[$-n]" in a value is the day n
// days before today ("yyyy-MM-dd"), "[$-n:yyyyMM]" the same day in that
// pattern, so demo rows keep their age whenever the suite is made.
#include "dorvane/schema/VelSuiteSchema.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>
#include <functional>

class TVelConnection;

namespace VelSuiteBuilder {

TVelSuiteEngine EngineOf(const TVelConnection& connection);

// Creates every table and records the schema version; raises EVelError
// when the database already holds a suite.
void CreateSchema(TVelConnection& connection);

// Adds the rows of a seed (the text of a seed file); a row of a table with
// a primary key replaces the row of the same key. Raises EVelError on a
// malformed seed, an unknown table or column.
void ApplySeed(TVelConnection& connection, const QByteArray& seedJson);
void ApplySeedFile(TVelConnection& connection, const QString& fileName);

// Inserts one row; values by column name (capitals ignored). Returns
// nothing; raises on an unknown column.
void InsertRow(TVelConnection& connection, const QString& table, const QVariantMap& values);

// Adds a user with its password hash.
void AddUser(TVelConnection& connection, const QVariantMap& userColumns, const QString& password);

// A whole suite on an empty database: schema, then the seeds in order;
// with newIdentity the suite gets its own identity (运行信息.帐套标识).
void CreateSuite(TVelConnection& connection, const QStringList& seedFiles, bool newIdentity);
// The same as a SQLite suite file, written under a temporary name and put
// in place only when complete; the result is one self-contained file.
// Complete, when given, runs on the seeded file before it is put in place
// (with the file's connection string) to add what the seeds cannot hold;
// this thread's connections are closed after it. Any error leaves the
// file as it was.
void CreateSqliteFile(const QString& fileName, const QStringList& seedFiles, bool newIdentity,
                      const std::function<void(const QString& connectionString)>& complete = {});

// One numbered step of the suite's schema: what its version added. The
// tables, columns and indexes of the current schema that a suite lacks are
// added whatever its version; a step names them, and Run does what adding
// cannot (rows to fill, data to move).
struct TVelUpgradeStep {
  int Version = 0;
  const char* Adds = "";   // what the version adds, in words
  QStringList Tables;      // suite tables first made at this version
  QStringList Columns;     // "table.column" added to tables made before
  QStringList Functions;   // functions the template seed first shipped then
  QStringList Datas;       // data designs the template seed first shipped then
  std::function<void(TVelConnection&)> Run;  // may be empty
};
// Every step after the first version, oldest first; the last one is
// VelSuiteSchemaVersion.
const QVector<TVelUpgradeStep>& UpgradeSteps();

// Brings a suite of an older schema version up to date: adds missing
// tables, columns and indexes, runs the steps after the suite's version,
// and records the current version. Runs in the caller's transaction. A
// suite of the current version is left as it is.
void UpgradeSchema(TVelConnection& connection);

// Adds the template seed's rows of these functions (every seed row naming
// the function) and data designs (every other seed row naming the data)
// that the suite lacks: a function or data design the suite already has,
// the suite's own or a designer's, is left alone.
void AddSeedFunctions(TVelConnection& connection, const QStringList& functions, const QStringList& datas);

// The schema version recorded in the suite; 0 when there is none.
int StoredSchemaVersion(TVelConnection& connection);

// The suite's "schema" change stamp (0 before the first change), and one
// step on of it, in the caller's transaction: every call that changes
// tables moves it, so the servers of one suite see it on their next call.
qint64 ChangeStamp(TVelConnection& connection);
// Both change stamps in one read: "schema" (0 when absent) and "design"
// (-1 when absent: then nothing may be kept under it).
struct TVelChangeStamps {
  qint64 Schema = 0;
  qint64 Design = -1;
};
TVelChangeStamps ChangeStamps(TVelConnection& connection);
void MoveChangeStamp(TVelConnection& connection);

// Numbers identity columns after rows were written with explicit rid
// values (PostgreSQL only; SQLite needs nothing).
void ResetIdentities(TVelConnection& connection);
// Numbers one table's identity after its highest rid (PostgreSQL; a table
// without an identity column is left alone).
void ResetIdentity(TVelConnection& connection, const QString& table);

// A seed value with its relative dates filled ("[$-n]", "[$+n]",
// "[$-n:pattern]", "[$-nM:pattern]") or its password hashed
// ("[$hash:text]"); other values unchanged.
QVariant SeedValue(const QVariant& value);

}  // namespace VelSuiteBuilder
