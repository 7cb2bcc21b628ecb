#include "core/VelSelectSqlGenerator.h"

#include "base/VelError.h"

TVelSelectSqlGenerator::TVelSelectSqlGenerator(TVelDataSchema* DataSchema)
    : TVelSqlGenerator(), FDataSchema(DataSchema) {}

TVelSelectSqlGenerator::TVelSelectSqlGenerator(TVelDatabaseKind DatabaseKind, TVelDataSchema* DataSchema)
    : TVelSqlGenerator(DatabaseKind), FDataSchema(DataSchema) {}

void TVelSelectSqlGenerator::DoGen() {
  if (FDataSchema->Tables().isEmpty())
    throw EVelError(QStringLiteral("由于不能确定查询的表名，无法进行SQL的生成。"));
  const QString table = FDataSchema->Tables().first();

  QString prefix = QStringLiteral("SELECT     ");
  if (FDistinct) {
    FSelectLines << QStringLiteral("SELECT     DISTINCT ");
    prefix = QString(11, QLatin1Char(' '));
  }
  bool first = true;
  for (int i = 0; i < FDataSchema->ColumnCount(); ++i) {
    const TVelDataColumnInfo* c = FDataSchema->Column(i);
    if (c->TableName().compare(table, Qt::CaseInsensitive) != 0) continue;
    const QString line = QStringLiteral("%1.%2 AS %3").arg(table, c->FieldName(), c->FullName());
    FSelectLines << (first ? prefix : QStringLiteral("         , ")) + line;
    first = false;
  }
  // A table without columns still writes the first line alone.
  if (first && !FDistinct) FSelectLines << prefix;

  FLines = FSelectLines;
  // Only the first table is selected, and no joins are written: so no
  // brackets for further tables either (they would never be closed).
  FLines << QStringLiteral("FROM       ") + table;
  FLines << QStringLiteral("$wherestr");
  const QString crlf = QStringLiteral("\r\n");
  FSqlString.clear();
  for (const QString& l : FLines) FSqlString += l + crlf;
}
