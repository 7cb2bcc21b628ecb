/*
 * Copies the rows an item query reads from the old database into one table of the new suite.
 * MigrateItem checks the table name and the query, then sets the table, its column shape, the
 * source column positions, the merge keys and the last rid used; InsertRow and MergeRow depend on
 * all of these, so they run only after that setup. One transaction spans the whole item, and a
 * savepoint around each row lets a refused row be logged and skipped.
 */
#include "admin/VelSystemMigration.h"

#include "admin/VelDataUpgrader.h"
#include "base/VelError.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelDataTransfer.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

namespace VelSystemMigrationImpl {

QString SM(const char* utf8) { return QString::fromUtf8(utf8); }

bool SameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The column name a query answers: the part after the first ".".
QString PlainColumn(const QString& name) {
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  return dot >= 0 ? name.mid(dot + 1) : name;
}

// Columns that take the new row's rid instead of the source's value, when the target has a rid.
bool IsNumbered(const QString& column) { return SameText(column, "rid") || SameText(column, "orderno") || SameText(column, "iRecno"); }

}  // namespace VelSystemMigrationImpl

using VelSystemMigrationImpl::SM;

// Compares in one direction only: target columns the query does not answer are returned, while
// surplus source columns go unreported. With source "t.sCode" and target sCode and sName, the
// result is sName, provided it is not a system field.
QStringList TVelSystemMigration::MissingFields(const TVelRecordset& Source, const TVelRecordset& Target) {
  QStringList names;
  for (const TVelFieldDef& f : Source.FieldDefs()) names << VelSystemMigrationImpl::PlainColumn(f.Name);
  QStringList missing;
  for (const TVelFieldDef& f : Target.FieldDefs())
    if (!SystemFields().IsSystemField(f.Name) && !names.contains(f.Name, Qt::CaseInsensitive)) missing << f.Name;
  return missing;
}

void TVelSystemMigration::AddLog(const QString& Text, TVelLogLevel Level) {
  if (FOnLog) FOnLog(Text, Level);
}

void TVelSystemMigration::ShowProgress(const QString& Text, int Position, int Max) {
  if (FOnProgress) FOnProgress(Text, Position, Max);
}

qint64 TVelSystemMigration::GetMaxRid(const QString& Table) {
  // MAX over an empty table is null, which becomes 0, so the first inserted row gets rid 1.
  const QVariant v = FDatabases.NewConnection().QueryNative(QStringLiteral("SELECT MAX(rid) FROM %1").arg(Table))->ValueAt(0, 0);
  return v.isNull() ? 0 : v.toLongLong();
}

bool TVelSystemMigration::MigrateItem(const QString& TableName, const QString& Sql) {
  TVelConnection& target = FDatabases.NewConnection();
  FTable = TableName.trimmed();
  // The name is spliced into the SQL below, since a table name cannot be bound, so this check must
  // come first.
  if (!VelIsPlainName(FTable) || !target.TableExists(FTable)) throw EVelError(SM("新数据库中没有升级的目标表 %1。").arg(FTable));
  const QString query = FDatabases.CheckedItemQuery(Sql.trimmed());
  AddLog(SM("正在从旧数据库中读取数据"));
  ShowProgress(SM("正在从旧数据库中读取数据"), 0, 0);
  const TVelRecordsetPtr source = FDatabases.OldConnection().Query(query);
  const int count = source->RecordCount();
  AddLog(SM("从旧数据库中读取数据完毕，发现 %1 条数据").arg(count));
  // The condition matches no row; only the column definitions are wanted.
  FTarget = target.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(FTable));
  QStringList missing = MissingFields(*source, *FTarget);
  // Named as the suite's schema spells them (PostgreSQL answers small letters).
  if (const TVelTableDef* t = VelFindSuiteTable(FTable))
    for (QString& name : missing)
      for (const TVelColumnDef& c : t->Columns)
        if (c.Name.compare(name, Qt::CaseInsensitive) == 0) name = c.Name;
  if (!missing.isEmpty()) throw EVelError(SM("缺少以下字段，无法进行数据迁移:") + QStringLiteral("\r\n") + missing.join(QStringLiteral(", ")));
  // Keyed in small letters because lookups use the lowered target name. If two source columns
  // share a plain name, the later one wins.
  FSourceColumns.clear();
  for (int i = 0; i < source->FieldCount(); ++i)
    FSourceColumns.insert(VelSystemMigrationImpl::PlainColumn(source->FieldDef(i).Name).toLower(), i);
  const bool merge = TVelDataUpgrader::IsMergeTable(FTable);
  // Empty keys select plain inserts, which also covers a merge table that has no usable key.
  FKeys = merge ? TVelDataUpgrader::KeyFieldsOf(target, FTable) : QStringList();
  const bool hasRid = FTarget->HasField(QStringLiteral("rid"));
  AddLog(SM("开始进行数据迁移"));
  bool ok = true;
  target.BeginTrans();
  try {
    // Read once per item; InsertRow counts on from it in memory.
    FNextRid = hasRid ? GetMaxRid(FTable) : 0;
    for (int r = 0; r < count && !FCancel; ++r) {
      target.ExecuteNative(QStringLiteral("SAVEPOINT migrate_row"));
      try {
        if (!FKeys.isEmpty()) MergeRow(*source, r);
        else InsertRow(*source, r);
        target.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT migrate_row"));
      } catch (const EVelError& e) {
        // Rolling back to a savepoint leaves it defined, so it is released as well. Without the
        // rollback PostgreSQL would refuse every later statement of the transaction.
        target.ExecuteNative(QStringLiteral("ROLLBACK TO SAVEPOINT migrate_row"));
        target.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT migrate_row"));
        // The item goes on and is still committed, so a false result can mean a partly filled
        // table.
        ok = false;
        AddLog(SM("在迁移第 %1 条数据时发生错误：%2").arg(r + 1).arg(e.Message()), llError);
      }
      ShowProgress(SM("正在迁移数据 (%1 / %2) ").arg(r + 1).arg(count), r + 1, count);
    }
    if (FCancel) {
      target.RollbackTrans();
      AddLog(SM("数据升级已取消，表 %1 保持升级前的数据。").arg(FTable), llWarning);
      return false;
    }
    if (hasRid) VelSuiteBuilder::ResetIdentity(target, FTable);
    target.CommitTrans();
  } catch (...) {
    // An error from the rollback is dropped so that the original one reaches the caller.
    try {
      target.RollbackTrans();
    } catch (const EVelError&) {
    }
    throw;
  }
  return ok;
}

void TVelSystemMigration::InsertRow(const TVelRecordset& Source, int Row) {
  const bool numbered = FTarget->HasField(QStringLiteral("rid"));
  // With a highest rid of 41 the next row gets 42. A refused row's number is not reused, which
  // leaves a gap.
  const qint64 rid = numbered ? ++FNextRid : 0;
  QStringList columns, marks;
  QVariantList values;
  for (const TVelFieldDef& f : FTarget->FieldDefs()) {
    QVariant v;
    if (numbered && VelSystemMigrationImpl::IsNumbered(f.Name)) {
      v = rid;
    } else {
      const int at = FSourceColumns.value(f.Name.toLower(), -1);
      if (at >= 0) v = Source.ValueAt(Row, at);
    }
    // Nulls become 0 for numeric and boolean columns and an empty string for the other types,
    // except blobs, dates and times, which stay null.
    if (v.isNull() && f.DataType != TVelFieldType::ftBlob && f.DataType != TVelFieldType::ftDate && f.DataType != TVelFieldType::ftTime &&
        f.DataType != TVelFieldType::ftDateTime)
      v = VelFieldTypeIsNumeric(f.DataType) || f.DataType == TVelFieldType::ftBoolean ? QVariant(0) : QVariant(QString());
    columns << f.Name;
    marks << QStringLiteral("?");
    values << v;
  }
  FDatabases.NewConnection().ExecuteNative(
      QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(FTable, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))), values);
}

void TVelSystemMigration::MergeRow(const TVelRecordset& Source, int Row) {
  QStringList where;
  QVariantList keys;
  for (const QString& k : FKeys) {
    const int at = FSourceColumns.value(k.toLower(), -1);
    const QVariant v = at >= 0 ? Source.ValueAt(Row, at) : QVariant();
    // "= ?" never matches a null in SQL, so a null key needs its own test and binds no value; the
    // marks and the bound keys stay in step.
    if (v.isNull()) {
      where << k + QStringLiteral(" IS NULL");
    } else {
      where << k + QStringLiteral(" = ?");
      keys << v.toString();
    }
  }
  TVelConnection& target = FDatabases.NewConnection();
  const bool hasRid = FTarget->HasField(QStringLiteral("rid"));
  const TVelRecordsetPtr found =
      target.QueryNative(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(hasRid ? QStringLiteral("rid") : QStringLiteral("1"), FTable,
                                                                           where.join(QStringLiteral(" AND "))),
                         keys);
  // Rows written earlier in this run are found too, so a repeated non-null key updates the row
  // inserted before it.
  if (found->IsEmpty()) {
    InsertRow(Source, Row);
    return;
  }
  QStringList sets;
  QVariantList params;
  for (const TVelFieldDef& f : FTarget->FieldDefs()) {
    // Key and system columns keep what the existing row holds.
    if (SystemFields().IsSystemField(f.Name) || FKeys.contains(f.Name, Qt::CaseInsensitive)) continue;
    const int at = FSourceColumns.value(f.Name.toLower(), -1);
    if (at < 0) continue;
    sets << f.Name + QStringLiteral(" = ?");
    params << Source.ValueAt(Row, at);
  }
  // An UPDATE without assignments is invalid SQL; a row with nothing to set counts as done.
  if (sets.isEmpty()) return;
  // The first row of the key.
  if (hasRid)
    target.ExecuteNative(QStringLiteral("UPDATE %1 SET %2 WHERE rid = ?").arg(FTable, sets.join(QStringLiteral(", "))), params << found->ValueAt(0, 0));
  else
    target.ExecuteNative(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(FTable, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND "))), params + keys);
}
