#pragma once
// Moves the data of an older database (a suite file, a PostgreSQL database
// or a legacy Access file) into the logged-on suite, item by item.
//
// An item is one row of the new suite's sys_migration: a query run on the
// old database (sSql) and the table of the new database that takes its
// rows (sTable). Items of the system "系统管理" fill system tables, the
// others business tables; products (sProductName) group them.
//
// The old database is only read: every item query must be one SELECT (the
// SQL guard's check) and the connection is opened read-only. Each item
// runs in one transaction of the new database, each row in a savepoint: a
// refused row is undone alone, saved with its key in the run's log
// database, and the item goes on; a failed or cancelled item leaves its
// table as it was. Keyed system tables are merged by their key (the first
// unique index, else a primary key other than rid), other tables take
// inserted rows. Table names are plain names of the new suite; values are
// bound, never spliced.
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "platform/ado/VelConnection.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

class TVelMdbStaging;
class TVelRecordset;

// One upgrade item (a sys_migration row).
class TVelDataUpgradeItemInfo {
public:
  QString TableName;
  QString SqlString;
  QString SystemName;
  QString FunctionName;
};

// Sender's item description, the log text and its level.
using TVelDataUpgradeLogEvent = std::function<void(const QString& ItemDescr, const QString& Text, TVelLogLevel Level)>;
using TVelDataUpgradeProgressEvent = std::function<void(int Position, int Max, const QString& Text)>;

class TVelDataUpgrader {
public:
  // The old database's connection string; a Jet file is staged (read
  // through the Access reader into a private copy) when Initialize opens it.
  explicit TVelDataUpgrader(const QString& AConnectionString, const TVelOpenOptions& AOptions = {});
  ~TVelDataUpgrader();
  TVelDataUpgrader(const TVelDataUpgrader&) = delete;
  TVelDataUpgrader& operator=(const TVelDataUpgrader&) = delete;

  // "帐套信息.帐套连接" (the new database, placeholders filled), "运行信息.运行目录"
  // (the log folder goes below it) and "用户信息.用户姓名" are read.
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // Options of the new database (its password, from the suite's settings).
  void SetNewOpenOptions(const TVelOpenOptions& Options) { FNewOptions = Options; }

  // Connects both databases; raises EVelError with the reason. The
  // connections belong to the calling thread. An Access file is staged at
  // the first call only.
  void Initialize();
  // Closes the three connections (on the thread that opened them).
  void Disconnect();
  // An upgrader of the same two databases and settings, not connected,
  // for a run on another thread (which calls Initialize there). A staged
  // Access file is shared, not read again: the twin must not outlive this
  // upgrader.
  std::unique_ptr<TVelDataUpgrader> Twin() const;

  // "运行信息.系统表版本" and "产品信息.产品版本" of the old database; empty when
  // it has none.
  QString GetSystemTableVersion();
  QString GetProductVersion();
  void GetProductNames(QStringList& ProductNames, bool IsSystemTable);
  // rid, sSystem, sFunction, sTable of the product's items in their order.
  TVelRecordsetPtr GetProductItems(const QString& ProductName, bool IsSystemTable);

  // Starts a run: a new log database, the rename tables.
  void Prepare();
  bool Check(const QString& ItemDescr, int UpgradeId);
  bool Upgrade(const QString& ItemDescr, int UpgradeId);

  // Cancel may be set from any thread; the run stops before its next row.
  bool Cancel() const { return FCancel; }
  void SetCancel(bool Value) { FCancel = Value; }
  bool ClearTable() const { return FClearTable; }
  void SetClearTable(bool Value) { FClearTable = Value; }
  void SetOnLog(TVelDataUpgradeLogEvent Event) { FOnLog = std::move(Event); }
  void SetOnProgress(TVelDataUpgradeProgressEvent Event) { FOnProgress = std::move(Event); }

  // The log database of the last Prepare (empty before).
  const QString& LogFileName() const { return FLogFileName; }
  // The rid windows the last Upgrade read, low and high.
  const QVector<QPair<qint64, qint64>>& LastWindows() const { return FWindows; }
  int TotalCount() const { return FTotalCount; }
  int InsertCount() const { return FInsertCount; }
  int UpdateCount() const { return FUpdateCount; }
  int FailureCount() const { return FFailureCount; }
  const QStringList& AKFieldNames() const { return FAKFieldNames; }
  TVelConnection& NewConnection() const { return *FNewConnection; }
  // The old database, read-only (after Initialize).
  TVelConnection& OldConnection() const { return *FOldConnection; }
  // An item query as it may run on the old database: one SELECT, else
  // EVelError with the reason.
  QString CheckedItemQuery(const QString& Sql) const;

  // The key a merge finds a row of the table by: its first unique index,
  // else its primary key when that is not rid; empty when it has neither.
  static QStringList KeyFieldsOf(TVelConnection& Connection, const QString& Table);
  // True for the system tables whose rows are merged by their key.
  static bool IsMergeTable(const QString& Table);

  // The rename of a name as sys_function_rename gives it (itself when none).
  QString RenameSystem(const QString& Name) const;
  QString RenameFunction(const QString& Name) const;

private:
  using TValues = QHash<QString, QVariant>;  // by column name in small letters

  void LogInfo(const QString& Text) { WriteLog(Text, llCommon); }
  void LogWarning(const QString& Text) { WriteLog(Text, llWarning); }
  void LogError(const QString& Text) { WriteLog(Text, llError); }
  void WriteLog(const QString& Text, TVelLogLevel Level);
  void DoProgress(const QString& Text, int Position, int Max);

  void CreateLogDatabase();
  bool LoadItem(int UpgradeId);
  QString ItemQuery() const;
  bool CompareFields(const TVelRecordset& Source, const TVelRecordset& Target);
  void LoadAKFields();
  void RunItem();
  void ClearTargetOnce();
  void RunWindow(bool Merge, const QString& Where, const QVariantList& Params);
  // The rows First .. End - 1 of source written into the target.
  void RunRows(bool Merge, const TVelRecordsetPtr& source, int First, int End);
  void InsertRow(const TValues& Values, qint64& RowCounter);
  // A plain insert worked out once per window: per target column the
  // source column it takes, the renames and the fills of empty values.
  struct TInsertPlan;
  TInsertPlan PlanInsert(const QStringList& SourceColumns) const;
  void InsertPlanned(const TInsertPlan& Plan, const TVelRecordset& Source, int Row, qint64& RowCounter);
  const QString& InsertSql();
  void MergeRow(const TValues& Values, qint64& RowCounter);
  // Numbers, fills and inserts a row of the target.
  void InsertTargetRow(TValues& Row, qint64& RowCounter);
  void WriteSummary();
  void FillSystemFields(TValues& Row, qint64 N) const;
  void FillNullFields(TValues& Row, const TVelRecordset& Shape) const;
  void RenameSystemFunction(TValues& Values) const;
  void AdjustTableNames(TValues& Values) const;
  QString MapDeployName(const QString& Name) const;
  void SaveFailedRow(const TVelRecordset& Source, int Row, const QString& Message);
  QString BuildAKWhere(const TVelRecordset& Source, int Row) const;
  qint64 GetMaxRid(TVelConnection& Connection, const QString& Table);

  QString FConnectionString;
  TVelOpenOptions FOldOptions;
  TVelOpenOptions FNewOptions;
  std::unique_ptr<TVelMdbStaging> FStaging;
  std::unique_ptr<TVelConnection> FOldConnection;
  std::unique_ptr<TVelConnection> FNewConnection;
  std::unique_ptr<TVelConnection> FLogConnection;
  TVelParameters FGlobalParam;
  TVelRecordsetPtr FFunctionRenameInfos;
  TVelRecordsetPtr FOldDeployInfos;
  TVelRecordsetPtr FNewDeployInfos;
  std::unique_ptr<TVelDataUpgradeItemInfo> FUpgradeItemInfo;
  QString FItemDescr;
  QStringList FAKFieldNames;
  std::atomic<bool> FCancel{false};
  bool FClearTable = false;
  QStringList FCleanedTables;
  TVelDataUpgradeProgressEvent FOnProgress;
  TVelDataUpgradeLogEvent FOnLog;
  QStringList FTablesInLogDB;
  QString FLogFileName;
  TVelRecordsetPtr FTargetShape;  // the target table's columns
  QString FInsertSql;             // its INSERT statement
  QStringList FTargetKeys;        // its column names in small letters
  QString FUserName;              // "用户信息.用户姓名"
  QVector<QPair<qint64, qint64>> FWindows;
  int FTotalCount = 0;
  int FHandledCount = 0;
  int FUpdateCount = 0;
  int FInsertCount = 0;
  int FFailureCount = 0;
};
