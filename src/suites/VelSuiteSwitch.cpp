/*
 * Copies the tables of one database into another under two transactions, one reading a snapshot of
 * the source and one collecting the writes to the target. Run compares the table names, asks about
 * overwriting, prepares the target, moves table after table through TVelDataTransfer and commits
 * as its last step. An earlier return leaves the target transaction uncommitted, and the result's
 * flags tell why. Cancel reaches the running transfer through FTransfer, which is set just while
 * that object lives.
 */
#include "suites/VelSuiteSwitch.h"

#include "base/VelError.h"
#include "dorvane/schema/VelDataTransfer.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"

TVelSuiteCopier::TVelSuiteCopier(TVelConnection& From, TVelConnection& To) : FFrom(From), FTo(To) {}

QStringList TVelSuiteCopier::TableNames(TVelConnection& Connection) {
  // PostgreSQL is asked for ordinary and partitioned tables of the current schema; another engine
  // is read as SQLite. The escaped underscore is matched literally, so sqlite_sequence is left out
  // while a table named sqlite2 would stay in.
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

void TVelSuiteCopier::PrepareTarget() {
  // A database without a suite gets the suite's tables (their rows, the
  // schema version among them, come from the source).
  if (FTo.TableExists(QStringLiteral("sys_param"))) return;
  // Run calls this inside the target's transaction, so the tables made here disappear again when
  // the copy is not kept.
  for (const QString& sql : VelSuiteDDL(VelSuiteBuilder::EngineOf(FTo))) FTo.ExecuteNative(sql);
}

void TVelSuiteCopier::Cancel() {
  FCancel = true;
  if (FTransfer) FTransfer->SetCancel(true);
}

TVelSuiteCopyResult TVelSuiteCopier::Run() {
  TVelSuiteCopyResult result;
  // Cleared at each start, so a Cancel counts for the copy it was called in and not for the next
  // one.
  FCancel = false;
  if (OnTotal) OnTotal(QStringLiteral("正在准备进行数据迁移"), 0, 0);
  const QStringList tables = TableNames(FFrom);
  result.Tables = int(tables.size());
  // The target's tables that the copy would replace.
  const QStringList present = TableNames(FTo);
  QStringList overwritten;
  if (OnTotal) OnTotal(QStringLiteral("正在进行检测数据表"), 0, 0);
  for (int i = 0; i < present.size(); ++i) {
    if (OnCurrent) OnCurrent(QStringLiteral("正在进行检测数据表"), i + 1, int(present.size()));
    if (tables.contains(present[i], Qt::CaseInsensitive)) overwritten << present[i];
  }
  // Decided before a transaction is opened. An unset ConfirmOverwrite counts as a no.
  if (!overwritten.isEmpty() && !(ConfirmOverwrite && ConfirmOverwrite(overwritten))) {
    result.Declined = true;
    return result;
  }
  // One consistent state of the source.
  TVelBeginOptions snapshot;
  snapshot.Immediate = false;
  snapshot.Snapshot = true;
  TVelTransaction source(FFrom, snapshot);
  TVelTransaction target(FTo);
  PrepareTarget();
  // The transfer takes a database kind rather than an engine: PostgreSQL is passed as
  // dbkSqlServer, the rest as dbkAccess.
  const auto kind = [](const TVelConnection& c) { return c.Engine() == TVelDbEngine::dePostgreSQL ? dbkSqlServer : dbkAccess; };
  TVelDataTransfer transfer(FFrom, kind(FFrom), FTo, kind(FTo));
  transfer.KeepDestinationDefinition = true;
  transfer.SkipFailedRows = true;
  QString current;
  transfer.SetOnLog([this](const QString& text, TVelLogLevel level) {
    if (OnLog && level >= llWarning) OnLog(text);
  });
  // The variable current is captured by reference, so this one handler names whichever table the
  // loop below has reached.
  transfer.SetOnProgress([this, &current](int position, int max, const QString&) {
    if (OnCurrent) OnCurrent(QStringLiteral("正在迁移表 %1 (%2 / %3)").arg(current).arg(position).arg(max), position, max);
  });
  FTransfer = &transfer;
  // Declared after transfer and therefore destroyed before it: on a return or an exception
  // FTransfer is null again before the object it pointed to is gone, and a later Cancel finds no
  // dangling pointer.
  struct Forget {
    TVelDataTransfer*& t;
    ~Forget() { t = nullptr; }
  } forget{FTransfer};
  int position = 0;
  if (OnTotal) OnTotal(QStringLiteral("正在进行数据迁移"), position, int(tables.size()));
  for (const QString& table : tables) {
    // The change stamps are each database's own live state (the target's
    // triggers move its design stamp as the design rows arrive).
    if (table.compare(QLatin1String("sys_stamp"), Qt::CaseInsensitive) != 0) {
      current = table;
      if (OnCurrent) OnCurrent(QStringLiteral("正在准备迁移表 ") + table, 0, 0);
      int total = 0;
      // FCancel is tested first because a handler may have cancelled between two tables; the next
      // transfer is then not started.
      if (FCancel || !transfer.Transfer(table, total)) {
        result.Cancelled = FCancel || transfer.Cancelled();
        // A cancelled table is not counted as a failed one, so Cancelled and FailedTables = 1
        // exclude each other.
        result.FailedTables = result.Cancelled ? 0 : 1;
        if (OnLog) OnLog(result.Cancelled ? QStringLiteral("数据库迁移已取消，目的数据库没有改变。")
                                          : QStringLiteral("迁移表 %1 失败，目的数据库没有改变。").arg(table));
        return result;  // both transactions roll back
      }
      // The total includes refused rows: 120 rows with 3 refused add 117 to Rows and 3 to
      // FailedRows.
      result.Rows += total - transfer.FailedRows();
      result.FailedRows += transfer.FailedRows();
      if (OnLog) OnLog(QStringLiteral("迁移表 %1 完成，成功 %2 条，失败 %3 条").arg(table).arg(total - transfer.FailedRows()).arg(transfer.FailedRows()));
    }
    // Counted for sys_stamp too, although it is skipped, so the progress ends at the full number
    // of tables.
    ++position;
    if (OnTotal) OnTotal(QStringLiteral("正在进行数据迁移"), position, int(tables.size()));
  }
  // Returning here rolls the copy back with FailedRows above 0 and Committed, Cancelled and
  // Declined all false; callers can tell a refused copy by that.
  if (result.FailedRows > 0 && !(AcceptFailedRows && AcceptFailedRows(result))) return result;
  target.Commit();
  result.Committed = true;
  return result;
}
