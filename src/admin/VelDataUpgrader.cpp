/*
 * Copies data from an older database into a new one, item by item, as the rows of the new
 * database's sys_migration table describe. Initialize opens both databases, the old one read-only,
 * and Prepare then creates the log database and loads the rename lists; Check and Upgrade rely on
 * both having run. Upgrade loads one item, reads its query from the old database and inserts or
 * merges the rows in one transaction of the new database. Batches and single rows sit in
 * savepoints, so a refused row is saved to the log database while the others stay. The shape of
 * the target table, its key fields, the counters and the cached INSERT text are members that
 * belong to the current item.
 */
#include "admin/VelDataUpgrader.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelDataTransfer.h"
#include "dorvane/schema/VelDatabaseSchemaReader.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelMdbStaging.h"
#include "platform/ado/VelRecordset.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace VelDataUpgraderImpl {

// The Chinese literals are UTF-8 in the source, so they must come through here; QLatin1String
// would turn each byte into a character of its own.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

bool SameText(const QString& a, const char* b) { return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0; }

// The column name a query answers: the part after the first ".".
QString PlainColumn(const QString& name) {
  // "t.sName" gives "sName". The cut is at the first dot, so "a.b.c" gives "b.c", and a name
  // without a dot comes back unchanged.
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  return dot >= 0 ? name.mid(dot + 1) : name;
}

// Numbers and truth values: filled with 0, written unquoted.
bool IsNumeric(TVelFieldType t) { return VelFieldTypeIsNumeric(t) || t == TVelFieldType::ftBoolean; }

bool IsDateKind(TVelFieldType t) {
  return t == TVelFieldType::ftDate || t == TVelFieldType::ftTime || t == TVelFieldType::ftDateTime;
}

// Tables merged by their key instead of taking new rows.
bool IsMergeTable(const QString& table) {
  // A table listed here still takes plain inserts when KeyFieldsOf finds no key for it; RunItem
  // asks for both.
  for (const char* t : {"sys_user", "sys_param", "sys_report", "sys_sequenceno", "sys_datadic", "sys_datadic_desc"})
    if (SameText(table, t)) return true;
  return false;
}

// Which columns of a system table hold a system and a function name.
struct TRenameColumns {
  const char* Table;
  const char* System;
  const char* Function;
};
// An empty column name means that the table has nothing of that kind to rename. PlanInsert and
// RenameSystemFunction both read this list and stop at the first entry of the table, so a second
// entry for the same table would have no effect.
const TRenameColumns kRenameColumns[] = {{"sys_barcode", "sSystem", ""},          {"sys_datadic", "sSystem", ""},
                                         {"sys_message", "sSystem", "sFunction"}, {"sys_param", "sSystem", "sFunction"},
                                         {"sys_param_bind", "", "sFunction"},     {"sys_period", "sSystem", ""},
                                         {"sys_report", "sSystem", "sFunction"},  {"sys_sequenceno", "sSystem", "sFunction"}};

// True for the tables whose names AdjustTableNames rewrites.
bool AdjustsNames(const QString& table) {
  // Keep this list in step with the branches of AdjustTableNames. RunRows sends these tables down
  // the path by column name, because an insert plan knows only the renaming of system and function
  // columns and would copy their names unadjusted.
  for (const char* t : {"sys_datadic", "sys_datadic_desc", "sys_grant", "sys_grid_format"})
    if (table.compare(QLatin1String(t), Qt::CaseInsensitive) == 0) return true;
  return false;
}

// The value column of the first row whose key column holds key; empty when none does.
QString Lookup(const TVelRecordsetPtr& rows, const char* keyColumn, const QString& key, const char* valueColumn) {
  // A null set is allowed: FOldDeployInfos stays null when the old database has no readable
  // sys_deploy. A missing column is treated the same way, so callers see an empty text and keep
  // the name they had.
  if (!rows) return QString();
  const int k = rows->FieldIndex(QLatin1String(keyColumn)), v = rows->FieldIndex(QLatin1String(valueColumn));
  if (k < 0 || v < 0) return QString();
  // The key is compared exactly, upper and lower case included, and the first matching row wins.
  for (int r = 0; r < rows->RecordCount(); ++r)
    if (rows->TextAt(r, k) == key) return rows->TextAt(r, v);
  return QString();
}

// Gives the column types of the tables SaveFailedRow creates in the log database. Dates and texts
// both fall to TEXT, and the exact decimal types become REAL, so a saved amount is a
// floating-point copy.
QString SqliteType(TVelFieldType t) {
  switch (t) {
    case TVelFieldType::ftSmallint:
    case TVelFieldType::ftInteger:
    case TVelFieldType::ftLargeint:
    case TVelFieldType::ftBoolean:
      return QStringLiteral("INTEGER");
    case TVelFieldType::ftFloat:
    case TVelFieldType::ftCurrency:
    case TVelFieldType::ftBCD:
      return QStringLiteral("REAL");
    case TVelFieldType::ftBlob:
      return QStringLiteral("BLOB");
    default:
      return QStringLiteral("TEXT");
  }
}

// Doubles a quote inside the name, so a"b becomes "a""b" and stays one identifier.
QString Quoted(const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); }

// Runs work in a savepoint of the connection: undone alone when it fails.
template <class F>
void InSavepoint(TVelConnection& c, const char* name, F&& work) {
  // The name is joined into the statement as it stands, so it must be a plain identifier. The
  // callers use one name for batches and another for rows.
  const QString n = QLatin1String(name);
  c.ExecuteNative(QStringLiteral("SAVEPOINT ") + n);
  try {
    work();
    c.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT ") + n);
  } catch (...) {
    // Rolling back to a savepoint leaves it in place, so it has to be released as well; otherwise
    // savepoints of the same name would pile up inside the item's transaction. On PostgreSQL the
    // rollback is also what makes the transaction usable again after a failed statement. The
    // exception then goes on to the caller, which decides between a retry, a failed row and a
    // cancel.
    c.ExecuteNative(QStringLiteral("ROLLBACK TO SAVEPOINT ") + n);
    c.ExecuteNative(QStringLiteral("RELEASE SAVEPOINT ") + n);
    throw;
  }
}

}  // namespace VelDataUpgraderImpl

using VelDataUpgraderImpl::S;

// Opens nothing. The global parameters must be filled before Initialize, which takes the
// connection of the new database from them.
TVelDataUpgrader::TVelDataUpgrader(const QString& AConnectionString, const TVelOpenOptions& AOptions)
    : FConnectionString(AConnectionString), FOldOptions(AOptions) {}

TVelDataUpgrader::~TVelDataUpgrader() = default;

// Can be called again after Disconnect: the old and new connections are opened afresh, while a
// staged copy of an Access file is kept and reused. Throws when the old file does not exist or the
// parameters name no new database.
void TVelDataUpgrader::Initialize() {
  FCleanedTables.clear();
  FOldConnection.reset();
  const TVelConnectionInfo info = VelParseConnectionString(FConnectionString);
  if (info.Engine == TVelDbEngine::deSQLite && TVelMdbStaging::IsJetFile(info.FileName)) {
    // A legacy Access file: read through its own reader into a private
    // copy, once; connecting again (on another thread) opens that copy.
    if (!FStaging) {
      // Staged through a local pointer, so that FStaging is set only after Stage has succeeded. A
      // failure leaves it null and the next call stages again.
      auto staging = std::make_unique<TVelMdbStaging>();
      staging->Stage(info.FileName);
      FStaging = std::move(staging);
    }
    FOldConnection = FStaging->Open();
  } else if (info.Engine == TVelDbEngine::deSQLite) {
    FStaging.reset();
    // Checked before opening, so that a wrong path gives a message naming the file.
    if (!QFile::exists(info.FileName)) throw EVelError(S("数据库文件 %1 不存在。").arg(info.FileName));
    TVelOpenOptions options = FOldOptions;
    options.ReadOnly = true;
    options.CreateFile = false;
    FOldConnection = TVelConnection::Open(FConnectionString, options);
  } else {
    FStaging.reset();
    FOldConnection = TVelConnection::Open(FConnectionString, FOldOptions);
    // Nothing this connection runs may change the old database.
    FOldConnection->ExecuteNative(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
  }
  FOldConnection->SetCommandTimeout(1800);
  const QString suite = FGlobalParam.GetValue(S("帐套信息.帐套连接")).toString();
  if (suite.trimmed().isEmpty()) throw EVelError(S("没有指定帐套的数据连接。"));
  FNewConnection = TVelConnection::Open(suite, FNewOptions);
  FNewConnection->SetCommandTimeout(1800);
}

// FStaging is left alone on purpose of reuse: the next Initialize opens the copy already made
// instead of reading the Access file again.
void TVelDataUpgrader::Disconnect() {
  FLogConnection.reset();
  FNewConnection.reset();
  FOldConnection.reset();
}

// Makes a second upgrader for the same pair of databases. It gets the parameters, the options and
// the clear flag, but no connections, rename lists, log database or callbacks, so it needs its own
// Initialize, and its own Prepare before an Upgrade. With a staged file it is given the path of
// the copy and holds no staging itself.
std::unique_ptr<TVelDataUpgrader> TVelDataUpgrader::Twin() const {
  // The staged copy opens like any suite file, read-only.
  const QString old = FStaging ? QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + FStaging->StagedFile() : FConnectionString;
  auto twin = std::make_unique<TVelDataUpgrader>(old, FStaging ? TVelOpenOptions() : FOldOptions);
  twin->FGlobalParam.SetStr(FGlobalParam.Str());
  twin->FNewOptions = FNewOptions;
  twin->FClearTable = FClearTable;
  return twin;
}

// The log database has a connection of its own, so lines written during an item remain when the
// item's transaction is rolled back. The callback runs on the calling thread, after the attempt to
// store the line, and gets the text whether or not that worked.
void TVelDataUpgrader::WriteLog(const QString& Text, TVelLogLevel Level) {
  if (FLogConnection) {
    try {
      FLogConnection->ExecuteNative(S("INSERT INTO 升级日志 (日志时间, 升级项目, 日志类型, 日志内容) VALUES (?, ?, ?, ?)"),
                                    {VelNow().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")), FItemDescr, LogKindToName(Level), Text});
    } catch (const EVelError&) {
      // The line still reaches the window.
    }
  }
  if (FOnLog) FOnLog(FItemDescr, Text, Level);
}

// A Max of 0 is passed while the number of rows is still unknown.
void TVelDataUpgrader::DoProgress(const QString& Text, int Position, int Max) {
  if (FOnProgress) FOnProgress(Position, Max, FItemDescr + QStringLiteral("  ") + Text);
}

QString TVelDataUpgrader::GetSystemTableVersion() {
  try {
    return FOldConnection->QueryNative(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
                                       {S("运行信息"), S("系统表版本")})->TextAt(0, 0);
  } catch (const EVelError&) {
    return QString();
  }
}

QString TVelDataUpgrader::GetProductVersion() {
  try {
    TVelRecordsetPtr r = FOldConnection->QueryNative(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"),
                                                     {S("产品信息"), S("产品版本")});
    // A missing parameter row and a failing query both answer an empty text, so callers cannot
    // tell the two apart.
    return r->IsEmpty() ? QString() : r->TextAt(0, 0);
  } catch (const EVelError&) {
    return QString();
  }
}

// Appends to ProductNames without clearing it first. The flag only swaps "=" and "<>" in the
// condition, so the system items and the rest never overlap, and a row whose sSystem is Null
// appears in neither list.
void TVelDataUpgrader::GetProductNames(QStringList& ProductNames, bool IsSystemTable) {
  TVelRecordsetPtr r = FNewConnection->QueryNative(
      QStringLiteral("SELECT DISTINCT sProductName FROM sys_migration WHERE sSystem %1 ? ORDER BY sProductName").arg(IsSystemTable ? QStringLiteral("=") : QStringLiteral("<>")),
      {S("系统管理")});
  for (int i = 0; i < r->RecordCount(); ++i) ProductNames << r->TextAt(i, 0);
}

// The order by orderno, then rid, is the order in which the items are listed; the rid of a row is
// the UpgradeId that Check and Upgrade take.
TVelRecordsetPtr TVelDataUpgrader::GetProductItems(const QString& ProductName, bool IsSystemTable) {
  return FNewConnection->QueryNative(
      QStringLiteral("SELECT rid, sSystem, sFunction, sTable FROM sys_migration WHERE sProductName = ? AND sSystem %1 ? ORDER BY orderno, rid")
          .arg(IsSystemTable ? QStringLiteral("=") : QStringLiteral("<>")),
      {ProductName, S("系统管理")});
}

// Starts a new log database for a run. Every failure here is thrown with the same message, because
// an upgrade is not to begin without its log.
void TVelDataUpgrader::CreateLogDatabase() {
  FLogConnection.reset();
  QString run = FGlobalParam.GetValue(S("运行信息.运行目录")).toString();
  if (run.isEmpty()) run = QDir::currentPath();
  const QString folder = QDir(run).filePath(QStringLiteral("Log"));
  if (!QDir().mkpath(folder)) throw EVelError(S("建立升级日志文件失败，无法进行系统升级。"));
  // Leaves the folder to its owner alone; the log databases in it hold full copies of refused
  // rows.
  QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  const QString file =
      QDir(folder).filePath(S("升级日志-") + VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".mdb"));
  // The name goes down to the second, so a second start within the same second meets the first
  // file and replaces it.
  if (QFile::exists(file) && !QFile::remove(file)) throw EVelError(S("建立升级日志文件失败，无法进行系统升级。"));
  try {
    TVelOpenOptions options;
    options.CreateFile = true;
    FLogConnection = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file, options);
    FLogConnection->ExecuteNative(S("CREATE TABLE 升级日志 (日志时间 VARCHAR(19) NOT NULL, 升级项目 VARCHAR(255) NOT NULL, "
                                    "日志类型 VARCHAR(10) NOT NULL, 日志内容 TEXT)"));
    FLogConnection->ExecuteNative(S("CREATE TABLE 汇总信息 (升级项目 VARCHAR(255) NOT NULL, 升级表名 VARCHAR(255) NOT NULL, "
                                    "新增笔数 INTEGER NOT NULL, 更新笔数 INTEGER NOT NULL, 失败笔数 INTEGER NOT NULL, 总笔数 INTEGER NOT NULL)"));
  } catch (const EVelError&) {
    // Dropped before throwing, so that WriteLog does not go on writing to a database whose tables
    // were not all created.
    FLogConnection.reset();
    throw EVelError(S("建立升级日志文件失败，无法进行系统升级。"));
  }
  FLogFileName = file;
  LogInfo(S("成功建立升级日志数据库 ") + file);
}

// Run once per upgrade run, after Initialize, since it reads from both databases. It forgets which
// tables were cleared and which exist in the log database, as the log file is new, and takes back
// an earlier cancel. Upgrade does not reset FCancel, so after a cancel the following items stop at
// their first row until this runs again.
void TVelDataUpgrader::Prepare() {
  CreateLogDatabase();
  FTablesInLogDB.clear();
  FCleanedTables.clear();
  FCancel = false;
  FFunctionRenameInfos = FNewConnection->QueryNative(QStringLiteral("SELECT * FROM sys_function_rename"));
  FNewDeployInfos = FNewConnection->QueryNative(QStringLiteral("SELECT sName, sFunction FROM sys_deploy"));
  try {
    FOldDeployInfos = FOldConnection->Query(QStringLiteral("SELECT sName, sFunction FROM sys_deploy"));
  } catch (const EVelError&) {
    // An old database without sys_deploy is accepted. MapDeployName then finds no old function and
    // leaves the names as they are.
    FOldDeployInfos.reset();
  }
}

// Sets FUpgradeItemInfo only when every check has passed; on failure it is null and the reason is
// in the log. The methods that work on the current item use that pointer without testing it, so
// they must run after a successful load.
bool TVelDataUpgrader::LoadItem(int UpgradeId) {
  FUpgradeItemInfo.reset();
  TVelRecordsetPtr r = FNewConnection->QueryNative(QStringLiteral("SELECT * FROM sys_migration WHERE rid = ?"), {UpgradeId});
  if (r->IsEmpty()) {
    LogError(S("未找到指定升级脚本的定义。"));
    return false;
  }
  auto item = std::make_unique<TVelDataUpgradeItemInfo>();
  item->SystemName = r->TextAt(0, r->FieldByName(QStringLiteral("sSystem")));
  item->FunctionName = r->TextAt(0, r->FieldByName(QStringLiteral("sFunction")));
  item->TableName = r->TextAt(0, r->FieldByName(QStringLiteral("sTable"))).trimmed();
  item->SqlString = r->TextAt(0, r->FieldByName(QStringLiteral("sSql"))).trimmed();
  // Collects both faults before returning, so that an item lacking its table and its query gets
  // two log lines in one go.
  bool ok = true;
  if (item->TableName.isEmpty()) {
    LogError(S("未定义升级的表名。"));
    ok = false;
  }
  if (item->SqlString.isEmpty()) {
    LogError(S("未定义升级的查询脚本。"));
    ok = false;
  }
  if (!ok) return false;
  // The log-on tables are never filled from another database.
  if (VelSqlGuard::IsProtectedName(item->TableName)) {
    LogError(S("不允许升级表 %1。").arg(item->TableName));
    return false;
  }
  // The table name is later joined into SQL text without quotes, so it has to be a plain name as
  // well as an existing table.
  if (!VelIsPlainName(item->TableName) || !FNewConnection->TableExists(item->TableName)) {
    LogError(S("新数据库中没有升级的目标表 %1。").arg(item->TableName));
    return false;
  }
  // The item's query reads the old database only: one SELECT.
  try {
    item->SqlString = CheckedItemQuery(item->SqlString);
  } catch (const EVelError& e) {
    LogError(S("升级的查询脚本不能执行：%1").arg(e.Message()));
    return false;
  }
  FUpgradeItemInfo = std::move(item);
  return true;
}

QString TVelDataUpgrader::ItemQuery() const { return FUpgradeItemInfo->SqlString; }

// Tests an item without writing data. "WHERE 1 = 0" brings back the column definitions and no
// rows, so the old database still has to accept the item's query while nothing is transferred.
// Errors are logged and answered as false.
bool TVelDataUpgrader::Check(const QString& ItemDescr, int UpgradeId) {
  FItemDescr = ItemDescr;
  try {
    if (!LoadItem(UpgradeId)) return false;
    TVelRecordsetPtr source = FOldConnection->Query(QStringLiteral("SELECT * FROM (%1) AS T_CHECK WHERE 1 = 0").arg(ItemQuery()));
    TVelRecordsetPtr target = FNewConnection->QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(FUpgradeItemInfo->TableName));
    return CompareFields(*source, *target);
  } catch (const EVelError& e) {
    LogError(e.Message());
    return false;
  }
}

// The result is false for duplicate or missing columns; a column that is too long only gives a
// warning. Names are compared without regard to case, and system fields may be missing because
// they are filled while writing.
bool TVelDataUpgrader::CompareFields(const TVelRecordset& Source, const TVelRecordset& Target) {
  QStringList names, duplicates;
  QHash<QString, int> sizes;
  // A name a query answers twice comes back numbered by the engine
  // ("sName:1" from SQLite, "sName_2" from ours on PostgreSQL).
  static const QRegularExpression numbered(QStringLiteral("^(.+)(?::|_)\\d+$"));
  for (const TVelFieldDef& f : Source.FieldDefs()) {
    QString name = VelDataUpgraderImpl::PlainColumn(f.Name);
    const QRegularExpressionMatch m = numbered.match(name);
    // The number is cut off only when the bare name has come before. "sName" followed by "sName:1"
    // counts as a duplicate of sName, while a column "qty_2" without an earlier "qty" keeps its
    // name.
    if (m.hasMatch() && names.contains(m.captured(1), Qt::CaseInsensitive)) name = m.captured(1);
    if (names.contains(name, Qt::CaseInsensitive)) {
      // A name answered three times is still reported once.
      if (!duplicates.contains(name, Qt::CaseInsensitive)) duplicates << name;
      continue;
    }
    names << name;
    sizes.insert(name.toLower(), f.Size);
  }
  bool ok = true;
  if (!duplicates.isEmpty()) {
    LogError(S("重复返回字段：") + duplicates.join(QStringLiteral(", ")));
    ok = false;
  }
  QStringList missing;
  for (const TVelFieldDef& f : Target.FieldDefs()) {
    if (SystemFields().IsSystemField(f.Name)) continue;
    if (!names.contains(f.Name, Qt::CaseInsensitive)) {
      // A duplicated name has already been reported, so it is not listed as missing too.
      if (!duplicates.contains(f.Name, Qt::CaseInsensitive)) missing << f.Name;
      continue;
    }
    const int sourceSize = sizes.value(f.Name.toLower());
    // A target size of 0 or less counts as no limit. With a source of 50 and a target of 20 the
    // warning is written and the check still passes.
    if (f.Size > 0 && sourceSize > f.Size)
      LogWarning(S("字段%1的长度在旧数据库中为%2，在新数据库中为%3，在数据迁移过程中可能内容会被截断").arg(f.Name).arg(sourceSize).arg(f.Size));
  }
  if (!missing.isEmpty()) {
    LogError(S("缺少字段：") + missing.join(QStringLiteral(", ")));
    ok = false;
  }
  return ok;
}

// Throws EVelError when the guard refuses the text; LoadItem turns that into a log line. The
// callback accepts each table name it is asked about, and the last argument tells whether the old
// database is SQLite.
QString TVelDataUpgrader::CheckedItemQuery(const QString& Sql) const {
  return VelSqlGuard::CheckSelect(Sql, [](const QString&) { return true; }, FOldConnection->Engine() == TVelDbEngine::deSQLite);
}

bool TVelDataUpgrader::IsMergeTable(const QString& Table) { return VelDataUpgraderImpl::IsMergeTable(Table); }

void TVelDataUpgrader::LoadAKFields() { FAKFieldNames = KeyFieldsOf(*FNewConnection, FUpgradeItemInfo->TableName); }

QStringList TVelDataUpgrader::KeyFieldsOf(TVelConnection& Connection, const QString& Table) {
  QStringList fields;
  TVelDatabaseSchemaReader reader(Connection);
  QStringList indexes;
  reader.GetUniqueIndexNames(Table, indexes);
  // With several unique indexes the first one the reader lists becomes the key that MergeRow
  // matches rows by.
  if (!indexes.isEmpty()) {
    reader.GetUniqueIndexFieldNames(Table, indexes.first(), fields);
    return fields;
  }
  // Keyed system tables without a unique index: their primary key, unless
  // it is the record id.
  if (const TVelTableDef* t = VelFindSuiteTable(Table))
    if (!t->PrimaryKey.isEmpty() && !(t->PrimaryKey.size() == 1 && VelDataUpgraderImpl::SameText(t->PrimaryKey.first(), "rid")))
      fields = t->PrimaryKey;
  // Empty when there is neither a unique index nor a usable primary key. RunItem then inserts
  // instead of merging, and BuildAKWhere gives an empty condition.
  return fields;
}

// Looks at FTargetShape, not at Table, to see whether there is a rid, so the shape of the current
// item must be loaded first. MAX over an empty table is Null and becomes 0, which makes 1 the
// first number handed out.
qint64 TVelDataUpgrader::GetMaxRid(TVelConnection& Connection, const QString& Table) {
  if (!FTargetShape->HasField(QStringLiteral("rid"))) return 0;
  const QVariant v = Connection.QueryNative(QStringLiteral("SELECT MAX(rid) FROM %1").arg(Table))->ValueAt(0, 0);
  return v.isNull() ? 0 : v.toLongLong();
}

// Runs one item from loading to commit. It answers true even when single rows were refused: those
// are counted and saved in the log database, and the rest is committed. False means that the item
// could not be loaded, was cancelled or failed as a whole, and then the new database keeps none of
// its rows.
bool TVelDataUpgrader::Upgrade(const QString& ItemDescr, int UpgradeId) {
  FItemDescr = ItemDescr;
  FWindows.clear();
  FTotalCount = FHandledCount = FUpdateCount = FInsertCount = FFailureCount = 0;
  bool open = false;
  bool cleared = false;
  try {
    if (!LoadItem(UpgradeId)) return false;
    LoadAKFields();
    LogInfo(S("开始进行数据升级"));
    DoProgress(S("正在准备进行数据升级"), 0, 0);
    FTargetShape = FNewConnection->QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(FUpgradeItemInfo->TableName));
    // The INSERT text is cached per item and has to be dropped here, or the rows would go to the
    // table of the item before. FTargetKeys holds the lower-case column names in the order of the
    // shape; the parameters of the INSERT depend on that same order.
    FInsertSql.clear();
    FTargetKeys.clear();
    for (const TVelFieldDef& f : FTargetShape->FieldDefs()) FTargetKeys << f.Name.toLower();
    FUserName = FGlobalParam.GetValue(S("用户信息.用户姓名")).toString();
    FNewConnection->BeginTrans();
    open = true;
    // Has to be worked out before RunItem, because ClearTargetOnce enters the table in
    // FCleanedTables and afterwards the answer would be false.
    cleared = FClearTable && !FCleanedTables.contains(FUpgradeItemInfo->TableName, Qt::CaseInsensitive);
    RunItem();
    // The rows may have brought their own rid values, so the identity is reset after the last
    // insert, and inside the transaction so that it belongs to the same commit.
    if (FTargetShape->HasField(QStringLiteral("rid"))) VelSuiteBuilder::ResetIdentity(*FNewConnection, FUpgradeItemInfo->TableName);
    FNewConnection->CommitTrans();
    open = false;
    LogInfo(S("数据升级完成，其中新增 %1 笔，更新 %2 笔，失败 %3 笔，共 %4 笔").arg(FInsertCount).arg(FUpdateCount).arg(FFailureCount).arg(FTotalCount));
  } catch (const EVelError& e) {
    if (open) {
      try {
        FNewConnection->RollbackTrans();
      } catch (const EVelError&) {
      }
      // The clearing went with the item: the next item of the table clears again.
      if (cleared) FCleanedTables.removeAll(FUpgradeItemInfo->TableName);
    }
    if (dynamic_cast<const EVelStopped*>(&e))
      LogWarning(S("数据升级已取消，表 %1 保持升级前的数据。").arg(FUpgradeItemInfo->TableName));
    else
      LogError(e.Message());
    // The rollback took back all inserts and updates, so the summary must show none. The failed
    // and total counts stay as they were reached.
    FInsertCount = FUpdateCount = 0;
    if (FUpgradeItemInfo) WriteSummary();
    return false;
  }
  WriteSummary();
  return true;
}

// Needs a loaded item. An error here becomes a warning, so a failing summary does not change the
// result of an item that is already committed.
void TVelDataUpgrader::WriteSummary() {
  if (!FLogConnection) return;
  try {
    FLogConnection->ExecuteNative(S("INSERT INTO 汇总信息 (升级项目, 升级表名, 新增笔数, 更新笔数, 失败笔数, 总笔数) VALUES (?, ?, ?, ?, ?, ?)"),
                                  {FUpgradeItemInfo->FunctionName, FUpgradeItemInfo->TableName, FInsertCount, FUpdateCount, FFailureCount,
                                   FTotalCount});
  } catch (const EVelError& e) {
    LogWarning(e.Message());
  }
}

// Several items can fill the same table. Only the first one of a run may empty it, or it would
// delete the rows of the items before it. The DELETE is part of the item's transaction and is
// undone with it.
void TVelDataUpgrader::ClearTargetOnce() {
  const QString table = FUpgradeItemInfo->TableName;
  if (!FClearTable || FCleanedTables.contains(table, Qt::CaseInsensitive)) return;
  FNewConnection->ExecuteNative(QStringLiteral("DELETE FROM %1").arg(table));
  FCleanedTables << table;
}

void TVelDataUpgrader::RunItem() {
  // A merge needs a known key. Merged tables are not cleared even when clearing is switched on, so
  // rows the old database does not have stay in them.
  const bool merge = VelDataUpgraderImpl::IsMergeTable(FUpgradeItemInfo->TableName) && !FAKFieldNames.isEmpty();
  if (!merge) ClearTargetOnce();
  const QString query = ItemQuery();
  // Asks for the columns alone. Without a rid the rows cannot be split by id, so they are read and
  // written as one window.
  const bool hasRid = FOldConnection->Query(QStringLiteral("SELECT * FROM (%1) AS Velmor_Temp WHERE 1 = 0").arg(query))->HasField(QStringLiteral("rid"));
  if (!hasRid) {
    RunWindow(merge, QString(), {});
    return;
  }
  TVelRecordsetPtr b =
      FOldConnection->Query(QStringLiteral("SELECT MAX(rid) AS MaxRid, MIN(rid) AS MinRid, COUNT(*) AS TotalCount FROM (%1) AS Velmor_Temp").arg(query));
  const qint64 maxRid = b->IsNullAt(0, 0) ? 0 : b->IntegerAt(0, 0);
  const qint64 minRid = b->IsNullAt(0, 1) ? 0 : b->IntegerAt(0, 1);
  // COUNT(*) includes the rows whose rid is Null, while MIN and MAX pass over them; the check
  // after the loop relies on that difference.
  FTotalCount = b->IsNullAt(0, 2) ? 0 : int(b->IntegerAt(0, 2));
  if (FTotalCount == 0) return;
  // The rows are read once in the order of their ids and written window
  // by window (a query per window would read the whole old table again
  // each time).
  DoProgress(S("正在从旧版本数据库中读取数据"), 0, FTotalCount);
  // The loop below walks the rows once from front to back, so it depends on this order by rid.
  const TVelRecordsetPtr rows =
      FOldConnection->Query(QStringLiteral("SELECT * FROM (%1) AS Velmor_Temp WHERE rid IS NOT NULL ORDER BY rid").arg(query));
  const int ridField = rows->FieldIndex(QStringLiteral("rid"));
  int first = 0;
  // Both ends of a window belong to it, hence the step of 1001. Ids from 1 to 2500 give 1–1001,
  // 1002–2002 and 2003–3003. When every rid is Null both bounds are 0, one empty window is run,
  // and the rows follow by the Null query.
  for (qint64 start = minRid; start <= maxRid; start += 1001) {
    FWindows << qMakePair(start, start + 1000);
    int end = first;
    while (end < rows->RecordCount() && rows->IntegerAt(end, ridField) <= start + 1000) ++end;
    RunRows(merge, rows, first, end);
    first = end;
  }
  // Rows without a record id come last.
  if (FHandledCount < FTotalCount) RunWindow(merge, QStringLiteral(" WHERE rid IS NULL"), {});
}

// The decisions about the target columns, made once for all rows of a RunRows call. The four lists
// run parallel to FTargetKeys, and the two column numbers are positions in them, -1 when nothing
// is renamed.
struct TVelDataUpgrader::TInsertPlan {
  QVector<int> Source;      // per target column: the source column, -1 for none
  QVector<bool> Numbered;   // rid, orderno, iRecno, vid: the row's number when empty
  QVariantList Fixed;       // the server's value when empty (invalid: none)
  QVariantList Empty;       // the empty value of the column type (invalid: stays Null)
  int SystemColumn = -1, FunctionColumn = -1;  // renamed columns
};

void TVelDataUpgrader::RunWindow(bool Merge, const QString& Where, const QVariantList& Params) {
  DoProgress(S("正在从旧版本数据库中读取数据"), 0, FTotalCount);
  TVelRecordsetPtr source =
      Where.isEmpty() ? FOldConnection->Query(ItemQuery())
                      : FOldConnection->Query(QStringLiteral("SELECT * FROM (%1) AS Velmor_Temp%2").arg(ItemQuery(), Where), Params);
  // Without a condition this is the whole item and its size is known only now. With one, RunItem
  // has already counted all rows and that total must stay.
  if (Where.isEmpty()) FTotalCount = source->RecordCount();
  RunRows(Merge, source, 0, source->RecordCount());
}

// Writes the rows from First up to, but not including, End. It reads the highest rid anew on each
// call, so rows without an id, which come last, are numbered after the ids just written: with 2500
// as the highest, the first of them gets 2501.
void TVelDataUpgrader::RunRows(bool Merge, const TVelRecordsetPtr& source, int First, int End) {
  const bool sysTable = FUpgradeItemInfo->TableName.startsWith(QLatin1String("sys_"), Qt::CaseInsensitive);
  qint64 counter = GetMaxRid(*FNewConnection, FUpgradeItemInfo->TableName);
  QStringList columns;
  for (const TVelFieldDef& f : source->FieldDefs()) columns << VelDataUpgraderImpl::PlainColumn(f.Name).toLower();
  // A plain insert goes by a plan; merges and the tables whose names are
  // adjusted by rules of their own go by column name.
  const bool planned = !Merge && !VelDataUpgraderImpl::AdjustsNames(FUpgradeItemInfo->TableName);
  const TInsertPlan plan = planned ? PlanInsert(columns) : TInsertPlan();
  auto write = [&](int r) {
    if (planned) {
      InsertPlanned(plan, *source, r, counter);
      return;
    }
    TValues values;
    // When a column name occurs twice the first one counts, just as indexOf picks the first in
    // PlanInsert.
    for (int f = 0; f < columns.size(); ++f)
      if (!values.contains(columns[f])) values.insert(columns[f], source->ValueAt(r, f));
    // Renaming comes before the merge, because MergeRow has to look for the row under its new
    // system and function names.
    if (sysTable) {
      RenameSystemFunction(values);
      AdjustTableNames(values);
    }
    if (Merge) MergeRow(values, counter);
    else InsertRow(values, counter);
  };
  // Rows go in batches, each in a savepoint; a batch that meets a refused
  // row is undone and written again row by row, each row in a savepoint of
  // its own, so that the refused row alone is left out and saved.
  const int batchSize = 500;
  // With 1200 rows the batches are 0–499, 500–999 and 1000–1199.
  for (int from = First; from < End; from += batchSize) {
    const int to = qMin(from + batchSize, End);
    // Undoing a savepoint brings back the table but not these variables. They are kept here so
    // that the second pass over the batch starts with the same numbers and does not count rows
    // twice.
    const qint64 counterBefore = counter;
    const int insertsBefore = FInsertCount, updatesBefore = FUpdateCount, handledBefore = FHandledCount;
    try {
      VelDataUpgraderImpl::InSavepoint(*FNewConnection, "vel_upgrade_batch", [&] {
        for (int r = from; r < to; ++r) {
          if (FOnProgress) DoProgress(S("正在进行数据升级 (%1 / %2)").arg(FHandledCount).arg(FTotalCount), FHandledCount, FTotalCount);
          if (FCancel) throw EVelStopped();
          write(r);
          ++FHandledCount;
        }
      });
      continue;
    } catch (const EVelStopped&) {
      // EVelStopped must be caught before EVelError, which it derives from; otherwise a cancel
      // would look like a refused row and the batch would be written again. It goes up to Upgrade,
      // which rolls back the whole item.
      throw;
    } catch (const EVelError&) {
      counter = counterBefore;
      FInsertCount = insertsBefore;
      FUpdateCount = updatesBefore;
      FHandledCount = handledBefore;
    }
    // Reached only after the batch was undone. Rows that are accepted now stay, and each refused
    // row loses its own savepoint alone.
    for (int r = from; r < to; ++r) {
      if (FOnProgress) DoProgress(S("正在进行数据升级 (%1 / %2)").arg(FHandledCount).arg(FTotalCount), FHandledCount, FTotalCount);
      if (FCancel) throw EVelStopped();
      try {
        // The row number counter is not set back after a refused row, so the numbers given out can
        // have gaps.
        VelDataUpgraderImpl::InSavepoint(*FNewConnection, "vel_upgrade_row", [&] { write(r); });
      } catch (const EVelStopped&) {
        throw;
      } catch (const EVelError& e) {
        ++FFailureCount;
        SaveFailedRow(*source, r, e.Message());
      }
      // Refused rows count as handled too. Otherwise RunItem would compare too small a number with
      // the total and look for rows without an id.
      ++FHandledCount;
    }
  }
}

// Brings the row to the columns of the target: source columns the table lacks are dropped, and
// columns the source lacks become Null for the fill steps to complete.
void TVelDataUpgrader::InsertRow(const TValues& Values, qint64& RowCounter) {
  TValues row;
  for (const QString& key : FTargetKeys) row.insert(key, Values.value(key));
  InsertTargetRow(row, RowCounter);
}

// Built at the first use for the current table and then reused for each row. The columns stand in
// the order of FTargetShape, so the parameters must follow FTargetKeys or values land in the wrong
// columns.
const QString& TVelDataUpgrader::InsertSql() {
  if (FInsertSql.isEmpty()) {
    QStringList cols, marks;
    for (const TVelFieldDef& f : FTargetShape->FieldDefs()) {
      cols << f.Name;
      marks << QStringLiteral("?");
    }
    FInsertSql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                     .arg(FUpgradeItemInfo->TableName, cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
  }
  return FInsertSql;
}

void TVelDataUpgrader::InsertTargetRow(TValues& Row, qint64& RowCounter) {
  ++RowCounter;
  // System fields must be filled before the general empty values. The other way round, a Null
  // orderno would already be 0 and a Null howner an empty text, and neither would get its real
  // value any more.
  FillSystemFields(Row, RowCounter);
  FillNullFields(Row, *FTargetShape);
  QVariantList params;
  params.reserve(FTargetShape->FieldCount());
  for (const QString& key : FTargetKeys) params << Row.value(key);
  FNewConnection->ExecuteNative(InsertSql(), params);
  // Counted after the statement, so a refused insert is not included.
  ++FInsertCount;
}


TVelDataUpgrader::TInsertPlan TVelDataUpgrader::PlanInsert(const QStringList& SourceColumns) const {
  // The same rules as FillSystemFields, FillNullFields and
  // RenameSystemFunction, worked out once.
  TInsertPlan plan;
  // Taken once, so all rows written with this plan carry the same hsystime.
  const QDateTime now = VelNow();
  const QHash<QString, QVariant> fixed{{QStringLiteral("nreserve"), 0},
                                       {QStringLiteral("breserve"), 0},
                                       {QStringLiteral("hsystime"), now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))},
                                       {QStringLiteral("howner"), FUserName},
                                       {QStringLiteral("hcreater"), FUserName},
                                       {QStringLiteral("hcdate"), now.date().toString(QStringLiteral("yyyy-MM-dd"))}};
  QString systemColumn, functionColumn;
  if (FUpgradeItemInfo->TableName.startsWith(QLatin1String("sys_"), Qt::CaseInsensitive))
    for (const VelDataUpgraderImpl::TRenameColumns& c : VelDataUpgraderImpl::kRenameColumns)
      if (VelDataUpgraderImpl::SameText(FUpgradeItemInfo->TableName, c.Table)) {
        // An empty name in the list stays empty here and is skipped below. For sys_barcode this
        // gives "ssystem" and no function column.
        systemColumn = QString::fromLatin1(c.System).toLower();
        functionColumn = QString::fromLatin1(c.Function).toLower();
        break;
      }
  for (int t = 0; t < FTargetKeys.size(); ++t) {
    const QString& key = FTargetKeys[t];
    const TVelFieldDef& f = FTargetShape->FieldDef(t);
    plan.Source << SourceColumns.indexOf(key);
    plan.Numbered << (key == QLatin1String("rid") || key == QLatin1String("orderno") || key == QLatin1String("irecno") ||
                      key == QLatin1String("vid"));
    // A column without a fixed value gets an invalid QVariant, which InsertPlanned reads as
    // "none".
    plan.Fixed << fixed.value(key);
    const bool stays = f.DataType == TVelFieldType::ftBlob || VelDataUpgraderImpl::IsDateKind(f.DataType);
    plan.Empty << (stays ? QVariant() : VelDataUpgraderImpl::IsNumeric(f.DataType) ? QVariant(0) : QVariant(QString()));
    if (!systemColumn.isEmpty() && key == systemColumn) plan.SystemColumn = t;
    if (!functionColumn.isEmpty() && key == functionColumn) plan.FunctionColumn = t;
  }
  return plan;
}

// Does in one pass what InsertRow, RenameSystemFunction and the two fill methods do by column
// name; a change of rules there has to be made in PlanInsert or here too.
void TVelDataUpgrader::InsertPlanned(const TInsertPlan& Plan, const TVelRecordset& Source, int Row, qint64& RowCounter) {
  // The counter moves on for every row, also for one that brings its own rid.
  ++RowCounter;
  QVariantList params;
  params.reserve(Plan.Source.size());
  for (int t = 0; t < Plan.Source.size(); ++t) {
    QVariant v = Plan.Source[t] >= 0 ? Source.ValueAt(Row, Plan.Source[t]) : QVariant();
    if ((t == Plan.SystemColumn || t == Plan.FunctionColumn) && !v.toString().isEmpty())
      v = t == Plan.SystemColumn ? RenameSystem(v.toString()) : RenameFunction(v.toString());
    // The first rule that fits wins: row number, fixed value, empty value. With the counter at 42
    // a Null orderno becomes 42, a Null hcreater the user's name and a Null integer 0, while a
    // Null date stays Null. An empty text that is not Null is left as it is.
    if (v.isNull()) {
      if (Plan.Numbered[t]) v = RowCounter;
      else if (Plan.Fixed[t].isValid()) v = Plan.Fixed[t];
      else if (Plan.Empty[t].isValid()) v = Plan.Empty[t];
    }
    params << v;
  }
  FNewConnection->ExecuteNative(InsertSql(), params);
  ++FInsertCount;
}

// Updates the one row with the same key or inserts a new one. Throws when the key matches several
// rows, which RunRows then records as a failed row.
void TVelDataUpgrader::MergeRow(const TValues& Values, qint64& RowCounter) {
  const QString table = FUpgradeItemInfo->TableName;
  QStringList where;
  QVariantList keys;
  for (const QString& k : FAKFieldNames) {
    const QVariant v = Values.value(k.toLower());
    // "= ?" never matches a Null in SQL, so a Null key part needs its own form of condition. It
    // adds no parameter, which keeps keys in step with the question marks.
    if (v.isNull()) {
      where << k + QStringLiteral(" IS NULL");
    } else {
      where << k + QStringLiteral(" = ?");
      keys << v.toString();
    }
  }
  const QString condition = where.join(QStringLiteral(" AND "));
  const qint64 found = FNewConnection->QueryNative(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, condition), keys)->IntegerAt(0, 0);
  if (found > 1) throw EVelError(S("找到多条符合条件的记录，无法进行记录合并，可能是AK字段发生了变动"));
  if (found == 1) {
    QStringList sets;
    QVariantList params;
    for (const TVelFieldDef& f : FTargetShape->FieldDefs()) {
      // A column the item does not answer keeps its value.
      if (SystemFields().IsSystemField(f.Name) || !Values.contains(f.Name.toLower())) continue;
      sets << f.Name + QStringLiteral(" = ?");
      params << Values.value(f.Name.toLower());
    }
    // The values of SET come before those of WHERE, as the question marks do in the text. When
    // there is nothing to set, the row still counts as updated.
    if (!sets.isEmpty())
      FNewConnection->ExecuteNative(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), condition), params + keys);
    ++FUpdateCount;
    return;
  }
  TValues row;
  for (const TVelFieldDef& f : FTargetShape->FieldDefs()) {
    // The old numbers could already belong to other rows of the new table, so they are left Null
    // and FillSystemFields gives new ones.
    const bool numbered = VelDataUpgraderImpl::SameText(f.Name, "rid") || VelDataUpgraderImpl::SameText(f.Name, "orderno") ||
                          VelDataUpgraderImpl::SameText(f.Name, "iRecno");
    row.insert(f.Name.toLower(), numbered ? QVariant() : Values.value(f.Name.toLower()));
  }
  InsertTargetRow(row, RowCounter);
}

// Fills a column only when the row has it and it is Null; values brought from the old database are
// kept. N is the number for the record columns: the running counter for inserts, the saved rid for
// rows in the log database.
void TVelDataUpgrader::FillSystemFields(TValues& Row, qint64 N) const {
  auto fill = [&](const char* column, const QVariant& value) {
    auto it = Row.find(QLatin1String(column));
    if (it != Row.end() && it->isNull()) *it = value;
  };
  for (const char* c : {"rid", "orderno", "irecno", "vid"}) fill(c, N);
  for (const char* c : {"nreserve", "breserve"}) fill(c, 0);
  const QDateTime now = VelNow();
  fill("hsystime", now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
  fill("howner", FUserName);
  fill("hcreater", FUserName);
  fill("hcdate", now.date().toString(QStringLiteral("yyyy-MM-dd")));
}

void TVelDataUpgrader::FillNullFields(TValues& Row, const TVelRecordset& Shape) const {
  for (int i = 0; i < Shape.FieldCount(); ++i) {
    const TVelFieldDef& f = Shape.FieldDef(i);
    // Takes the cached lower-case name by position, so Shape has to have its columns in the order
    // of FTargetShape.
    auto it = Row.find(i < FTargetKeys.size() ? FTargetKeys[i] : f.Name.toLower());
    if (it == Row.end() || !it->isNull()) continue;
    // Blobs and dates stay empty: an empty text is no date.
    if (f.DataType == TVelFieldType::ftBlob || VelDataUpgraderImpl::IsDateKind(f.DataType)) continue;
    *it = VelDataUpgraderImpl::IsNumeric(f.DataType) ? QVariant(0) : QVariant(QString());
  }
}

// A name without an entry in sys_function_rename, or with an empty new name, stays as it is.
QString TVelDataUpgrader::RenameSystem(const QString& Name) const {
  const QString renamed = VelDataUpgraderImpl::Lookup(FFunctionRenameInfos, "sOldSystem", Name, "sNewSystem");
  return renamed.isEmpty() ? Name : renamed;
}

QString TVelDataUpgrader::RenameFunction(const QString& Name) const {
  const QString renamed = VelDataUpgraderImpl::Lookup(FFunctionRenameInfos, "sOldFunction", Name, "sNewFunction");
  return renamed.isEmpty() ? Name : renamed;
}

// Goes from the old deploy name to its function, from there to the renamed function, and back to
// the name the new database deploys it under. If A stood for function F, F is now G and the new
// database lists G as B, then A becomes B. Where a link is missing the name is returned unchanged.
QString TVelDataUpgrader::MapDeployName(const QString& Name) const {
  const QString oldFunction = VelDataUpgraderImpl::Lookup(FOldDeployInfos, "sName", Name, "sFunction");
  if (oldFunction.isEmpty()) return Name;
  const QString newName = VelDataUpgraderImpl::Lookup(FNewDeployInfos, "sFunction", RenameFunction(oldFunction), "sName");
  return newName.isEmpty() ? Name : newName;
}

// Works on the row's values in place and does nothing for a table that is not in kRenameColumns.
void TVelDataUpgrader::RenameSystemFunction(TValues& Values) const {
  for (const VelDataUpgraderImpl::TRenameColumns& c : VelDataUpgraderImpl::kRenameColumns) {
    if (!VelDataUpgraderImpl::SameText(FUpgradeItemInfo->TableName, c.Table)) continue;
    auto rename = [&](const char* column, bool system) {
      if (!*column) return;
      auto it = Values.find(QString::fromLatin1(column).toLower());
      if (it == Values.end() || it->toString().isEmpty()) return;
      *it = system ? RenameSystem(it->toString()) : RenameFunction(it->toString());
    };
    rename(c.System, true);
    rename(c.Function, false);
    return;
  }
}

void TVelDataUpgrader::AdjustTableNames(TValues& Values) const {
  const QString table = FUpgradeItemInfo->TableName;
  auto adjust = [&](const char* column, const std::function<QString(const QString&)>& rule) {
    auto it = Values.find(QString::fromLatin1(column).toLower());
    if (it != Values.end() && !it->isNull()) *it = rule(it->toString());
  };
  const QString dash = QStringLiteral("-");
  auto firstPartSystem = [&](const QString& v) {
    // Only the part before the first dash is a system name. If S is now called T, "S-abc" becomes
    // "T-abc", and a bare "S" becomes "T-", with the dash added.
    QStringList parts = v.split(dash);
    parts[0] = RenameSystem(parts[0]);
    return parts.size() == 1 ? parts[0] + dash : parts.join(dash);
  };
  if (VelDataUpgraderImpl::SameText(table, "sys_datadic")) adjust("sName", firstPartSystem);
  else if (VelDataUpgraderImpl::SameText(table, "sys_datadic_desc")) adjust("sDataDicName", firstPartSystem);
  else if (VelDataUpgraderImpl::SameText(table, "sys_grant")) adjust("sFunction", [&](const QString& v) { return MapDeployName(v); });
  else if (VelDataUpgraderImpl::SameText(table, "sys_grid_format"))
    adjust("sName", [&](const QString& v) {
      // The last part is not part of the function name, which may hold dashes itself: for "F-x-1"
      // the name looked up is "F-x" and "-1" is put back afterwards. A name without a dash is left
      // alone.
      QStringList parts = v.split(dash);
      if (parts.size() < 2) return v;
      const QString last = parts.takeLast();
      return RenameFunction(parts.join(dash)) + dash + last;
    });
}

// Builds a readable condition for the log message from the source values, before any renaming.
// Numbers stand bare and other values in quotes, with a quote inside doubled: O'Neil becomes
// 'O''Neil'. Key columns the source does not return are passed over.
QString TVelDataUpgrader::BuildAKWhere(const TVelRecordset& Source, int Row) const {
  QStringList parts;
  for (const QString& k : FAKFieldNames) {
    const int f = Source.FieldIndex(k);
    if (f < 0) continue;
    const QString value = Source.TextAt(Row, f);
    parts << k + QStringLiteral(" = ") +
                 (VelDataUpgraderImpl::IsNumeric(Source.FieldDef(f).DataType) ? value : QStringLiteral("'%1'").arg(QString(value).replace(QLatin1Char('\''), QStringLiteral("''"))));
  }
  return parts.join(QStringLiteral(" AND "));
}

// Called while RunRows handles the error of a row, so a failure to save must not escape: it would
// end the whole item. The row is stored with its source values, without renamed names, and outside
// the item's transaction, so it remains if the item is rolled back later.
void TVelDataUpgrader::SaveFailedRow(const TVelRecordset& Source, int Row, const QString& Message) {
  const QString table = FUpgradeItemInfo->TableName;
  qint64 logRid = -1;
  if (FLogConnection) {
    try {
      // The table is created once per log database, at its first refused row. Prepare empties the
      // list when it starts a new file.
      if (!FTablesInLogDB.contains(table, Qt::CaseInsensitive)) {
        QStringList cols;
        for (const TVelFieldDef& f : FTargetShape->FieldDefs()) cols << VelDataUpgraderImpl::Quoted(f.Name) + QLatin1Char(' ') + VelDataUpgraderImpl::SqliteType(f.DataType);
        // Every saved row is found again by its rid.
        if (!FTargetShape->HasField(QStringLiteral("rid"))) cols.prepend(QStringLiteral("rid INTEGER"));
        FLogConnection->ExecuteNative(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)").arg(VelDataUpgraderImpl::Quoted(table), cols.join(QStringLiteral(", "))));
        FTablesInLogDB << table;
      }
      const int ridField = Source.FieldIndex(QStringLiteral("rid"));
      if (ridField >= 0 && !Source.IsNullAt(Row, ridField)) {
        // Keeps the old rid when there is one, so that the row can be found in the old database as
        // well. Otherwise the next number in the log table is used, starting with 1.
        logRid = Source.IntegerAt(Row, ridField);
      } else {
        const QVariant m = FLogConnection->QueryNative(QStringLiteral("SELECT MAX(rid) FROM %1").arg(VelDataUpgraderImpl::Quoted(table)))->ValueAt(0, 0);
        logRid = m.isNull() ? 1 : m.toLongLong() + 1;
      }
      TValues row;
      for (const TVelFieldDef& f : FTargetShape->FieldDefs()) {
        const int s = Source.FieldIndex(f.Name);
        row.insert(f.Name.toLower(), s >= 0 ? Source.ValueAt(Row, s) : QVariant());
      }
      FillSystemFields(row, logRid);
      FillNullFields(row, *FTargetShape);
      QStringList cols{QStringLiteral("rid")}, marks{QStringLiteral("?")};
      QVariantList params{logRid};
      // The rid already stands first in the column list. Taking it out of the row makes the loop
      // below skip it, as naming it twice would make the INSERT fail.
      row.remove(QStringLiteral("rid"));
      for (const TVelFieldDef& f : FTargetShape->FieldDefs()) {
        if (!row.contains(f.Name.toLower())) continue;
        cols << VelDataUpgraderImpl::Quoted(f.Name);
        marks << QStringLiteral("?");
        params << row.value(f.Name.toLower());
      }
      FLogConnection->ExecuteNative(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                        .arg(VelDataUpgraderImpl::Quoted(table), cols.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                                    params);
    } catch (const EVelError&) {
      // The message is still logged, and -1 in it tells that no copy of the row was saved.
      logRid = -1;
    }
  }
  LogError(Message + QStringLiteral("\r\n") + S("错误记录保存在升级日志数据库的“%1”表中，rid为“%2”").arg(table).arg(logRid) + QStringLiteral("\r\n") +
           S("可以使用该WHERE条件查询重复记录：") + BuildAKWhere(Source, Row));
}
