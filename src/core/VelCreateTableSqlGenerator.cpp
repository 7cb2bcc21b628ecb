/*
 * Turns a table schema into SQL text: one CREATE TABLE statement, then a CREATE INDEX statement
 * for each index. Column definitions come from the dialect context of the database kind, which the
 * free function for altering a column uses as well. DoGen collects the statements in FSqlStrings
 * and Item reads them by position, so position 0 is the table statement once DoGen has run.
 */
#include "core/VelCreateTableSqlGenerator.h"

#include "core/VelDatabaseFactory.h"
#include "base/VelError.h"

TVelCreateTableSqlGenerator::TVelCreateTableSqlGenerator(TVelTableSchema* TableSchema)
    : TVelSqlGenerator(), FTableSchema(TableSchema) {}

TVelCreateTableSqlGenerator::TVelCreateTableSqlGenerator(TVelDatabaseKind DatabaseKind, TVelTableSchema* TableSchema)
    : TVelSqlGenerator(DatabaseKind), FTableSchema(TableSchema) {}

QString TVelCreateTableSqlGenerator::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EVelListError(QStringLiteral("列表序号 %1 越界。").arg(Index));
  return FSqlStrings[Index];
}

void TVelCreateTableSqlGenerator::DoGen() {
  const TVelDatabaseContext& dialect = RequireDatabaseContext(FDatabaseKind);
  const QString table = FTableSchema->TableName();
  // The whole statement is built before anything is added, so a column the
  // dialect refuses leaves the list without the table.
  QStringList lines;
  lines << QStringLiteral("CREATE TABLE ") + table << QStringLiteral("(    ");
  // The first entry gets blanks and each later one a leading comma. The key constraint takes
  // whatever separator is current, so it is joined correctly even when the schema has no fields.
  QString separator = QStringLiteral("     ");
  for (int i = 0; i < FTableSchema->FieldCount(); ++i) {
    lines << separator + dialect.GetCreateFieldSql(*FTableSchema->Field(i));
    separator = QStringLiteral("   , ");
  }
  // The constraint refers to a column rid, so a schema without that column needs CreatePrimaryKey
  // switched off.
  if (FCreatePrimaryKey) lines << separator + QStringLiteral("CONSTRAINT pki_") + table + QStringLiteral(" PRIMARY KEY(rid)");
  lines << QStringLiteral(")");
  FSqlStrings << lines.join(QChar(13));

  for (int i = 0; i < FTableSchema->IndexCount(); ++i) {
    const TVelIndexInfo* index = FTableSchema->Index(i);
    FSqlStrings << (index->Unique() ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ")) +
                       index->Name() + QStringLiteral(" ON ") + table + QStringLiteral("(") +
                       index->Fields().join(QStringLiteral(", ")) + QStringLiteral(")");
  }
}

QString AlterColumnSql(TVelDatabaseKind DatabaseKind, const QString& TableName, const TVelFieldInfo& Field) {
  return QStringLiteral("ALTER TABLE ") + TableName + QStringLiteral(" ALTER COLUMN ") +
         RequireDatabaseContext(DatabaseKind).GetCreateFieldSql(Field);
}
