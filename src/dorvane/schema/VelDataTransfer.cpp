/*
 * Copies one table between two connections and undoes its work on the destination if anything
 * raises an EVelError. Transfer reads the definition, columns and rid range from the source, then
 * fills either the emptied existing table or a new one that takes its place. CopyRows cuts the
 * work into windows, and CopyWindow moves each one by an INSERT … SELECT from the attached source
 * file or by reading the rows and passing them to Insert. The load that Insert opens spans the
 * windows, so FinishLoad has to run before the table is renamed or the transaction committed.
 */
#include "dorvane/schema/VelDataTransfer.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "dorvane/schema/VelDatabaseSchemaReader.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "platform/ado/VelConnection.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>

namespace VelDataTransferImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }


// The CREATE TABLE statement for another name: the table's name and its
// primary key's constraint name follow.
QString Renamed(const QString& create, const QString& table, const QString& target) {
  // With table "ord" and target "ord__vel_new", "ord" becomes "ord__vel_new" and "pki_ord" becomes
  // "pki_ord__vel_new". The match is on whole words and "_" counts as part of a word, so "ord_2"
  // is left alone.
  QString out = create;
  out.replace(QRegularExpression(QStringLiteral("\\b(pki_)?%1\\b").arg(QRegularExpression::escape(table)), QRegularExpression::CaseInsensitiveOption),
              QStringLiteral("\\1") + target);
  return out;
}

bool IsIndexStatement(const QString& sql) {
  return sql.contains(QStringLiteral("CREATE"), Qt::CaseInsensitive) && sql.contains(QStringLiteral("INDEX"), Qt::CaseInsensitive);
}

}  // namespace VelDataTransferImpl

// Only ASCII letters count here. A leading digit and an empty name are refused.
bool VelIsPlainName(const QString& Name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
  return plain.match(Name).hasMatch();
}


TVelDataTransfer::TVelDataTransfer(TVelConnection& FromConnection, TVelDatabaseKind FromDatabaseKind, TVelConnection& DestConnection,
                                   TVelDatabaseKind DestDatabaseKind)
    : FFromConnection(FromConnection), FFromDatabaseKind(FromDatabaseKind), FDestConnection(DestConnection),
      FDestDatabaseKind(DestDatabaseKind) {}

TVelDataTransfer::~TVelDataTransfer() = default;

// The flag is looked at between steps and windows, not during a statement. The exception unwinds
// to the handler in Transfer, which rolls back.
void TVelDataTransfer::CheckCancel() const {
  if (FCancel) throw EVelStopped();
}

void TVelDataTransfer::Insert(const QString& target, const TVelRecordset& rows) {
  const QStringList columns = rows.FieldNames();
  if (!SkipFailedRows) {
    // The load is opened by the first rows that arrive and kept for the later windows, so a table
    // without rows opens none.
    if (!FLoad) FLoad = FDestConnection.OpenBulkInsert(target, FColumns);
    FLoad->Add(rows);
    FTransferedCount += rows.RecordCount();
    return;
  }
  for (int r = 0; r < rows.RecordCount(); ++r) {
    // BulkInsert takes a recordset, so each row is wrapped in one of its own with the same fields.
    TVelRecordsetPtr one = TVelRecordset::Create();
    QVariantList values;
    for (const TVelFieldDef& f : rows.FieldDefs()) one->AddField(f.Name, f.DataType, f.Size);
    for (int f = 0; f < rows.FieldCount(); ++f) values << rows.ValueAt(r, f);
    one->AppendRecord(values);
    // After a failed statement PostgreSQL refuses further work until a rollback. The savepoint
    // limits that rollback to this one row and keeps the rows before it.
    FDestConnection.ExecuteNative(QStringLiteral("SAVEPOINT vel_transfer_row"));
    try {
      FDestConnection.BulkInsert(target, columns, *one);
      FDestConnection.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_transfer_row"));
      ++FTransferedCount;
    } catch (const EVelDatabaseError& e) {
      // ROLLBACK TO leaves the savepoint itself in place, so it is released as well. Only database
      // errors are skipped this way; others fail the whole table.
      FDestConnection.ExecuteNative(QStringLiteral("ROLLBACK TO SAVEPOINT vel_transfer_row"));
      FDestConnection.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_transfer_row"));
      ++FFailedRows;
      Log(e.Message(), llWarning);
    }
  }
}

bool TVelDataTransfer::AttachSource() {
  // Skipping failed rows needs the row-by-row path. An open transaction on the source may hold
  // changes that a second opening of its file would not see.
  if (SkipFailedRows || FDestConnection.InTransaction() || FFromConnection.InTransaction() ||
      FFromConnection.Engine() != TVelDbEngine::deSQLite || FDestConnection.Engine() != TVelDbEngine::deSQLite)
    return false;
  const QString from = VelParseConnectionString(FFromConnection.ConnectionString()).FileName;
  const QString to = VelParseConnectionString(FDestConnection.ConnectionString()).FileName;
  const QFileInfo source(from);
  // A source that is not a file on disk cannot be attached. Canonical paths resolve links, so one
  // file reached by two paths is recognised as the same.
  if (from.isEmpty() || !source.isFile() || source.canonicalFilePath() == QFileInfo(to).canonicalFilePath()) return false;
  try {
    // The path is bound as a value, so quotes in it need no escaping.
    FDestConnection.ExecuteNative(QStringLiteral("ATTACH DATABASE ? AS vel_transfer_source"), {source.absoluteFilePath()});
  } catch (const EVelDatabaseError&) {
    // Not an error for the transfer: CopyWindow then reads the rows through the source connection.
    return false;
  }
  FAttached = true;
  return true;
}

void TVelDataTransfer::DetachSource() {
  if (!FAttached) return;
  // Cleared before the statement runs, so a second call does nothing even if detaching failed.
  FAttached = false;
  try {
    FDestConnection.ExecuteNative(QStringLiteral("DETACH DATABASE vel_transfer_source"));
  } catch (const EVelDatabaseError&) {
  }
}

void TVelDataTransfer::CopyWindow(const QString& target, const QString& where, const QVariantList& params) {
  CheckCancel();
  Log(VelDataTransferImpl::S("正在从源数据库中读取数据"));
  if (FAttached) {
    // The engine copies the window's rows itself.
    const QString columns = FColumns.join(QStringLiteral(", "));
    // Columns are named on both sides, so the destination may hold them in another order. The
    // value returned is used as the number of rows copied.
    const int copied = FDestConnection.ExecuteNative(
        QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM vel_transfer_source.%3 %4").arg(target, columns, FTableName, where), params);
    if (copied == 0) return;
    Log(VelDataTransferImpl::S("正在转储数据"));
    FTransferedCount += copied;
    if (FOnProgress)
      FOnProgress(FTransferedCount, FTotalCount, VelDataTransferImpl::S("正在迁移表 %1 中的数据 (%2 / %3)").arg(FTableName).arg(FTransferedCount).arg(FTotalCount));
    CheckCancel();
    return;
  }
  TVelRecordsetPtr rows = FFromConnection.QueryNative(QStringLiteral("SELECT * FROM %1 %2").arg(FTableName, where), params);
  // A gap in the rids gives an empty window, which neither opens a load nor reports progress.
  if (rows->IsEmpty()) return;
  Log(VelDataTransferImpl::S("正在转储数据"));
  Insert(target, *rows);
  if (FOnProgress)
    FOnProgress(FTransferedCount, FTotalCount, VelDataTransferImpl::S("正在迁移表 %1 中的数据 (%2 / %3)").arg(FTableName).arg(FTransferedCount).arg(FTotalCount));
  // Checked again because the progress callback may have set the flag.
  CheckCancel();
}

void TVelDataTransfer::CopyRows(const QString& target, bool hasRid, qint64 low, qint64 high) {
  if (!hasRid) {
    CopyWindow(target, QStringLiteral("ORDER BY 1"), {});
    return;
  }
  // BETWEEN includes both ends, so a step of 101 goes with start + 100. For rids 1 to 250 the
  // windows are 1–101, 102–202 and 203–303. With low 0 and high -1 the loop does not run.
  for (qint64 start = low; start <= high; start += 101)
    CopyWindow(target, QStringLiteral("WHERE rid BETWEEN ? AND ? ORDER BY rid"), {start, start + 100});
  // BETWEEN does not match Null, so these rows need a pass of their own.
  CopyWindow(target, QStringLiteral("WHERE rid IS NULL"), {});
}

void TVelDataTransfer::FinishLoad() {
  if (!FLoad) return;
  // Moved out first, so FLoad is already empty if Finish raises.
  std::unique_ptr<TVelBulkInsert> load = std::move(FLoad);
  load->Finish();
}

// An EVelError does not leave this method; it is logged and turned into false. TotalCount is
// written only on success.
bool TVelDataTransfer::Transfer(const QString& TableName, int& TotalCount) {
  FCancel = false;
  FCancelled = false;
  FTotalCount = FTransferedCount = FFailedRows = 0;
  FTableName = TableName.trimmed();
  // When the caller has a transaction open, only a savepoint inside it is released or rolled back;
  // the caller's transaction stays open.
  const bool own = !FDestConnection.InTransaction();
  bool open = false;
  try {
    if (!VelIsPlainName(FTableName)) throw EVelError(VelDataTransferImpl::S("表名 %1 不合法。").arg(TableName));
    // The source first: its definition and bounds.
    Log(VelDataTransferImpl::S("正在复制表的定义"));
    QStringList definition;
    TVelDatabaseSchemaReader(FFromConnection).GetCreateTableSqlStrings(FTableName, FDestDatabaseKind, definition);
    const QStringList columns = FFromConnection.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(FTableName))->FieldNames();
    FColumns = columns;
    const bool hasRid = columns.contains(QStringLiteral("rid"), Qt::CaseInsensitive);
    // An empty range, kept when MIN(rid) is Null because there are no rows or no rid has a value.
    qint64 low = 0, high = -1;
    Log(VelDataTransferImpl::S("正在准备进行数据的迁移"));
    if (hasRid) {
      TVelRecordsetPtr b = FFromConnection.QueryNative(QStringLiteral("SELECT MIN(rid), MAX(rid), COUNT(*) FROM %1").arg(FTableName));
      if (!b->IsNullAt(0, 0)) {
        low = b->IntegerAt(0, 0);
        high = b->IntegerAt(0, 1);
      }
      FTotalCount = int(b->IntegerAt(0, 2));
    } else {
      FTotalCount = int(FFromConnection.QueryNative(QStringLiteral("SELECT COUNT(*) FROM %1").arg(FTableName))->IntegerAt(0, 0));
    }
    CheckCancel();

    // Must come before BeginTrans, since AttachSource declines once the destination is in a
    // transaction.
    if (own) AttachSource();
    if (own) FDestConnection.BeginTrans();
    else FDestConnection.ExecuteNative(QStringLiteral("SAVEPOINT vel_transfer"));
    open = true;
    const bool exists = FDestConnection.TableExists(FTableName);
    if (KeepDestinationDefinition && exists) {
      // Every column of the source must be one of the destination's.
      const QStringList destColumns = FDestConnection.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(FTableName))->FieldNames();
      for (const QString& c : columns)
        if (!destColumns.contains(c, Qt::CaseInsensitive))
          throw EVelError(VelDataTransferImpl::S("表 %1 中没有字段 %2，不能转储。").arg(FTableName, c));
      Log(VelDataTransferImpl::S("正在从目标数据库中删除数据"));
      FDestConnection.ExecuteNative(QStringLiteral("DELETE FROM %1").arg(FTableName));
      CopyRows(FTableName, hasRid, low, high);
      FinishLoad();
    } else {
      const QString target = FTableName + QStringLiteral("__vel_new");
      // A table already under this name would make the CREATE TABLE fail.
      if (FDestConnection.TableExists(target)) FDestConnection.ExecuteNative(QStringLiteral("DROP TABLE %1").arg(target));
      // A suite table's statements are the engine's own; the generator's
      // go through the dialect's translation.
      const bool native = VelFindSuiteTable(FTableName) != nullptr;
      auto run = [&](const QString& sql) {
        if (native) FDestConnection.ExecuteNative(sql);
        else FDestConnection.Execute(sql);
      };
      // Index statements wait until the rename, because they name the final table. The old table's
      // indexes must also be gone by then, as index names are shared across a schema.
      QStringList indexes;
      for (const QString& sql : definition) {
        if (VelDataTransferImpl::IsIndexStatement(sql)) indexes << sql;
        else run(VelDataTransferImpl::Renamed(sql, FTableName, target));
      }
      CopyRows(target, hasRid, low, high);
      FinishLoad();
      Log(VelDataTransferImpl::S("正在从目标数据库中删除表"));
      if (exists) FDestConnection.ExecuteNative(QStringLiteral("DROP TABLE %1").arg(FTableName));
      FDestConnection.ExecuteNative(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(target, FTableName));
      // PostgreSQL keeps a key index's name when its table is renamed, so the index gets its usual
      // name back here.
      if (FDestDatabaseKind == dbkSqlServer)
        FDestConnection.ExecuteNative(QStringLiteral("ALTER INDEX IF EXISTS pki_%1 RENAME TO pki_%2").arg(target, FTableName));
      for (const QString& sql : indexes) {
        // An index that cannot be made is undone alone; the copied rows and the other indexes
        // stay.
        FDestConnection.ExecuteNative(QStringLiteral("SAVEPOINT vel_transfer_index"));
        try {
          run(sql);
          FDestConnection.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_transfer_index"));
        } catch (const EVelDatabaseError& e) {
          FDestConnection.ExecuteNative(QStringLiteral("ROLLBACK TO SAVEPOINT vel_transfer_index"));
          FDestConnection.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_transfer_index"));
          Log(VelDataTransferImpl::S("索引没有建立：%1").arg(e.Message()), llWarning);
        }
      }
    }
    // New rows are numbered after the copied ones.
    if (hasRid) VelSuiteBuilder::ResetIdentity(FDestConnection, FTableName);
    if (own) FDestConnection.CommitTrans();
    else FDestConnection.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_transfer"));
    DetachSource();
    TotalCount = FTotalCount;
    return true;
  } catch (const EVelError& e) {
    // A load still open is abandoned before the rollback.
    FLoad.reset();
    if (open) {
      // An error during the rollback is swallowed so that the first one is still the one logged.
      try {
        if (own) {
          FDestConnection.RollbackTrans();
        } else {
          FDestConnection.ExecuteNative(QStringLiteral("ROLLBACK TO SAVEPOINT vel_transfer"));
          FDestConnection.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT vel_transfer"));
        }
      } catch (const EVelError&) {
      }
    }
    DetachSource();
    // The exception's type tells a requested stop, logged as a hint, from a failure.
    FCancelled = dynamic_cast<const EVelStopped*>(&e) != nullptr;
    Log(e.Message(), FCancelled ? llHint : llError);
    return false;
  }
}
