/*
 * Reads tables, indexes and column rules from the PostgreSQL or SQLite catalogue and produces
 * CREATE statements for either dialect. Where a query differs by engine, both forms mostly return
 * the same columns in the same order, so one loop can read either result. GetCreateTableSqlStrings
 * takes the definition from the suite's own tables, then from a stored design, and last from the
 * live table, where the other methods supply the column rules and indexes. The name-listing
 * methods append to the caller's list, while GetCreateTableSqlStrings clears its list first.
 */
#include "dorvane/schema/VelDatabaseSchemaReader.h"

#include "base/VelError.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelDataTypes.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"

#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace VelDatabaseSchemaReaderImpl {

// "lower((scode)::text)", "lower(sCode)", "\"sCode\"" -> the column.
QString ColumnOf(QString expression) {
  // For "lower((scode)::text)" this pattern leaves "(scode)::text", removing the cast leaves
  // "(scode)", and dropping the parentheses leaves "scode".
  static const QRegularExpression lower(QStringLiteral("^\\s*lower\\s*\\((.*)\\)\\s*$"), QRegularExpression::CaseInsensitiveOption);
  // Covers a length too, as in "::character varying(20)". Casts must be removed before the
  // parentheses, or the digits of the length would stay in the name.
  static const QRegularExpression cast(QStringLiteral("::[a-z ]+(\\([0-9, ]*\\))?"), QRegularExpression::CaseInsensitiveOption);
  QRegularExpressionMatch m = lower.match(expression);
  if (m.hasMatch()) expression = m.captured(1);
  expression.remove(cast);
  expression.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char('"'));
  return expression.trimmed();
}

// A column's type for the generator: dates stay dates, and a text the
// catalogue gives no length is a text of any length.
TVelDataType DataTypeOf(const TVelFieldDef& f) {
  switch (f.DataType) {
    case TVelFieldType::ftDate: return dtDate;
    case TVelFieldType::ftTime: return dtTime;
    case TVelFieldType::ftDateTime: return dtDateTime;
    default: break;
  }
  const TVelDataType type = FieldTypeToDataType(f.DataType);
  // A string of size 50 stays a string; one of size 0 or less becomes text.
  return type == dtString && f.Size <= 0 ? dtText : type;
}

}  // namespace VelDatabaseSchemaReaderImpl


// Any engine other than PostgreSQL gets the SQLite queries.
bool TVelDatabaseSchemaReader::IsPg() const { return FConnection.Engine() == TVelDbEngine::dePostgreSQL; }

// Without system tables, PostgreSQL is limited to the current schema and SQLite leaves out names
// that begin with "sqlite". Names are appended in sorted order.
void TVelDatabaseSchemaReader::GetTableNames(QStringList& TableNames, bool IncludeSystemTables) {
  TVelRecordsetPtr rs =
      IsPg() ? FConnection.QueryNative(IncludeSystemTables
                                           ? QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_type = 'BASE TABLE' "
                                                            "ORDER BY table_name")
                                           : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE table_type = 'BASE TABLE' "
                                                            "AND table_schema = current_schema() ORDER BY table_name"))
             : FConnection.QueryNative(IncludeSystemTables
                                           ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")
                                           : QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite%' "
                                                            "ORDER BY name"));
  for (int r = 0; r < rs->RecordCount(); ++r) TableNames << rs->TextAt(r, 0);
}

// Lists either the unique or the other indexes, so a caller who wants both calls it twice. The
// primary key's index is left out, since the table's own definition makes it. PostgreSQL folds
// unquoted names to lower case, hence lower(?) around the table name.
void TVelDatabaseSchemaReader::GetIndexNames(const QString& TableName, bool UniqueIndex, QStringList& IndexNames) {
  TVelRecordsetPtr rs =
      IsPg() ? FConnection.QueryNative(QStringLiteral("SELECT c.relname, CASE WHEN i.indisunique THEN 1 ELSE 0 END FROM pg_index i "
                                                      "JOIN pg_class c ON c.oid = i.indexrelid JOIN pg_class t ON t.oid = i.indrelid "
                                                      "JOIN pg_namespace n ON n.oid = t.relnamespace "
                                                      "WHERE n.nspname = current_schema() AND t.relname = lower(?) AND NOT i.indisprimary "
                                                      "ORDER BY c.relname"),
                                       {TableName})
             : FConnection.QueryNative(QStringLiteral("SELECT name, \"unique\" FROM pragma_index_list(?) WHERE origin <> 'pk' ORDER BY name"),
                                       {TableName});
  for (int r = 0; r < rs->RecordCount(); ++r) {
    const QString name = rs->TextAt(r, 0);
    // A name already in the caller's list, in whatever case, is not added again.
    if ((rs->IntegerAt(r, 1) != 0) == UniqueIndex && !IndexNames.contains(name, Qt::CaseInsensitive)) IndexNames << name;
  }
}

void TVelDatabaseSchemaReader::GetIndexFieldNames(const QString& TableName, const QString& IndexName, QStringList& FieldNames) {
  if (IsPg()) {
    // The series gives one row for each index column, and pg_get_indexdef returns that column's
    // text, which may be an expression. ColumnOf reduces it to the column.
    TVelRecordsetPtr rs = FConnection.QueryNative(
        QStringLiteral("SELECT pg_get_indexdef(i.indexrelid, k, true) FROM pg_index i JOIN pg_class c ON c.oid = i.indexrelid "
                       "JOIN pg_class t ON t.oid = i.indrelid JOIN pg_namespace n ON n.oid = c.relnamespace, "
                       "generate_series(1, i.indnatts) k WHERE n.nspname = current_schema() AND t.relname = lower(?) "
                       "AND c.relname = lower(?) ORDER BY k"),
        {TableName, IndexName});
    for (int r = 0; r < rs->RecordCount(); ++r) FieldNames << VelDatabaseSchemaReaderImpl::ColumnOf(rs->TextAt(r, 0));
    return;
  }
  // An expression (lower(col)) has no column name in the pragma: the
  // index's own statement names it.
  TVelRecordsetPtr rs = FConnection.QueryNative(QStringLiteral("SELECT name FROM pragma_index_xinfo(?) WHERE key = 1 ORDER BY seqno"), {IndexName});
  QStringList expressions;
  const TVelRecordsetPtr index =
      FConnection.QueryNative(QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'index' AND name = ?"), {IndexName});
  const QString text = index->RecordCount() && !index->IsNullAt(0, 0) ? index->TextAt(0, 0) : QString();
  if (!text.isEmpty()) {
    // The search starts at " ON " so that the parenthesis found is the one opening the column
    // list.
    const int open = text.indexOf(QLatin1Char('('), text.indexOf(QStringLiteral(" ON "), 0, Qt::CaseInsensitive));
    // Splits the list at commas of depth 1. "(lower(sCode), iNo)" gives "lower(sCode)" and " iNo",
    // and a comma inside a function call does not split. The loop stops at the closing
    // parenthesis, so a WHERE clause after it is not read.
    int depth = 0, start = open + 1;
    for (int i = open; i >= 0 && i < text.size(); ++i) {
      if (text[i] == QLatin1Char('(')) ++depth;
      if (text[i] == QLatin1Char(')') && --depth == 0) {
        expressions << text.mid(start, i - start);
        break;
      }
      if (text[i] == QLatin1Char(',') && depth == 1) {
        expressions << text.mid(start, i - start);
        start = i + 1;
      }
    }
  }
  for (int r = 0; r < rs->RecordCount(); ++r) {
    if (!rs->IsNullAt(r, 0)) {
      FieldNames << rs->TextAt(r, 0);
    } else if (r < expressions.size()) {
      QString e = expressions[r];
      // ColumnOf recognises lower(...) only when nothing but blanks follows it, so these endings
      // go first: "lower(sCode) COLLATE NOCASE DESC" becomes "lower(sCode)".
      e.remove(QRegularExpression(QStringLiteral("\\s+COLLATE\\s+\\w+|\\s+(ASC|DESC)\\s*$"), QRegularExpression::CaseInsensitiveOption));
      FieldNames << VelDatabaseSchemaReaderImpl::ColumnOf(e);
    }
  }
}

// Adds the columns that accept Null to Nullable in lower case, so callers must lower a name before
// looking it up. RidKey becomes true only when rid alone is the primary key.
void TVelDatabaseSchemaReader::GetColumnRules(const QString& TableName, QSet<QString>& Nullable, bool& RidKey) {
  RidKey = false;
  // The third column is 1 only for a key of a single column; the columns of a composite key get 0.
  TVelRecordsetPtr rs =
      IsPg() ? FConnection.QueryNative(QStringLiteral("SELECT a.attname, CASE WHEN a.attnotnull THEN 1 ELSE 0 END, "
                                                      "CASE WHEN EXISTS (SELECT 1 FROM pg_index i WHERE i.indrelid = c.oid AND i.indisprimary "
                                                      "AND i.indnatts = 1 AND i.indkey[0] = a.attnum) THEN 1 ELSE 0 END "
                                                      "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                                                      "JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                      "WHERE n.nspname = current_schema() AND c.relname = lower(?) AND a.attnum > 0 "
                                                      "AND NOT a.attisdropped"),
                                       {TableName})
             : FConnection.QueryNative(QStringLiteral("SELECT name, \"notnull\", CASE WHEN pk = 1 AND (SELECT COUNT(*) FROM pragma_table_info(?) "
                                                      "WHERE pk > 0) = 1 THEN 1 ELSE 0 END FROM pragma_table_info(?)"),
                                       {TableName, TableName});
  for (int r = 0; r < rs->RecordCount(); ++r) {
    const QString column = rs->TextAt(r, 0).toLower();
    const bool notNull = rs->IntegerAt(r, 1) != 0, key = rs->IntegerAt(r, 2) != 0;
    // SQLite can report a key column such as "rid INTEGER PRIMARY KEY" without its not-null flag,
    // so the key is tested as well.
    if (!notNull && !key) Nullable << column;
    if (column == QLatin1String("rid")) RidKey = key;
  }
}

// TableName is put into the queries as it stands, so the caller must have checked it as a plain
// name, as TVelDataTransfer does.
void TVelDatabaseSchemaReader::GetCreateTableSqlStrings(const QString& TableName, TVelDatabaseKind DatabaseKind, QStringList& SqlStrings) {
  SqlStrings.clear();
  if (const TVelTableDef* def = VelFindSuiteTable(TableName)) {
    // dbkSqlServer selects the PostgreSQL dialect here; every other kind selects SQLite.
    SqlStrings = VelTableDDL(*def, DatabaseKind == dbkSqlServer ? TVelSuiteEngine::sePostgreSQL : TVelSuiteEngine::seSQLite);
    return;
  }
  // A design, where the database is a suite (a dump file is not).
  std::unique_ptr<TVelTableSchema> schema;
  // Stays true for a stored design; only a table read from the catalogue may turn it off.
  bool createKey = true;
  // Both tables must exist before a design is looked up. The lookup can still return nothing, and
  // the live table is then read instead.
  if (FConnection.TableExists(QStringLiteral("sys_element")) && FConnection.TableExists(QStringLiteral("sys_data")))
    schema = VelDesignedTables::DesignedSchema(FConnection, TableName);
  if (!schema) {
    schema = std::make_unique<TVelTableSchema>(TableName);
    // Matches no row; the query serves only to get the field names, types and sizes.
    TVelRecordsetPtr rs = FConnection.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(TableName));
    // Such a table is made as it stands: a column that takes Null keeps
    // taking it. The rid is the key where it is the source's key, or where
    // every row has one of its own; rows with a Null or a shared rid are
    // copied into a table without key.
    QSet<QString> nullable;
    bool ridKey = false;
    GetColumnRules(TableName, nullable, ridKey);
    // COUNT(DISTINCT rid) leaves out Nulls and repeats. Rids 1, 2, 2, Null give 4 - 2 = 2 and no
    // key, while 1, 2, 3 give 0 and a key. An empty table also gives 0, so its rid becomes the
    // key.
    if (!ridKey && rs->FieldIndex(QStringLiteral("rid")) >= 0)
      ridKey = FConnection.QueryNative(QStringLiteral("SELECT COUNT(*) - COUNT(DISTINCT rid) FROM %1").arg(TableName))->IntegerAt(0, 0) == 0;
    // A key column may not hold Null, so a rid chosen as key by the count above loses its nullable
    // mark.
    if (ridKey) nullable.remove(QStringLiteral("rid"));
    for (const TVelFieldDef& f : rs->FieldDefs())
      schema->AddField(f.Name, VelDatabaseSchemaReaderImpl::DataTypeOf(f), f.Size, 0)->SetNullable(nullable.contains(f.Name.toLower()));
    createKey = ridKey;
    // GetIndexNames returns one kind at a time, so the loop value is also the uniqueness to set on
    // each index found.
    for (const bool unique : {false, true}) {
      QStringList names;
      GetIndexNames(TableName, unique, names);
      for (const QString& name : names) {
        QStringList fields;
        GetIndexFieldNames(TableName, name, fields);
        TVelIndexInfo* index = schema->AddIndex(name);
        index->SetUnique(unique);
        index->Fields() << fields;
      }
    }
  }
  // The generator gets a plain pointer; the schema stays owned by this method and lives until it
  // returns.
  TVelCreateTableSqlGenerator gen(DatabaseKind, schema.get());
  // The primary key is the rid; a table without one gets none.
  gen.SetCreatePrimaryKey(createKey && schema->FindField(QStringLiteral("rid")) != nullptr);
  // Gen has to run before the statements are read out with Count and Item.
  gen.Gen();
  for (int i = 0; i < gen.Count(); ++i) SqlStrings << gen.Item(i);
}
