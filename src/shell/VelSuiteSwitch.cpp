/*
 * Copies the tables of one suite database into another, possibly on a different engine. Run lists
 * the source tables, creates those the target lacks, then copies them one by one, each in its own
 * transaction. A failed row costs only that row and a failed table only that table; both are
 * counted in the result. Progress goes out through the optional callbacks.
 */
#include "shell/VelSuiteSwitch.h"

#include "core/VelError.h"
#include "core/VelVariant.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "shell/VelAccBookLink.h"

namespace VelSuiteSwitchImpl {

// Turns NULL into 0, which MIN(rid) and MAX(rid) return when no row has a rid.
qint64 ToInt64(const QVariant& v) { return VarIsNull(v) || VarIsEmpty(v) ? 0 : v.toLongLong(); }

}  // namespace VelSuiteSwitchImpl

using namespace VelSuiteSwitchImpl;

TVelSuiteCopier::TVelSuiteCopier(TVelConnection& From, TVelConnection& To) : FFrom(From), FTo(To) {}

// PostgreSQL lists ordinary and partitioned tables of the current schema. For SQLite the
// underscore is escaped because LIKE treats it as a wildcard; only names that really begin with
// "sqlite_" are left out.
QStringList TVelSuiteCopier::TableNames(TVelConnection& Connection) {
  const TVelRecordsetPtr rs =
      Connection.Engine() == TVelDbEngine::dePostgreSQL
          ? Connection.QueryNative(QStringLiteral("SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                                                  "WHERE c.relkind IN ('r', 'p') AND n.nspname = current_schema() ORDER BY c.oid"))
          : Connection.QueryNative(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                  "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid"));
  QStringList names;
  for (rs->First(); !rs->Eof(); rs->Next()) names << rs->AsString(0);
  return names;
}

void TVelSuiteCopier::PrepareTarget(const QStringList& tables) {
  // A database without a suite gets the suite's tables; the rows of
  // sys_param (among them the schema version) come from the source.
  if (!FTo.TableExists(QStringLiteral("sys_param"))) {
    VelSuiteBuilder::CreateSchema(FTo);
    // Clears the rows that came with the new schema, so they cannot collide with the copied ones.
    FTo.ExecuteNative(QStringLiteral("DELETE FROM sys_param"));
  }
  const TVelSuiteEngine engine = VelSuiteBuilder::EngineOf(FTo);
  for (const QString& t : tables) {
    const TVelTableDef* def = VelFindSuiteTable(t);
    // A source table without a definition is not created here; unless the target has it, CopyTable
    // raises an error and Run counts it as failed.
    if (!def || FTo.TableExists(t)) continue;
    TVelTransaction tx(FTo);
    for (const QString& sql : VelTableDDL(*def, engine)) FTo.ExecuteNative(sql);
    tx.Commit();
  }
}

TVelSuiteCopyResult TVelSuiteCopier::Run() {
  TVelSuiteCopyResult result;
  const QStringList tables = TableNames(FFrom);
  PrepareTarget(tables);
  result.Tables = int(tables.size());
  int position = 0;
  if (OnTotal) OnTotal(QStringLiteral("正在进行数据迁移"), position, int(tables.size()));
  for (const QString& table : tables) {
    try {
      CopyTable(table, result);
    } catch (const EVelError& e) {
      // An error may come before CopyTable opens its transaction or during it, hence the check.
      // The next table must not start inside a transaction left open.
      if (FTo.InTransaction()) FTo.RollbackTrans();
      ++result.FailedTables;
      if (OnLog) OnLog(e.Message());
    }
    ++position;
    if (OnTotal) OnTotal(QStringLiteral("正在进行数据迁移"), position, int(tables.size()));
  }
  // Comes after the last insert, because the copied rows bring their own rid values with them.
  VelSuiteBuilder::ResetIdentities(FTo);
  return result;
}

void TVelSuiteCopier::CopyTable(const QString& table, TVelSuiteCopyResult& result) {
  if (OnCurrent) OnCurrent(QStringLiteral("正在准备迁移表 ") + table, 0, 0);
  // A table name cannot be bound as a parameter and is put into the SQL text, so it is checked
  // before the first statement uses it.
  if (!VelIsPlainTableName(table)) throw EVelError(QStringLiteral("表名 %1 中含有不允许的字符").arg(table));
  if (!FTo.TableExists(table)) throw EVelError(QStringLiteral("目的数据库中不存在表 %1").arg(table));
  const qint64 count = ToInt64(FFrom.QueryValue(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)));
  qint64 remaining = count;
  FCurrentPosition = 0;
  FCurrentMax = int(count);
  if (OnCurrent) OnCurrent(QStringLiteral("正在准备迁移表 ") + table, 0, FCurrentMax);

  qint64 successes = 0, failures = 0;
  TVelTransaction tx(FTo);
  // The condition is never true: the query returns no rows, only the fields, which show whether
  // the table has a rid.
  const TVelRecordsetPtr shape = FFrom.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
  if (!shape->HasField(QStringLiteral("rid"))) {
    // A table keyed otherwise (sys_param) is read at once.
    if (remaining > 0) CopyRows(table, *FFrom.QueryNative(QStringLiteral("SELECT * FROM %1").arg(table)), successes, failures);
  } else if (remaining > 0) {
    const TVelRecordsetPtr range = FFrom.QueryNative(QStringLiteral("SELECT MIN(rid), MAX(rid) FROM %1").arg(table));
    range->First();
    const qint64 lowest = ToInt64(range->Value(0));
    const qint64 highest = ToInt64(range->Value(1));
    // Windows from 0 (or the lowest id when it is negative) until every row
    // is read or the window passes the highest id.
    qint64 w = qMin<qint64>(0, lowest);
    while (remaining > 0 && w <= highest) {
      if (OnWindow) OnWindow(table, w, w + WindowSize);
      const TVelRecordsetPtr rows = FFrom.QueryNative(
          QStringLiteral("SELECT * FROM %1 WHERE rid BETWEEN ? AND ? ORDER BY rid").arg(table), {w, w + WindowSize});
      remaining -= rows->RecordCount();
      CopyRows(table, *rows, successes, failures);
      // BETWEEN includes both ends, so a window spans WindowSize + 1 ids and the next starts one
      // past its end. With a WindowSize of 999 the windows are 0-999, 1000-1999 and so on; without
      // the extra 1, row 999 would be read twice.
      w += WindowSize + 1;
    }
    // With five rows of which two have no rid, the windows take three and remaining is still 2
    // here.
    if (remaining > 0) {
      // Rows without a record id are never in a window.
      const TVelRecordsetPtr rows = FFrom.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE rid IS NULL").arg(table));
      remaining -= rows->RecordCount();
      CopyRows(table, *rows, successes, failures);
    }
  }
  tx.Commit();
  // Added only after the commit, so a table that was rolled back contributes nothing to the row
  // totals.
  result.Rows += successes;
  result.FailedRows += failures;
  if (OnLog) OnLog(QStringLiteral("迁移表 %1 完成，成功 %2 条，失败 %3 条").arg(table).arg(successes).arg(failures));
}

// The insert names the source's columns, so the target may hold them in another order. Values are
// bound, but field names become part of the SQL text and are checked like table names.
void TVelSuiteCopier::CopyRows(const QString& table, const TVelRecordset& rows, qint64& successes, qint64& failures) {
  QStringList columns, marks;
  for (const TVelFieldDef& f : rows.FieldDefs()) {
    if (!VelIsPlainTableName(f.Name)) throw EVelError(QStringLiteral("字段名 %1 中含有不允许的字符").arg(f.Name));
    columns << f.Name;
    marks << QStringLiteral("?");
  }
  const QString insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                             .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  // A savepoint per row: a failed row is undone alone (PostgreSQL would
  // otherwise abandon the whole transaction).
  for (int r = 0; r < rows.RecordCount(); ++r) {
    QVariantList values;
    values.reserve(rows.FieldCount());
    for (int f = 0; f < rows.FieldCount(); ++f) values << rows.ValueAt(r, f);
    FTo.ExecuteNative(QStringLiteral("SAVEPOINT vel_copy_row"));
    try {
      FTo.ExecuteNative(insert, values);
      FTo.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_copy_row"));
      ++successes;
    } catch (const EVelError&) {
      FTo.ExecuteNative(QStringLiteral("ROLLBACK TO SAVEPOINT vel_copy_row"));
      // Rolling back to a savepoint leaves it defined, so it is released as well; otherwise one
      // would pile up for every failed row.
      FTo.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_copy_row"));
      ++failures;
    }
    // Failed rows advance the position too, so the progress can still reach the maximum.
    ++FCurrentPosition;
    if (OnCurrent)
      OnCurrent(QStringLiteral("正在迁移表 %1 (%2 / %3)").arg(table).arg(FCurrentPosition).arg(FCurrentMax), FCurrentPosition,
                FCurrentMax);
  }
}
