#pragma once
// Copies every table of an account suite into another database (a SQLite
// file or a PostgreSQL database), row by row in windows of record ids, with
// progress and a log. The suite is pointed at the target only when the copy
// is complete (or the user accepts the failures): see Tfrm_acc_switch.
//
// A target without a suite gets the suite's tables first, and any table
// of the source it lacks (the tables of the suite's data designs are made
// like the source's columns). Each table is
// copied in one transaction on the target; a row that fails is counted and
// skipped, a table that fails is logged and the copy goes on.
#include "platform/ado/VelConnection.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TVelSuiteCopyResult {
  int Tables = 0;
  int FailedTables = 0;  // tables that could not be copied at all
  qint64 Rows = 0;
  qint64 FailedRows = 0;
  bool Complete() const { return FailedTables == 0 && FailedRows == 0; }
};

class TVelSuiteCopier {
public:
  TVelSuiteCopier(TVelConnection& From, TVelConnection& To);

  // Rows read per window of record ids: rid between w and w + WindowSize.
  int WindowSize = 500;

  std::function<void(const QString& Hint, int Position, int Max)> OnTotal;
  std::function<void(const QString& Hint, int Position, int Max)> OnCurrent;
  std::function<void(const QString& Line)> OnLog;
  // Called before each window query (tests follow the windows with it).
  std::function<void(const QString& Table, qint64 From, qint64 To)> OnWindow;

  TVelSuiteCopyResult Run();

  // The user tables of a database, in the catalogue's order.
  static QStringList TableNames(TVelConnection& Connection);

private:
  void PrepareTarget(const QStringList& tables);
  void CopyTable(const QString& table, TVelSuiteCopyResult& result);
  void CopyRows(const QString& table, const TVelRecordset& rows, qint64& successes, qint64& failures);

  TVelConnection& FFrom;
  TVelConnection& FTo;
  int FCurrentPosition = 0;
  int FCurrentMax = 0;
};
