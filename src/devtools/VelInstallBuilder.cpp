/*
 * Builds an installation package from a project folder. The XML configuration is read first; then
 * twelve steps in a fixed order fill an install folder with files and a product database, create
 * account suites in it and pack it into one .run file. The steps share their results through
 * members, such as the product database path from the first step and the table list the fourth
 * leaves for the fifth. A step that raises is logged and counted, and the next one still runs.
 * Table data moves through checked SELECT queries, in one SQLite statement where that works and
 * through recordsets otherwise.
 */
#include "devtools/VelInstallBuilder.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "base/VelXmlBounds.h"
#include "devtools/VelCustomization.h"
#include "core/Acc_Books.h"
#include "core/VelDatabase.h"
#include "devtools/VelDeployTools.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/VelSuiteLocator.h"
#include "dorvane/schema/VelSuiteSchema.h"
#include "dorvane/security/VelSqlGuard.h"
#include "platform/ado/VelConnection.h"
#include "platform/archive/VelWinRAR.h"
#include "platform/com/VelBusinessServer.h"
#include "suites/VelAccountSuiteManager.h"
#include "base/VelProcess.h"
#include "platform/ado/VelRecordset.h"
#include "platform/ado/VelSqliteConnection.h"
#include "platform/ado/VelSqlTranslator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDirIterator>
#include <QDir>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <sqlite3.h>

namespace VelInstallBuilderImpl {

QString IB(const char* utf8) { return QString::fromUtf8(utf8); }

// An empty path stays empty, so that a folder nobody has set does not turn into the root "/".
QString WithSlash(const QString& path) {
  if (path.isEmpty()) return path;
  QString p = QDir::fromNativeSeparators(path);
  return p.endsWith(QLatin1Char('/')) ? p : p + QLatin1Char('/');
}

// The folder without its trailing "/".
QString NoSlash(const QString& path) {
  // The size test in the loop keeps a lone "/" whole: "/out/app//" becomes "/out/app", but "/"
  // stays "/".
  QString p = path;
  while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
  return p;
}

// True for a file SQLite can open: suite files are SQLite databases under
// the ".mdb" name; a genuine Access file is not one.
bool IsSuiteFile(const QString& file) {
  QFile f(file);
  if (!f.open(QIODevice::ReadOnly)) return false;
  // The literal's 15 characters and its closing zero byte make up the 16 bytes an SQLite file
  // begins with. A file shorter than that, an empty one included, compares unequal and is not
  // taken.
  return f.read(16) == QByteArray("SQLite format 3", 16);
}

// The files of a folder with all its sub-folders, in listing order; the
// sub-folders (relative, "/"-separated, capitals ignored) left out.
QStringList FilesBelow(const QString& folder, const QStringList& skipped) {
  QStringList out;
  // The empty name has to be stopped here, because QDir takes it for the current folder and the
  // walk would then gather files from there.
  if (folder.isEmpty() || !QFileInfo(folder).isDir()) return out;
  const QDir base(folder);
  QDirIterator it(folder, QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = it.next();
    const QString rel = base.relativeFilePath(file);
    bool skip = false;
    // The match starts at the top of the folder and includes the "/". With "Temp" left out,
    // "temp/a/b.txt" is skipped, while "Template.txt" and "Data/Temp/b.txt" are kept.
    for (const QString& s : skipped)
      if (rel.startsWith(s + QLatin1Char('/'), Qt::CaseInsensitive)) skip = true;
    if (!skip) out << file;
  }
  return out;
}

// The builder's business server on the product database while it lives;
// the previous one (the client's) comes back afterwards.
class TActingServer {
public:
  TActingServer(const QString& database, const QString& folder, const TVelParameters& global) {
    // Checked before the factory is touched: when a constructor throws, its destructor does not
    // run, so nothing would put the caller's factory back.
    if (!QFileInfo(database).isFile()) throw EVelError(IB("产品数据库 %1 不存在。").arg(database));
    TVelSuiteInfo suite;
    suite.Name = global.GetValue(IB("帐套信息.帐套名称")).toString();
    suite.DatabaseKind = QStringLiteral("Access");
    suite.ConnectionString = BuildAccessConnectionString(database, false);
    TVelSessionUser user;
    user.UserCode = global.GetValue(IB("用户信息.登录名称")).toString();
    user.UserName = global.GetValue(IB("用户信息.用户姓名")).toString();
    user.Level = global.GetValue(IB("用户信息.用户级别")).toInt();
    // The caller's factory is taken out before the acting server is installed. In the other order
    // FPrevious would hold the builder's own server, and the destructor would restore the wrong
    // one.
    FPrevious = VelBusinessServer::SetLocalFactory({});
    VelDorvane::InstallActingAs(suite, folder, user);
  }
  ~TActingServer() {
    VelBusinessServer::SetLocalFactory(FPrevious);
    // The server's connections to the product database end with it.
    VelCloseThreadConnections();
  }

private:
  TVelBusinessServerFactory FPrevious;
};

// A destination column's value where the source gives none: 0 for numbers
// and bits, null for bytes, dates and times, the empty text otherwise.
enum class TFill { Zero, Null, Empty };
TFill FillOf(TVelFieldType type) {
  if (type == TVelFieldType::ftBlob || type == TVelFieldType::ftDate || type == TVelFieldType::ftTime || type == TVelFieldType::ftDateTime)
    return TFill::Null;
  if (VelFieldTypeIsNumeric(type) || type == TVelFieldType::ftBoolean) return TFill::Zero;
  return TFill::Empty;
}

// The copy as one statement on a private connection that has the source
// (read-only, attached first, so the query's names resolve there) and the
// destination attached: SQLite reads and writes without a round trip per
// row. -1 when the files cannot be attached so (the row-wise copy follows).
qint64 SqliteCopyInOne(TVelSqliteConnection& source, const QString& query, TVelSqliteConnection& dest, const QString& table,
                       const QStringList& columns, const QStringList& sourceNames, const QVector<int>& from,
                       const QVector<TFill>& fills, int rid) {
  // SQLite gives an empty name for a database in memory or a temporary one. Such a database cannot
  // be attached by name from another connection, so the caller has to copy another way.
  const char* sourceFile = sqlite3_db_filename(source.Handle(), "main");
  const char* destFile = sqlite3_db_filename(dest.Handle(), "main");
  if (!sourceFile || !*sourceFile || !destFile || !*destFile) return -1;
  struct TDb {
    sqlite3* D = nullptr;
    ~TDb() { sqlite3_close_v2(D); }
  } db;
  // Even a failed open can leave a handle, which TDb closes; closing a null handle does nothing.
  // SQLITE_OPEN_URI is needed for the "file:" name with "mode=ro" attached below, which would
  // otherwise be read as a plain file name.
  if (sqlite3_open_v2(":memory:", &db.D, SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) return -1;
  // Another connection may hold a lock on either file, so a statement waits up to 30 seconds
  // (30000 ms) before it fails as busy.
  sqlite3_busy_timeout(db.D, 30000);
  // Names are quoted and inner quotes doubled, so a column called a"b is written "a""b" and
  // reserved words can be column names.
  const auto quoted = [](const QString& name) { return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
  // Runs one statement with at most one bound text and steps it once, which is enough for ATTACH,
  // INSERT and the transaction statements. A null byte array means that nothing is bound. The text
  // of a failure stays with the connection until the next call on it.
  const auto exec = [&](const QString& sql, const QByteArray& bound = QByteArray()) {
    sqlite3_stmt* st = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(db.D, text.constData(), int(text.size()), &st, nullptr);
    if (rc == SQLITE_OK && !bound.isNull()) sqlite3_bind_text(st, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
  };
  // Characters such as "?" and "#" would end the path part of the URI, so all but the "/" is
  // percent-encoded where needed: "/a b#1.mdb" becomes "file:/a%20b%231.mdb?mode=ro".
  const QByteArray sourceUri = "file:" + QUrl::toPercentEncoding(QString::fromUtf8(sourceFile), "/") + "?mode=ro";
  if (!exec(QStringLiteral("ATTACH DATABASE ? AS vel_src"), sourceUri)) return -1;
  if (!exec(QStringLiteral("ATTACH DATABASE ? AS vel_dst"), QByteArray(destFile))) return -1;
  QStringList exprs;
  // Builds one expression for each table column, in the order of the column list. A column the
  // query lacks gets its fill. One it has is passed through COALESCE, so that a null becomes 0 or
  // the empty text, except where the fill is null anyway.
  for (int c = 0; c < columns.size(); ++c) {
    const QString fill = fills[c] == TFill::Zero ? QStringLiteral("0") : fills[c] == TFill::Empty ? QStringLiteral("''") : QStringLiteral("NULL");
    // Record ids the query does not give continue after the table's highest: with a maximum of 40
    // the new rows get 41, 42 and so on. COALESCE makes an empty table start at 1 instead of
    // giving null ids.
    if (c == rid)
      exprs << QStringLiteral("(SELECT COALESCE(MAX(rid), 0) FROM vel_dst.%1) + row_number() OVER ()").arg(quoted(table));
    else if (from[c] < 0)
      exprs << fill;
    else if (fills[c] == TFill::Null)
      exprs << QStringLiteral("q.%1").arg(quoted(sourceNames[from[c]]));
    else
      exprs << QStringLiteral("COALESCE(q.%1, %2)").arg(quoted(sourceNames[from[c]]), fill);
  }
  QStringList targets;
  for (const QString& c : columns) targets << quoted(c);
  // For a table T with the columns rid, name and a number n, and a query giving just name, the
  // expressions are the rid expression, COALESCE(q."name", '') and 0, selected from the query as
  // q. The query's own column order does not matter, as its columns are addressed by name.
  const QString sql = QStringLiteral("INSERT INTO vel_dst.%1 (%2) SELECT %3 FROM (%4) AS q")
                          .arg(quoted(table), targets.join(QStringLiteral(", ")), exprs.join(QStringLiteral(", ")), source.Translate(query));
  {
    // A query of the source's own functions prepares there only.
    sqlite3_stmt* probe = nullptr;
    // Prepared once before the transaction starts, while nothing has changed yet, so a failure can
    // still lead to the recordset copy. Once the transaction has begun, a failing insert or commit
    // raises instead.
    const QByteArray text = sql.toUtf8();
    const bool prepared = sqlite3_prepare_v2(db.D, text.constData(), int(text.size()), &probe, nullptr) == SQLITE_OK;
    sqlite3_finalize(probe);
    if (!prepared) return -1;
  }
  // IMMEDIATE takes the write lock at once. If another connection keeps the destination locked,
  // that shows here, before a row is written, and the caller can still use the other way.
  if (!exec(QStringLiteral("BEGIN IMMEDIATE"))) return -1;
  if (!exec(sql)) {
    // The message has to be read before the ROLLBACK, because the next statement replaces the
    // connection's last error.
    const QString message = QString::fromUtf8(sqlite3_errmsg(db.D));
    exec(QStringLiteral("ROLLBACK"));
    throw EVelError(message);
  }
  const qint64 rows = sqlite3_changes64(db.D);
  if (!exec(QStringLiteral("COMMIT"))) {
    const QString message = QString::fromUtf8(sqlite3_errmsg(db.D));
    exec(QStringLiteral("ROLLBACK"));
    throw EVelError(message);
  }
  return rows;
}

// Both databases are suite files: the columns of the query matched with the
// table's, then the copy in one statement (SqliteCopyInOne). Raises for a
// query that does not prepare or would write; -1 when the one statement
// cannot run here (the general copy follows).
qint64 SqliteCopy(TVelSqliteConnection& source, const QString& query, TVelSqliteConnection& dest, const QString& table,
                  const TVelRecordset& shape) {
  // The one statement runs on a connection of its own. It would stand outside the transaction
  // already open on the destination, and could wait in vain for a lock that transaction holds.
  if (dest.InTransaction()) return -1;
  struct TStmt {
    sqlite3_stmt* S = nullptr;
    ~TStmt() { sqlite3_finalize(S); }
  } select;
  const QByteArray sql = source.Translate(query).toUtf8();
  // SQLite reports success with a null statement for a text that holds no statement at all, so the
  // handle is tested as well as the return code.
  if (sqlite3_prepare_v2(source.Handle(), sql.constData(), int(sql.size()), &select.S, nullptr) != SQLITE_OK || !select.S)
    throw EVelError(IB("初始数据的查询出错：%1").arg(QString::fromUtf8(sqlite3_errmsg(source.Handle()))));
  // Here SQLite itself says whether the statement would write, in addition to the token check
  // CopyTableData makes before calling this.
  if (!sqlite3_stmt_readonly(select.S)) throw EVelError(IB("初始数据的查询只能是一条 SELECT 语句：%1").arg(query));
  QStringList names;
  for (int i = 0; i < sqlite3_column_count(select.S); ++i) names << QString::fromUtf8(sqlite3_column_name(select.S, i));
  QStringList columns;
  QVector<int> from;
  QVector<TFill> fills;
  int rid = -1, mapped = 0;
  for (int d = 0; d < shape.FieldCount(); ++d) {
    const TVelFieldDef& def = shape.FieldDef(d);
    int i = -1;
    // Columns are matched by name with capitals ignored. If the query gives a name twice, its
    // first column is taken; a query column without a counterpart in the table is dropped.
    for (int k = 0; k < names.size() && i < 0; ++k)
      if (names[k].compare(def.Name, Qt::CaseInsensitive) == 0) i = k;
    if (i >= 0) ++mapped;
    // Only a rid the query does not give is numbered here. When the query has a rid column, its
    // values are copied like those of other columns.
    if (i < 0 && def.Name.compare(QStringLiteral("rid"), Qt::CaseInsensitive) == 0) rid = int(columns.size());
    columns << def.Name;
    from << i;
    fills << FillOf(def.DataType);
  }
  // Without a common column there is nothing to copy. The result is 0 and not -1, so the caller
  // takes the copy as finished and does not try the recordset way.
  if (mapped == 0) return 0;
  return SqliteCopyInOne(source, query, dest, table, columns, names, from, fills, rid);
}

}  // namespace VelInstallBuilderImpl

using namespace VelInstallBuilderImpl;

// FConfigFile is put together from FSrcPath. Members are initialised in the order the class
// declares them, whatever the order in this list, so FSrcPath has to be declared before
// FConfigFile.
TVelInstallBuilder::TVelInstallBuilder(const QString& SrcPath, const QString& DestPath)
    : FSrcPath(WithSlash(SrcPath)), FDestPath(WithSlash(DestPath)), FConfigFile(FSrcPath + QStringLiteral("config.txt")) {
  // With no source path both folders stay empty; otherwise they would become relative names looked
  // up in the current folder.
  if (!FSrcPath.isEmpty()) {
    FReleasePath = FSrcPath + QStringLiteral("Release/");
    FRuntimePath = FReleasePath + QStringLiteral("Runtime/");
  }
  if (QCoreApplication::instance()) FApplicationPath = WithSlash(QCoreApplication::applicationDirPath());
}

TVelInstallBuilder::~TVelInstallBuilder() = default;

QString TVelInstallBuilder::ResolvePath(const QString& Base, const QString& Relative) {
  return VelResolveDesignPath(Base, Relative);
}

// CreateInstall pairs these names with its step functions by position, so a step added, removed or
// moved here has to change there too. The names are appended, which is why the caller's list
// should be empty at the start.
void TVelInstallBuilder::GetSteps(QStringList& Steps) {
  for (const char* name : {"准备", "初始化产品配置", "初始化产品数据库", "查找表", "创建表结构", "装入初始数据", "拷贝文件", "拷贝操作图标",
                           "拷贝功能图标", "创建试用帐套", "创建演示帐套", "压缩安装包"})
    Steps << IB(name);
}

// Errors are counted even when no log hook is set, because CreateInstall takes its result from the
// count.
void TVelInstallBuilder::Log(const QString& Text, bool Error) {
  if (Error) ++FErrorCount;
  if (OnLog) OnLog(nullptr, Text, Error ? llError : llCommon);
}

void TVelInstallBuilder::Secondary(const QString& Text, int Position, int Max) const {
  if (OnSecondaryProgess) OnSecondaryProgess(Text, Position, Max);
}

// Finds the files directly in the source folder whose names begin with "Config" and end with
// ".txt", capitals ignored, such as "config.txt" or "Config-Demo.TXT". A single one is used
// without asking. For several the hook has to choose, and false tells CreateInstall to stop before
// anything is written.
bool TVelInstallBuilder::SelectConfigFile() {
  QStringList names;
  for (const QFileInfo& f : QDir(FSrcPath).entryInfoList(QDir::Files | QDir::NoSymLinks, QDir::Name)) {
    const QString name = f.fileName();
    if (name.startsWith(QStringLiteral("Config"), Qt::CaseInsensitive) && name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
      names << name;
  }
  if (names.isEmpty()) throw EVelError(IB("缺少打包配置文件。"));
  QString chosen = names.first();
  if (names.size() > 1) {
    // Cleared first, so that a hook which agrees without naming a file is refused by the test
    // against the list.
    chosen.clear();
    if (!OnChooseConfig || !OnChooseConfig(names, chosen) || !names.contains(chosen)) return false;
  }
  FConfigFile = FSrcPath + chosen;
  return true;
}

// The clock is read once, so that the parts of one value belong to the same moment. Capitals
// matter: in March "[MM]" gives 03, while "[mm]" at seven minutes past the hour gives 07. Numbers
// other than the year are padded to two digits.
QString TVelInstallBuilder::ReplaceDatePlaceholders(const QString& Value) {
  const QDateTime now = VelNow();
  QString v = Value;
  v.replace(QStringLiteral("[YYYY]"), QString::number(now.date().year()));
  v.replace(QStringLiteral("[MM]"), QStringLiteral("%1").arg(now.date().month(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[DD]"), QStringLiteral("%1").arg(now.date().day(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[hh]"), QStringLiteral("%1").arg(now.time().hour(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[mm]"), QStringLiteral("%1").arg(now.time().minute(), 2, 10, QLatin1Char('0')));
  v.replace(QStringLiteral("[ss]"), QStringLiteral("%1").arg(now.time().second(), 2, 10, QLatin1Char('0')));
  return v;
}

// The first entry of that name wins, capitals ignored. An unknown name gives an empty text, which
// ReadConfig treats like a value left blank.
QString TVelInstallBuilder::Parameter(const QString& Name) const {
  for (const auto& p : FParameters)
    if (p.first.compare(Name, Qt::CaseInsensitive) == 0) return p.second;
  return QString();
}

// Reads the chosen configuration into the members the steps use. Errors in the file raise; false
// means that design folders are missing and nobody agreed to go on without them.
bool TVelInstallBuilder::ReadConfig() {
  QFile file(FConfigFile);
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(IB("无法打开文件 %1：%2").arg(FConfigFile, file.errorString()));
  QDomDocument doc;
  QString error;
  int line = 0, column = 0;
  const QString text = VelDecodeXmlFile(file.readAll());
  // The decoded text is checked before the parser gets to build a document tree from it.
  VelRequireXmlBounds(text, QFileInfo(FConfigFile).fileName());
  if (!doc.setContent(text, &error, &line, &column))
    throw EVelError(IB("文件 %1 不是有效的 XML 文件：第 %2 行 %3").arg(QFileInfo(FConfigFile).fileName()).arg(line).arg(error));
  const QDomElement root = doc.documentElement();
  // Just these three elements are required. "demos" and "initdatas" may be absent: a null element
  // has no children, so their loops simply do nothing.
  for (const char* node : {"parameters", "functions", "systems"})
    if (root.firstChildElement(IB(node)).isNull())
      throw EVelError(IB("配置文件错误，未发现<%1></%1>节点。").arg(IB(node)));
  // The old lists are dropped only after the new file has been parsed and its elements found, so
  // that a second reading does not add to the first.
  FParameters.clear();
  FSystemNames.clear();
  FDesignPaths.clear();
  FInitDataMappings.clear();
  FSystems.clear();
  const QDomElement systems = root.firstChildElement(IB("systems"));
  // FSystems gets one entry for each element, but names and design folders are kept once. Two
  // systems sharing a folder therefore have its definition files loaded a single time.
  for (QDomElement s = systems.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
    const QString name = s.firstChildElement(IB("name")).text().trimmed();
    if (!FSystemNames.contains(name)) FSystemNames << name;
    const QString path = VelResolveDesignPath(FSrcPath, s.firstChildElement(IB("subdir")).text().trimmed());
    if (!FDesignPaths.contains(path)) FDesignPaths << path;
    FSystems << TVelSystemConfig{name, s.firstChildElement(IB("target")).text(), path, s.firstChildElement(IB("kind")).text()};
  }
  FDemos.clear();
  const QDomElement demos = root.firstChildElement(IB("demos"));
  for (QDomElement d = demos.firstChildElement(); !d.isNull(); d = d.nextSiblingElement()) {
    TDemoSource source{d.attribute(IB("dbname")), {}};
    // A demonstration table is taken only when its "system" attribute names a system of this
    // package. That is why the systems have to be read before the demos.
    for (QDomElement t = d.firstChildElement(); !t.isNull(); t = t.nextSiblingElement())
      if (FSystemNames.contains(t.attribute(IB("system")).trimmed()))
        source.Mappings << qMakePair(t.attribute(IB("name")).trimmed(), t.text());
    FDemos << source;
  }
  const QDomElement parameters = root.firstChildElement(IB("parameters"));
  // Placeholders are replaced while reading, so a value derived from a parameter later, such as
  // the install name, agrees with what goes into the database.
  for (QDomElement p = parameters.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
    FParameters << qMakePair(p.attribute(IB("name")), ReplaceDatePlaceholders(p.attribute(IB("value"))));
  const QDomElement initdatas = root.firstChildElement(IB("initdatas"));
  for (QDomElement d = initdatas.firstChildElement(); !d.isNull(); d = d.nextSiblingElement())
    FInitDataMappings << qMakePair(d.attribute(IB("name")).trimmed(), d.text());
  FProductCode = Parameter(IB("产品信息.产品代码")).trimmed();
  FProductName = Parameter(IB("产品信息.产品名称")).trimmed();
  FInstallName = Parameter(IB("产品信息.安装文件")).trimmed();
  // An install name "App_[VERSION]" with the product version 3.2 becomes "App_3.2"; without a
  // version the placeholder just disappears. The result names both the install folder and the
  // package file.
  FInstallName.replace(IB("[VERSION]"), Parameter(IB("产品信息.产品版本")).trimmed());
  if (FProductCode.isEmpty()) throw EVelError(IB("配置文件错误，未定义产品编码。"));
  if (FProductName.isEmpty()) throw EVelError(IB("配置文件错误，未定义产品名称。"));
  if (FInstallName.isEmpty()) throw EVelError(IB("配置文件错误，未定义安装包命名方式。"));
  // The design folders matter only when definition files are to be loaded. Without a hook, or when
  // it declines, the build stops; when it agrees, each missing folder is logged as a plain note,
  // which does not make the build count as failed.
  if (LoadDesignFile) {
    QStringList missing;
    for (const QString& path : FDesignPaths)
      if (!QFileInfo(path).isDir()) missing << path;
    if (!missing.isEmpty()) {
      if (!OnMissingFolders || !OnMissingFolders(missing)) return false;
      for (const QString& path : missing) Log(IB("缺少目录：") + path + IB("，用户选择了继续打包。"));
    }
  }
  return true;
}

// Copies the rows of a query into an existing table and gives their number. The table name and the
// query are checked before either database is used; then comes the single SQLite statement when
// both sides are SQLite, and after that the copy through a recordset.
int TVelInstallBuilder::CopyTableData(TVelConnection& Source, const QString& Query, TVelConnection& Dest, const QString& Table) {
  // The name is put into SQL text without quotes, so it has to begin with a letter or underscore
  // and go on with letters, digits and underscores. Letters of other scripts pass, as in "客户_1";
  // "1a" and "a b" do not.
  static const QRegularExpression plain(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_]*$"));
  if (!plain.match(Table).hasMatch()) throw EVelError(IB("表名“%1”不合法。").arg(Table));
  // One SELECT: no comment, no second statement, no bound value, nothing
  // that writes (SELECT … INTO makes a table).
  // Never the log-on, user or grant tables, neither as the source nor
  // as the table filled, however the names are written.
  if (VelSqlGuard::IsProtectedName(Table) || VelSqlGuard::IsAccountTable(Table))
    throw EVelError(IB("不允许复制表“%1”。").arg(Table));
  const QVector<TVelSqlToken> tokens = VelSqlTokenize(Query, true);
  const QString named = VelSqlGuard::FindProtectedName(tokens, true);
  if (!named.isEmpty()) throw EVelError(IB("初始数据的查询含有不允许访问的名称 %1：%2").arg(named, Query));
  // Stays true until a token other than a space has gone by, so the first word has to be SELECT; a
  // query starting with WITH is refused. If it is still true after the loop, the query was blank.
  // A closing ";" is refused too.
  bool first = true;
  for (const TVelSqlToken& t : tokens) {
    if (t.kind == TVelSqlToken::Space) continue;
    const bool refused = t.kind == TVelSqlToken::Comment || t.kind == TVelSqlToken::Param || t.IsSymbol(";") || t.Is("INTO") ||
                         (first && !t.Is("SELECT"));
    if (refused) throw EVelError(IB("初始数据的查询只能是一条 SELECT 语句：%1").arg(Query));
    first = false;
  }
  if (first) throw EVelError(IB("初始数据的查询只能是一条 SELECT 语句：%1").arg(Query));
  if (!Dest.TableExists(Table)) throw EVelError(IB("目标表 %1 不存在。").arg(Table));
  // The condition is false for each row, so this brings the table's columns and types without
  // reading data.
  const TVelRecordsetPtr shape = Dest.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(Table));
  auto* sqliteSource = dynamic_cast<TVelSqliteConnection*>(&Source);
  auto* sqliteDest = dynamic_cast<TVelSqliteConnection*>(&Dest);
  if (sqliteSource && sqliteDest) {
    // Zero or more means the copy is done, even if no row was found; -1 alone leads on to the
    // general copy.
    const qint64 copied = SqliteCopy(*sqliteSource, Query, *sqliteDest, Table, *shape);
    if (copied >= 0) return int(copied);
  }
  const TVelRecordsetPtr source = Source.Query(Query);
  // Every column of the table, with its source column (-1: none).
  QStringList columns;
  QVector<int> from;
  QVector<TVelFieldType> types;
  TVelRecordsetPtr rows = TVelRecordset::Create();
  int mapped = 0;
  int rid = -1;
  for (int d = 0; d < shape->FieldCount(); ++d) {
    const TVelFieldDef& def = shape->FieldDef(d);
    const int i = source->FieldIndex(def.Name);
    if (i >= 0) ++mapped;
    if (i < 0 && def.Name.compare(QStringLiteral("rid"), Qt::CaseInsensitive) == 0) rid = int(columns.size());
    columns << def.Name;
    from << i;
    types << def.DataType;
    // Where the table does not tell a column's type, the type of the matching source column is
    // used, if there is one.
    rows->AddField(def.Name, def.DataType == TVelFieldType::ftUnknown && i >= 0 ? source->FieldDef(i).DataType : def.DataType, def.Size);
  }
  if (mapped == 0) return 0;
  // The source's columns are the table's, in its order, and no value is
  // null: the rows go in as they were read.
  bool asRead = mapped == columns.size() && columns.size() == source->FieldCount();
  // Equal counts are not enough: a query giving b, a for a table with a, b has the same columns
  // but must go through the row loop, so each position is compared.
  for (int c = 0; asRead && c < columns.size(); ++c) asRead = from[c] == c;
  // (Read by position: the current-row read makes a value of every cell.)
  for (int r = 0, n = source->RecordCount(); asRead && r < n; ++r)
    for (int c = 0; asRead && c < columns.size(); ++c) asRead = !source->IsNullAt(r, c);
  // The whole table goes in as one transaction. When a row fails, what was inserted is rolled back
  // and the error passed on, so the caller can log it without leaving half a table behind.
  const auto insert = [&](const TVelRecordset& rows) {
    Dest.BeginTrans();
    try {
      Dest.BulkInsert(Table, columns, rows);
      Dest.CommitTrans();
    } catch (...) {
      Dest.RollbackTrans();
      throw;
    }
    return rows.RecordCount();
  };
  if (asRead) return insert(*source);
  // A table's record ids the source does not give follow the table's last.
  qint64 nextRid = rid < 0 ? 0 : Dest.QueryValue(QStringLiteral("SELECT MAX(rid) FROM %1").arg(Table)).toLongLong() + 1;
  QVariantList values(columns.size());
  // Builds each row in the table's column order and fills the gaps by the same rules as the single
  // statement, so that both ways give the same values.
  for (source->First(); !source->Eof(); source->Next()) {
    for (int c = 0; c < columns.size(); ++c) {
      const QVariant v = from[c] >= 0 ? source->Value(from[c]) : QVariant();
      const TFill fill = FillOf(types[c]);
      // Tested first, because a rid the source lacks reads as null and would otherwise be filled
      // like any missing value instead of getting the next number.
      if (c == rid)
        values[c] = nextRid++;
      else if (!v.isNull() || fill == TFill::Null)
        values[c] = v;
      else if (fill == TFill::Zero)
        values[c] = 0;
      else
        values[c] = QString();
    }
    rows->AppendRecord(values);
  }
  return insert(*rows);
}

QString TVelInstallBuilder::ProductConnectionString() const { return BuildAccessConnectionString(FProductDatabase, false); }

bool TVelInstallBuilder::CopyFile(const QString& Source, const QString& Dest) {
  try {
    // QFile::copy does not overwrite, so an existing target is removed first. If the copy then
    // fails, the earlier file is gone as well. False comes back without a log entry, which is left
    // to the caller.
    if (QFileInfo::exists(Dest) && !QFile::remove(Dest)) return false;
    if (!QFile::copy(Source, Dest)) return false;
    // The copy takes over the source's permissions. Without the added write right a read-only
    // template would give a product database that cannot be filled.
    QFile::setPermissions(Dest, QFile::permissions(Dest) | QFileDevice::WriteOwner);
    return true;
  } catch (const std::exception& e) {
    Log(IB("在将文件“") + Source + IB("”拷贝成文件“") + Dest + IB("”时发生错误：") + QString::fromUtf8(e.what()), true);
    return false;
  }
}

// Looks one level deep: in each design folder it takes the sub-folders whose names end with the
// word, so "01-初始数据" fits "初始数据", and from those the files matching the masks. A design folder
// that does not exist adds nothing.
QStringList TVelInstallBuilder::NamedFolderFiles(const QString& Word, const QStringList& Masks) {
  QStringList out;
  for (const QString& design : FDesignPaths) {
    for (const QFileInfo& d : QDir(design).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort)) {
      if (d.isSymLink() || !d.fileName().endsWith(Word, Qt::CaseInsensitive)) continue;
      for (const QFileInfo& f : QDir(d.absoluteFilePath()).entryInfoList(Masks, QDir::Files | QDir::NoSymLinks, QDir::NoSort))
        if (!f.isSymLink()) out << f.absoluteFilePath();
    }
    Secondary(IB("正在查找") + Word + IB("，已找到 %1 个").arg(out.size()), 0, 0);
  }
  return out;
}

bool TVelInstallBuilder::CreateInstall() {
  FErrorCount = 0;
  // The client's folder is the run folder of its log-on when it names one.
  const QString run = FGlobalParam.GetValue(IB("运行信息.运行目录")).toString();
  if (!run.isEmpty()) FApplicationPath = WithSlash(run);
  if (!SelectConfigFile()) return false;
  if (!QFileInfo(FReleasePath).isDir()) throw EVelError(IB("缺少Release目录。"));
  if (!QFileInfo(FRuntimePath).isDir()) throw EVelError(IB("缺少Runtime目录。"));
  // The template carries the product code of the logged-on client, which can differ from the
  // package's FProductCode, read later from the configuration. It has to be there whether or not
  // design files are loaded.
  const QString templ = FApplicationPath + FGlobalParam.GetValue(IB("产品信息.产品代码")).toString().trimmed() + QStringLiteral(".mdb");
  if (!QFileInfo(templ).isFile()) throw EVelError(IB("模板数据库文件丢失。"));
  Log(IB("打包配置文件：") + FConfigFile);
  if (!ReadConfig()) return false;
  QStringList names;
  GetSteps(names);
  // The order carries dependencies. Definitions are loaded before tables are searched for, and
  // tables created before data is copied, since CopyTableData refuses a missing table. CopyFiles
  // clears the packaged suite list, so the suites are created after it. Pack comes last because it
  // removes the install folder.
  const std::vector<void (TVelInstallBuilder::*)()> steps = {
      &TVelInstallBuilder::Prepare,         &TVelInstallBuilder::InitConfig,      &TVelInstallBuilder::InitProductDatabase,
      &TVelInstallBuilder::FindTables,      &TVelInstallBuilder::CreateTables,    &TVelInstallBuilder::LoadInitData,
      &TVelInstallBuilder::CopyFiles,       &TVelInstallBuilder::CopyButtonIcons, &TVelInstallBuilder::CopyFunctionIcons,
      &TVelInstallBuilder::CreateTrialSuite, &TVelInstallBuilder::CreateDemoSuite, &TVelInstallBuilder::Pack};
  const int n = int(steps.size());
  for (int i = 0; i < n; ++i) {
    const QString& name = names[i];
    if (OnProgress) OnProgress(name, i, n);
    Secondary(QString(), 0, 0);
    if (OnBeforeStep) OnBeforeStep(name);
    // A failing step does not end the build; it is logged and the next one runs, so that one run
    // shows as many errors as possible. Each step therefore has to cope with missing results of
    // earlier ones. A package may be made even though the result is false.
    try {
      (this->*steps[size_t(i)])();
    } catch (const EVelError& e) {
      Log(IB("在打包步骤“") + name + IB("”中发生错误：") + e.Message(), true);
    } catch (const std::exception& e) {
      Log(IB("在打包步骤“") + name + IB("”中发生错误：") + QString::fromUtf8(e.what()), true);
    }
    if (OnAfterStep) OnAfterStep(name);
    if (OnProgress) OnProgress(name, i + 1, n);
    // A cancelled step just returns early, so the cancellation becomes the result here, even after
    // the last step.
    if (Cancel) return false;
  }
  return FErrorCount == 0;
}

// Step 1: the install folder, the setup files, the product database and
// its parameters.
void TVelInstallBuilder::Prepare() {
  // Set before anything here can raise, because later steps run even when this one fails. With the
  // destination "/out/", the install name "App_3.2" and the code "APP", the product database is
  // "/out/App_3.2/Runtime/APP.mdb".
  FInstallPath = FDestPath + FInstallName + QLatin1Char('/');
  FProductDatabase = FInstallPath + QStringLiteral("Runtime/") + FProductCode + QStringLiteral(".mdb");
  // Creating the innermost folder creates the install folder and Runtime along with it.
  if (!QDir().mkpath(FInstallPath + QStringLiteral("Runtime/Account")))
    throw EVelError(IB("无法创建目录 %1。").arg(FInstallPath + QStringLiteral("Runtime/Account")));
  const QFileInfoList files = QDir(FReleasePath).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::NoSort);
  bool setup = false;
  // The name is compared with capitals, since the permission change below and the package's start
  // command use exactly this spelling.
  for (const QFileInfo& f : files) setup = setup || f.fileName() == QStringLiteral("setup.sh");
  if (!setup) throw EVelError(IB("缺少setup.sh文件"));
  for (const QFileInfo& f : files) CopyFile(f.absoluteFilePath(), FInstallPath + f.fileName());
  // The package runs it once unpacked.
  QFile::setPermissions(FInstallPath + QStringLiteral("setup.sh"),
                        QFile::permissions(FInstallPath + QStringLiteral("setup.sh")) | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
  QString source;
  // With design files the product database starts from the client's template and is filled by the
  // later steps. Without them it starts as a copy of the logged-on suite, which brings its
  // definitions along.
  if (LoadDesignFile) {
    source = FApplicationPath + FGlobalParam.GetValue(IB("产品信息.产品代码")).toString().trimmed() + QStringLiteral(".mdb");
  } else {
    // The logged-on suite's own file: only a local file suite has one.
    TVelAccountSuiteManager manager(FApplicationPath);
    TVelParameters params;
    params.AddParamstr(FGlobalParam.Str());
    if (params.GetValue(IB("运行信息.运行目录")).toString().isEmpty()) params.SetValue(IB("运行信息.运行目录"), FApplicationPath);
    manager.SetGlobalParamstr(params.Str());
    const QString name = FGlobalParam.GetValue(IB("帐套信息.帐套名称")).toString();
    const QString location = FGlobalParam.GetValue(IB("帐套信息.帐套位置")).toString();
    if (!location.trimmed().isEmpty()) throw EVelError(IB("只能从本地文件帐套创建产品数据库，帐套“%1”在服务器上。").arg(name));
    for (int i = 0; i < manager.Count(); ++i) {
      const TVelAccountSuite& suite = manager.Item(i);
      if (suite.Name == name && suite.ServerName.trimmed().isEmpty() &&
          suite.DatabaseKind.compare(QStringLiteral("Access"), Qt::CaseInsensitive) == 0)
        source = manager.DatabaseFile(suite);
    }
    // A suite kind of "Access" does not tell the file format, so the header is read as well. The
    // source stays empty when no local suite of that name was found.
    if (source.isEmpty() || !IsSuiteFile(source)) throw EVelError(IB("只能从本地文件帐套创建产品数据库，帐套“%1”不是。").arg(name));
  }
  if (!CopyFile(source, FProductDatabase)) throw EVelError(IB("创建产品数据库文件失败。"));
  auto db = TVelConnection::Open(ProductConnectionString());
  if (!LoadDesignFile) {
    const QVariantList kept = {IB("系统管理"), IB("系统维护"), IB("系统设计")};
    // The copied suite keeps the menu and deployment rows of these three systems. A row whose
    // sSystem is null stays too, because NOT IN does not yield true for null.
    db->ExecuteNative(QStringLiteral("DELETE FROM sys_menu WHERE sSystem NOT IN (?, ?, ?)"), kept);
    db->ExecuteNative(QStringLiteral("DELETE FROM sys_deploy WHERE sSystem NOT IN (?, ?, ?)"), kept);
  }
  // From here on the builder's calls go to its own business server on the
  // product database, never to a server of the logged-on suite.
  FGlobalParam.SetValue(IB("帐套信息.帐套位置"), QString());
  WriteParameters(*db, QStringLiteral("sys_param"));
}

void TVelInstallBuilder::WriteParameters(TVelConnection& Db, const QString& Table) const {
  for (const auto& p : FParameters) {
    // The key is split at its first dot: "产品信息.产品代码" becomes the system "产品信息" and the name
    // "产品代码". Without a dot the whole key is the system and the name is empty. Being an UPDATE,
    // this adds no row for a parameter the table does not have.
    const qsizetype dot = p.first.indexOf(QLatin1Char('.'));
    Db.ExecuteNative(QStringLiteral("UPDATE %1 SET sValue = ? WHERE sSystem = ? AND sName = ?").arg(Table),
                     {p.second, p.first.left(dot), dot < 0 ? QString() : p.first.mid(dot + 1)});
  }
}

// Step 2: every system of the configuration to the loader.
void TVelInstallBuilder::InitConfig() {
  // Declared before the loader, so it is destroyed after it: the loader's calls need the acting
  // server for as long as the loader lives. The steps below follow the same pattern.
  TActingServer server(FProductDatabase, FInstallPath + QStringLiteral("Runtime/"), FGlobalParam);
  TVelScriptLoader loader;
  loader.SetGlobalParamstr(FGlobalParam.Str());
  for (const TVelSystemConfig& s : FSystems) loader.WriteMenuInfo(s.Name, s.Target, s.Kind);
}

// Step 3: the definition files of the design folders.
void TVelInstallBuilder::InitProductDatabase() {
  // Without design files the definitions are already in the database Prepare copied.
  if (!LoadDesignFile) return;
  QStringList files;
  for (const QString& design : FDesignPaths) {
    files << VelDesignFolderFiles(design);
    Secondary(IB("正在查找数据库初始化文件，已找到 %1 个").arg(files.size()), 0, 0);
  }
  TActingServer server(FProductDatabase, FInstallPath + QStringLiteral("Runtime/"), FGlobalParam);
  TVelScriptLoader loader;
  loader.SetGlobalParamstr(FGlobalParam.Str());
  for (int i = 0; i < files.size() && !Cancel; ++i) {
    const QString name = QFileInfo(files[i]).fileName();
    Secondary(IB("正在装载文件 ") + name, i + 1, int(files.size()));
    if (VelIsSkippedDesignFile(name)) continue;
    // A file that raises EVelError is logged and the next one tried. Another kind of exception
    // leaves the loop and ends the step, to be logged in CreateInstall.
    try {
      loader.Load(files[i]);
    } catch (const EVelError& e) {
      Log(IB("在装载文件“") + files[i] + IB("”时发生错误：") + e.Message(), true);
    }
  }
}

// Step 4: the tables of every system that is not a system of the system.
void TVelInstallBuilder::FindTables() {
  FTables.clear();
  // Kept in a member after this step, because CreateTables needs the column definitions gathered
  // here. A new one is made for each run, so nothing remains from an earlier build.
  FTableCreater = std::make_unique<TVelTableCreater>();
  FTableCreater->SetGlobalParamstr(FGlobalParam.Str());
  // The suite's own tables are in the product database already and are
  // never created from a design.
  FTableCreater->OnFindNewTable = [this](const QString& table) {
    if (!VelFindSuiteTable(table)) FTables << table;
  };
  FTableCreater->OnProgress = [this](const QString& text, int position, int max, bool& cancel) {
    Secondary(text, position, max);
    cancel = Cancel;
  };
  TActingServer server(FProductDatabase, FInstallPath + QStringLiteral("Runtime/"), FGlobalParam);
  // The first argument takes the systems without asking, which is needed as no hook for choosing
  // them is set here.
  FTableCreater->LoadTables(true, false);
}

// Step 5: every table found.
void TVelInstallBuilder::CreateTables() {
  if (!FTableCreater) return;
  TActingServer server(FProductDatabase, FInstallPath + QStringLiteral("Runtime/"), FGlobalParam);
  // If the search ended early, FTables holds what it had found by then, and those tables are still
  // created.
  for (int i = 0; i < FTables.size() && !Cancel; ++i) {
    Secondary(IB("正在创建表：") + FTables[i], i + 1, int(FTables.size()));
    try {
      FTableCreater->CreateTable(FTables[i]);
    } catch (const EVelError& e) {
      Log(IB("在创建表“") + FTables[i] + QLatin1Char('(') + FTableCreater->GetTableDescription(FTables[i]) + IB(")”时发生错误：") +
              e.Message(),
          true);
    }
  }
}

void TVelInstallBuilder::CopyTableData(const QString& SourceFile, const QString& DestFile, bool CheckExists,
                                       const QVector<QPair<QString, QString>>& Mappings) {
  if (!IsSuiteFile(SourceFile))
    throw EVelError(IB("文件 %1 不是本系统的数据库文件（Access 数据库还不能在本机读取），没有装入。").arg(SourceFile));
  TVelOpenOptions readOnly;
  // The source belongs to the project or its demonstration data, so it is opened in a way that
  // cannot change it.
  readOnly.ReadOnly = true;
  auto source = TVelConnection::Open(BuildAccessConnectionString(SourceFile, false), readOnly);
  auto dest = TVelConnection::Open(BuildAccessConnectionString(DestFile, false));
  for (const auto& m : Mappings) {
    if (Cancel) return;
    if (CheckExists && !source->TableExists(m.first)) return;
    Secondary(IB("正在准备装载表 ") + m.first, 0, 0);
    // Each table has a transaction of its own, so one that fails is logged and rolled back without
    // touching the tables before or after it.
    try {
      const int rows = CopyTableData(*source, m.second, *dest, m.first);
      Secondary(IB("正在准备装载表 ") + m.first, rows, rows);
    } catch (const EVelError& e) {
      Log(IB("在装载表“") + m.first + IB("”时发生错误：") + e.Message(), true);
    }
  }
}

// Step 6: the initial-data databases into the product database.
void TVelInstallBuilder::LoadInitData() {
  // Each database found in these folders goes through the same list of mappings, so several files
  // can add rows to one table.
  for (const QString& file : NamedFolderFiles(IB("初始数据"), {QStringLiteral("*.mdb")})) {
    if (Cancel) return;
    try {
      CopyTableData(file, FProductDatabase, true, FInitDataMappings);
    } catch (const EVelError& e) {
      Log(IB("在装载文件“") + file + IB("”时发生错误：") + e.Message(), true);
    }
  }
}

// Step 7: the client's run-time files, then the project's, which replace
// client files of the same place; the parameters into the packaged
// account-suite list.
void TVelInstallBuilder::CopyFiles() {
  const QString templ = FGlobalParam.GetValue(IB("产品信息.产品代码")).toString().trimmed() + QStringLiteral(".mdb");
  const QString clientConfig =
      QCoreApplication::instance() ? QFileInfo(QCoreApplication::applicationFilePath()).fileName() + QStringLiteral(".txt") : QString();
  QStringList files;
  for (const QString& f : FilesBelow(FApplicationPath, {QStringLiteral("Temp"), QStringLiteral("Error"), QStringLiteral("Log"),
                                                        QStringLiteral("Account")})) {
    const QString rel = QDir(FApplicationPath).relativeFilePath(f);
    // When the client and the package share a product code, the template has the same place in
    // Runtime as the prepared product database and would overwrite it. The client's own
    // configuration files stay behind too.
    if (rel.compare(templ, Qt::CaseInsensitive) == 0 || rel.compare(QStringLiteral("velmor-desktop.txt"), Qt::CaseInsensitive) == 0 ||
        (!clientConfig.isEmpty() && rel.compare(clientConfig, Qt::CaseInsensitive) == 0))
      continue;
    files << f;
  }
  files << FilesBelow(FRuntimePath, {QStringLiteral("Account")});
  const QString runtime = FInstallPath + QStringLiteral("Runtime/");
  for (int i = 0; i < files.size(); ++i) {
    if (Cancel) return;
    const QString& f = files[i];
    Secondary(IB("拷贝文件 ") + QFileInfo(f).fileName(), i + 1, int(files.size()));
    // Both sources end up in one tree, so the path is cut relative to the one a file came from:
    // "Release/Runtime/lib/a.so" of the project goes to "Runtime/lib/a.so" of the package.
    const QString rel = f.startsWith(FRuntimePath) ? f.mid(FRuntimePath.size()) : QDir(FApplicationPath).relativeFilePath(f);
    const QString dest = runtime + rel;
    QDir().mkpath(QFileInfo(dest).absolutePath());
    if (!CopyFile(f, dest)) Log(IB("无法将文件“%1”拷贝成文件“%2”。").arg(f, dest), true);
  }
  if (QFileInfo(runtime + QStringLiteral("config.mdb")).isFile()) {
    // The package carries no secret and no suite of this installation: the
    // administrator password's hash, the values sealed with this machine's
    // key and the list of this machine's suites stay here (the customer
    // sets a password; the package's suites are in its Account folder).
    auto config = VelOpenConfigDatabase(runtime);
    config->ExecuteNative(QStringLiteral("UPDATE acc_param SET sValue = '' WHERE sName = ? OR sEncrypt = ?"), {IB("管理密码"), IB("是")});
    config->ExecuteNative(IB("DELETE FROM 帐套管理"));
    // Written after the clearing above, which would otherwise empty values the configuration has
    // just set.
    WriteParameters(*config, QStringLiteral("acc_param"));
  }
}

// Icons from all design folders land in one folder without sub-folders. When two have the same
// name, the one copied later replaces the earlier.
void TVelInstallBuilder::CopyIcons(const QString& Word, const QString& Folder) {
  const QStringList files =
      NamedFolderFiles(Word, {QStringLiteral("*.bmp"), QStringLiteral("*.png"), QStringLiteral("*.svg")});
  const QString dest = FInstallPath + QStringLiteral("Runtime/") + Folder + QLatin1Char('/');
  QDir().mkpath(dest);
  for (int i = 0; i < files.size() && !Cancel; ++i) {
    const QString name = QFileInfo(files[i]).fileName();
    Secondary(IB("拷贝文件 ") + name, i + 1, int(files.size()));
    if (!CopyFile(files[i], dest + name)) Log(IB("无法将文件“%1”拷贝成文件“%2”。").arg(files[i], dest + name), true);
  }
}

// Steps 8 and 9: button icons and function icons.
void TVelInstallBuilder::CopyButtonIcons() { CopyIcons(IB("操作图标"), QStringLiteral("Icon")); }
void TVelInstallBuilder::CopyFunctionIcons() { CopyIcons(IB("显示图标"), QStringLiteral("Image")); }

void TVelInstallBuilder::CreateAccountSuite(const QString& Name) {
  const QString runtime = FInstallPath + QStringLiteral("Runtime/");
  // Works on a copy of the parameters pointed at the packaged Runtime folder and the package's
  // product code, so the suite is created inside the package while FGlobalParam keeps the client's
  // folders for the following steps.
  TVelParameters params;
  params.AddParamstr(FGlobalParam.Str());
  params.SetValue(IB("运行信息.运行目录"), runtime);
  params.SetValue(IB("产品信息.产品代码"), FProductCode);
  params.SetValue(IB("运行信息.服务目录"), runtime);
  TVelAccountSuiteManager manager(runtime);
  manager.SetGlobalParamstr(params.Str());
  if (!manager.New(Name)) throw EVelError(IB("无法创建帐套“%1”。").arg(Name));
}

// Step 10.
void TVelInstallBuilder::CreateTrialSuite() { CreateAccountSuite(IB("试用帐套")); }

// Step 11: a suite with the demonstration data.
void TVelInstallBuilder::CreateDemoSuite() {
  if (!CreateDemo) return;
  CreateAccountSuite(IB("演示帐套"));
  // The path is spelled out here and not asked from the suite manager, so it has to agree with
  // where the manager puts the database of a new suite.
  const QString dest =
      FInstallPath + QStringLiteral("Runtime/Account/") + IB("演示帐套/") + FProductCode + IB("_演示帐套.mdb");
  for (const TDemoSource& d : FDemos) {
    if (Cancel) return;
    const QString source = FSrcPath + QStringLiteral("Demo/") + d.DbName + QStringLiteral(".mdb");
    try {
      // The name comes from the configuration and becomes part of a path, so it is checked before
      // the file is looked for. A demo that fails is logged and the next one goes on.
      TVelAccountSuiteManager::CheckName(IB("演示数据库"), d.DbName);
      if (!QFileInfo(source).isFile()) throw EVelError(IB("文件 ") + source + IB("不存在"));
      // The source is not asked for its tables beforehand: one that is missing makes its query
      // fail and is logged, and the other mappings still run.
      CopyTableData(source, dest, false, d.Mappings);
    } catch (const EVelError& e) {
      Log(e.Message(), true);
    }
  }
}

// Step 12: the install folder packed into a self-extracting package that
// runs setup.sh; checked before the folder is deleted.
void TVelInstallBuilder::Pack() {
  TVelWinRAR archiver;
  // The separate flag tells a path that was set, even an empty one, from none set, in which case
  // the archiver keeps its own default.
  if (FArchiverSet) archiver.SetArchiverPath(FArchiverPath);
  archiver.SelfUnZipOptions().Enabled = true;
  archiver.SelfUnZipOptions().UnZipToTempPath = true;
  archiver.SelfUnZipOptions().ExecuteAfter = FInstallPath + QStringLiteral("setup.sh");
  // The package lies beside the install folder and not in it, so it does not become part of its
  // own contents and is still there when the folder is removed.
  const QString target = FDestPath + FInstallName + QStringLiteral(".run");
  archiver.Zip(NoSlash(FInstallPath), target);
  // The finished package is run as a shell script that only checks itself. Any exit code other
  // than 0 raises, which keeps the install folder for a look at what went wrong.
  const int code = RunAndWait(QStringLiteral("sh"), {target, QStringLiteral("--check"), QStringLiteral("--quiet")});
  if (code != 0) throw EVelError(IB("安装包 %1 没有通过校验（退出代码 %2），安装目录没有删除。").arg(target).arg(code));
  // The package is good by now, but a folder that cannot be removed is logged as an error, so
  // CreateInstall still returns false.
  if (!QDir(FInstallPath).removeRecursively()) Log(IB("无法删除目录 %1。").arg(FInstallPath), true);
}
