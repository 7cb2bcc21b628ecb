#pragma once
// Copies every table of an account suite into another database (a SQLite
// file or a PostgreSQL database) with progress and a log, in one
// transaction on the target: a stopped or failed copy leaves the target as
// it was. The suite is pointed at the target only when the copy was kept:
// see Tfrm_acc_switch.
//
// Before anything is written the target's tables are checked: when it
// already holds tables of the source's names, the copy goes on only when
// ConfirmOverwrite says so (their rows would be replaced); otherwise the
// target is not touched at all.
//
// The source is read in one snapshot. A target without a suite gets the
// suite's tables first; each table's rows then replace the target's
// through TVelDataTransfer (the target keeps its own definitions; a table
// it lacks is made like the source's). A row the target refuses is
// skipped and counted; whether a copy with such rows is kept is the
// caller's choice (AcceptFailedRows). A table that fails as a whole ends
// the copy.
#include "platform/ado/VelConnection.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TVelSuiteCopyResult {
  int Tables = 0;
  int FailedTables = 0;  // 1 when a table failed as a whole (the copy ended there)
  qint64 Rows = 0;
  qint64 FailedRows = 0;
  bool Cancelled = false;
  bool Declined = false;   // the target holds the source's tables and was left alone
  bool Committed = false;  // the target holds the copy
  bool Complete() const { return Committed && FailedTables == 0 && FailedRows == 0; }
};

class TVelSuiteCopier {
public:
  TVelSuiteCopier(TVelConnection& From, TVelConnection& To);

  std::function<void(const QString& Hint, int Position, int Max)> OnTotal;
  std::function<void(const QString& Hint, int Position, int Max)> OnCurrent;
  std::function<void(const QString& Line)> OnLog;
  // Asked when every table arrived but some rows did not: true keeps the
  // copy. Without it such a copy is rolled back.
  std::function<bool(const TVelSuiteCopyResult& Result)> AcceptFailedRows;
  // Asked when the target already holds tables of the source's names:
  // true replaces their rows. Without it such a target is left alone.
  std::function<bool(const QStringList& Tables)> ConfirmOverwrite;

  TVelSuiteCopyResult Run();
  // Stops a running copy (from a handler): the target is left as it was.
  void Cancel();

  // The user tables of a database, in the catalogue's order.
  static QStringList TableNames(TVelConnection& Connection);

private:
  void PrepareTarget();

  TVelConnection& FFrom;
  TVelConnection& FTo;
  class TVelDataTransfer* FTransfer = nullptr;
  bool FCancel = false;
};
