#pragma once
// Copies one table, definition and rows, from a source connection to a
// destination connection of either engine, whole or not at all.
//
// The definition and the rid bounds are read from the source first; then,
// inside one destination transaction (a savepoint when the caller's
// transaction is open): the rows go into a new table "<table>__vel_new" in
// windows of 101 rids from MIN(rid) past MAX(rid) (rows with a Null rid
// last; a table without rid in one ordered pass) through the bulk path, the
// old table is dropped, the new one takes its name, and the indexes are
// made under the names the definition gives (a failing one is a warning in
// the log). A failure or a stop rolls all of it back: the destination keeps
// its table and rows. Table names are plain names; values are bound.
#include "base/VelError.h"
#include "core/VelDatabase.h"
#include "core/utl_public.h"

#include <QString>
#include <functional>
#include <memory>

class TVelConnection;
class TVelBulkInsert;

// A copy stopped on request ("已取消"): the caller undoes its work.
class EVelStopped : public EVelError {
public:
  EVelStopped() : EVelError(QString::fromUtf8("已取消")) {}
};

// A table or column name made of letters, digits and "_" only, as the
// copiers put into their statements.
bool VelIsPlainName(const QString& Name);

using TVelTransferLogEvent = std::function<void(const QString& Text, TVelLogLevel Level)>;
using TVelTransferProgressEvent = std::function<void(int Position, int Max, const QString& Text)>;

class TVelDataTransfer {
public:
  TVelDataTransfer(TVelConnection& FromConnection, TVelDatabaseKind FromDatabaseKind, TVelConnection& DestConnection,
                   TVelDatabaseKind DestDatabaseKind);
  ~TVelDataTransfer();

  // True when the table was copied; false after a failure (its message
  // went to OnLog at llError) or a stop (Cancelled()).
  bool Transfer(const QString& TableName, int& TotalCount);

  bool Cancel() const { return FCancel; }
  void SetCancel(bool value) { FCancel = value; }
  // The last Transfer stopped on Cancel.
  bool Cancelled() const { return FCancelled; }
  void SetOnLog(TVelTransferLogEvent e) { FOnLog = std::move(e); }
  void SetOnProgress(TVelTransferProgressEvent e) { FOnProgress = std::move(e); }

  // Replace the rows only, keeping the destination's definition (a table it
  // lacks is made from the source's).
  bool KeepDestinationDefinition = false;
  // A row the destination refuses is skipped and counted (a savepoint per
  // row) instead of failing the table.
  bool SkipFailedRows = false;
  int FailedRows() const { return FFailedRows; }

private:
  void Log(const QString& text, TVelLogLevel level = llCommon) const {
    if (FOnLog) FOnLog(text, level);
  }
  void CheckCancel() const;
  void CopyRows(const QString& target, bool hasRid, qint64 low, qint64 high);
  void CopyWindow(const QString& target, const QString& where, const QVariantList& params);
  void Insert(const QString& target, const class TVelRecordset& rows);
  // Ends the load of the table's rows (a refused row raises here).
  void FinishLoad();
  // Between two SQLite files, outside a caller's transaction: the source
  // file attached to the destination's connection, so that each window is
  // one INSERT … SELECT inside the engine. False when that cannot be.
  bool AttachSource();
  void DetachSource();

  TVelConnection& FFromConnection;
  TVelDatabaseKind FFromDatabaseKind;
  TVelConnection& FDestConnection;
  TVelDatabaseKind FDestDatabaseKind;
  TVelTransferProgressEvent FOnProgress;
  TVelTransferLogEvent FOnLog;
  QString FTableName;
  bool FCancel = false;
  bool FCancelled = false;
  int FTotalCount = 0;
  int FTransferedCount = 0;
  int FFailedRows = 0;
  bool FAttached = false;
  QStringList FColumns;  // the source's columns
  // The load of the table's rows under way: every window's rows go into
  // the destination as one load (PostgreSQL: one COPY).
  std::unique_ptr<TVelBulkInsert> FLoad;
};
