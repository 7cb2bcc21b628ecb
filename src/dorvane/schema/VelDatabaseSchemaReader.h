#pragma once
// What a database holds, read from its own catalogue (SQLite's
// sqlite_master and index pragmas, PostgreSQL's pg_catalog), on a borrowed
// connection of either engine: table names, indexes and their columns, and
// the statements that make one table again in a chosen dialect.
#include "core/VelDatabase.h"

#include <QSet>
#include <QStringList>

class TVelConnection;

class TVelDatabaseSchemaReader {
public:
  explicit TVelDatabaseSchemaReader(TVelConnection& AConnection) : FConnection(AConnection) {}

  // The tables (not views); the engine's own only when asked for.
  void GetTableNames(QStringList& TableNames, bool IncludeSystemTables = false);
  // Appends the names of the table's indexes, each once: the unique ones
  // or the others, never a primary key's.
  void GetIndexNames(const QString& TableName, bool UniqueIndex, QStringList& IndexNames);
  // Appends the index's columns in their order; an index on lower(col)
  // gives col.
  void GetIndexFieldNames(const QString& TableName, const QString& IndexName, QStringList& FieldNames);
  void GetUniqueIndexNames(const QString& TableName, QStringList& UniqueIndexNames) {
    GetIndexNames(TableName, true, UniqueIndexNames);
  }
  void GetUniqueIndexFieldNames(const QString& TableName, const QString& UniqueIndexName, QStringList& FieldNames) {
    GetIndexFieldNames(TableName, UniqueIndexName, FieldNames);
  }
  // The CREATE TABLE statement, then one per index, in the kind's dialect:
  // a suite table as the suite schema defines it, a designed business table
  // as its design does, any other from its columns and indexes.
  void GetCreateTableSqlStrings(const QString& TableName, TVelDatabaseKind DatabaseKind, QStringList& SqlStrings);

private:
  bool IsPg() const;
  // The columns (in small letters) that take Null, and whether the rid is
  // the table's primary key.
  void GetColumnRules(const QString& TableName, QSet<QString>& Nullable, bool& RidKey);
  TVelConnection& FConnection;
};
