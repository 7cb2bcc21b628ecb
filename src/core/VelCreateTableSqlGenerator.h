#pragma once
// CREATE TABLE and CREATE INDEX statements of a table schema, in the
// dialect of the generator's kind.
#include "core/VelSqlGenerator.h"
#include "core/VelTableSchema.h"

#include <QStringList>

class TVelCreateTableSqlGenerator : public TVelSqlGenerator {
public:
  // The schema stays the caller's.
  explicit TVelCreateTableSqlGenerator(TVelTableSchema* TableSchema);
  TVelCreateTableSqlGenerator(TVelDatabaseKind DatabaseKind, TVelTableSchema* TableSchema);

  // The table statement first, then one per index.
  int Count() const { return int(FSqlStrings.size()); }
  QString Item(int Index) const;
  bool CreatePrimaryKey() const { return FCreatePrimaryKey; }
  void SetCreatePrimaryKey(bool v) { FCreatePrimaryKey = v; }

protected:
  void DoGen() override;

private:
  TVelTableSchema* FTableSchema;
  QStringList FSqlStrings;
  bool FCreatePrimaryKey = true;
};

// The statement that gives a column of a table a new definition (type, size,
// NOT NULL) in the dialect of the kind: "ALTER TABLE t ALTER COLUMN " and
// the column definition. Run through the connection, so on SQLite it becomes
// a rebuild of the table that keeps its rows, indexes and rid numbering.
QString AlterColumnSql(TVelDatabaseKind DatabaseKind, const QString& TableName, const TVelFieldInfo& Field);
