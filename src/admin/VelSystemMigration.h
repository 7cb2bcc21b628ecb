#pragma once
// Moves the rows of one upgrade item of a scheme into the suite, the way
// 系统升级 does: the item's query runs on the old database, every column
// of the target that is not a system column must come back by name, and
// each row is either merged by the target's key (the keyed system tables)
// or inserted after the table's largest record id. The item is one
// transaction of the suite's database, each row a savepoint: a refused row
// is undone alone and logged, a cancel leaves the table as it was.
#include "core/utl_public.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

class TVelConnection;
class TVelDataUpgrader;
class TVelRecordset;

class TVelSystemMigration {
public:
  // Both databases through an initialised upgrader (the old one read-only).
  explicit TVelSystemMigration(TVelDataUpgrader& Databases) : FDatabases(Databases) {}

  using TLogEvent = std::function<void(const QString& Text, TVelLogLevel Level)>;
  using TProgressEvent = std::function<void(const QString& Text, int Position, int Max)>;
  void SetOnLog(TLogEvent Event) { FOnLog = std::move(Event); }
  void SetOnProgress(TProgressEvent Event) { FOnProgress = std::move(Event); }
  // Cancel may be set from any thread; the item stops before its next row.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }

  // Moves the item's rows; false when a row failed or the run was
  // cancelled. Raises EVelError when the item cannot run at all (a target
  // column the query lacks: "缺少以下字段，无法进行数据迁移:").
  bool MigrateItem(const QString& TableName, const QString& Sql);

  // The target's columns, other than system columns, that the source
  // lacks by name.
  static QStringList MissingFields(const TVelRecordset& Source, const TVelRecordset& Target);

private:
  void AddLog(const QString& Text, TVelLogLevel Level = llCommon);
  void ShowProgress(const QString& Text, int Position, int Max);
  qint64 GetMaxRid(const QString& Table);
  void InsertRow(const TVelRecordset& Source, int Row);
  void MergeRow(const TVelRecordset& Source, int Row);

  TVelDataUpgrader& FDatabases;
  TLogEvent FOnLog;
  TProgressEvent FOnProgress;
  std::atomic<bool> FCancel{false};
  QString FTable;
  std::shared_ptr<TVelRecordset> FTarget;  // the target's columns
  QStringList FKeys;
  qint64 FNextRid = 0;
  QHash<QString, int> FSourceColumns;  // by column name in small letters
};
