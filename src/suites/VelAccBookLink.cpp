/*
 * Takes a suite database file into the installation, copying or upgrading it as needed. Link
 * resets the state and runs DoLink, which refuses files already listed, checks the product
 * information, and lets CreateNewDatabase put the target file in place. When an upgrade is due,
 * Upgrade then follows an XML script, filling tables through MigrateTable and running update
 * statements. File changes are noted in FCreatedFile, FMovedFrom and FMovedTo as they happen, so
 * that UndoFiles can reverse them on failure. SetGlobalParamstr must come before Link, since the
 * paths, prefix and product checks all read those parameters.
 */
#include "suites/VelAccBookLink.h"

#include "platform/ado/VelMdbStaging.h"

#include "core/Acc_Books.h"
#include "base/VelClock.h"
#include "core/VelConfiguration.h"
#include "core/VelDatabase.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "suites/VelAccountSuiteManager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <cstdio>
#include <sys/stat.h>

namespace VelAccBookLinkImpl {

const QString kMissingVersion = QStringLiteral("未找到数据库版本信息，请确认当前数据库是否正确。");

// An empty path stays empty; adding a slash would turn it into the root directory.
QString LinkWithSlash(const QString& path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
  return path + QLatin1Char('/');
}

// Version texts name the upgrade script's file: digits and points only.
bool IsVersionText(const QString& s) {
  // "3", "1.0" and "1.0.12" match; an empty text, "1." and "1..2" do not.
  static const QRegularExpression re(QStringLiteral("^[0-9]+(\\.[0-9]+)*$"));
  return re.match(s).hasMatch();
}

// A path as the comparisons of suite files see it.
QString ComparablePath(const QString& path) {
  const QFileInfo fi(path);
  // The canonical path resolves links but is empty for a file that does not exist. The cleaned
  // absolute path stands in then, so missing files can still be compared.
  const QString canonical = fi.canonicalFilePath();
  return canonical.isEmpty() ? QDir::cleanPath(fi.absoluteFilePath()) : canonical;
}

// Replaces a file by a copy of another, through a temporary name, so the
// target is either the old file or the whole copy.
void CopyOver(const QString& from, const QString& to) {
  const QString temp = to + QStringLiteral(".part");
  // QFile::copy does not overwrite, so a leftover from an interrupted copy would make this one
  // fail.
  QFile::remove(temp);
  if (!QFile::copy(from, temp)) throw EVelError(QStringLiteral("无法复制文件 %1 到 %2。").arg(from, to));
  ::chmod(QFile::encodeName(temp).constData(), 0600);
  // These side files belong to the database being replaced and must not be paired with the new
  // one.
  QFile::remove(to + QStringLiteral("-wal"));
  QFile::remove(to + QStringLiteral("-shm"));
  // The temporary file lies in the target's folder, so the rename stays within one file system and
  // replaces the target in one step.
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(to).constData()) != 0) {
    QFile::remove(temp);
    throw EVelError(QStringLiteral("无法复制文件 %1 到 %2。").arg(from, to));
  }
}

}  // namespace VelAccBookLinkImpl

using namespace VelAccBookLinkImpl;

// Accepts 1 to 128 letters, digits and underscores, not starting with a digit. Letters are meant
// in the Unicode sense, so Chinese table names pass; spaces, quotes and points do not.
bool VelIsPlainTableName(const QString& Name) {
  if (Name.isEmpty() || Name.size() > 128 || Name.at(0).isDigit()) return false;
  for (const QChar c : Name)
    if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
  return true;
}

// Finds the database a connection string points to and fills in its placeholders. With kind
// "access", run path "/opt/app" and product code "P1", "Data
// Source=[ServerPath]DataBase/[ProductCode]_a.mdb" becomes "/opt/app/DataBase/P1_a.mdb". The
// result is empty when neither a source nor a catalog is given.
QString VelAccBookDatabaseFile(const QString& ConnectionString, const QString& Kind, const QString& RunPath,
                               const QString& ProductCode) {
  static const QString kSource = QStringLiteral("data source=");
  static const QString kCatalog = QStringLiteral("initial catalog=");
  QString source, catalog;
  for (const QString& raw : ConnectionString.split(QLatin1Char(';'))) {
    const QString item = raw.trimmed();
    // Keys are matched without regard to case, and the first non-empty value of each wins over
    // later ones.
    const qsizetype s = item.indexOf(kSource, 0, Qt::CaseInsensitive);
    if (s >= 0 && source.isEmpty()) source = item.mid(s + kSource.size()).trimmed();
    const qsizetype c = item.indexOf(kCatalog, 0, Qt::CaseInsensitive);
    if (c >= 0 && catalog.isEmpty()) catalog = item.mid(c + kCatalog.size()).trimmed();
  }
  QString result = source;
  // For kinds other than "access" the catalog takes precedence, and the source is the fallback
  // when there is none.
  if (Kind.compare(QStringLiteral("access"), Qt::CaseInsensitive) != 0 && !catalog.isEmpty()) result = catalog;
  const qsizetype p = result.indexOf(QStringLiteral("[serverpath]"), 0, Qt::CaseInsensitive);
  // 12 and, below, 13 are the lengths of the placeholders including their brackets.
  if (p >= 0) result.replace(p, 12, LinkWithSlash(RunPath));
  const qsizetype q = result.indexOf(QStringLiteral("[productcode]"), 0, Qt::CaseInsensitive);
  if (q >= 0) result.replace(q, 13, ProductCode);
  return result;
}

TVelAccBookLink::TVelAccBookLink() = default;
TVelAccBookLink::~TVelAccBookLink() = default;

void TVelAccBookLink::SetGlobalParamstr(const QVariant& Value) {
  FParams.SetStr(Value);
  // The prefix is derived here, so it follows each change of parameters: product code "P1" gives
  // "P1_", used both to build and to strip suite file names.
  FPrefix = Param("产品信息.产品代码") + QLatin1Char('_');
}

QString TVelAccBookLink::Param(const char* name) const { return FParams.GetValue(QString::fromUtf8(name)).toString(); }

QString TVelAccBookLink::RunPath() const { return LinkWithSlash(Param("运行信息.运行目录")); }

void TVelAccBookLink::Progress(const QString& currentHint, const QString& totalHint) {
  if (OnProgress) OnProgress(currentHint, totalHint, FCurrentPosition, FCurrentMax, FTotalPosition, FTotalMax);
}

void TVelAccBookLink::Message(const QString& msg) {
  if (OnUpgradeMessage) OnUpgradeMessage(msg);
}

// Returns false both when the user declines an overwrite and when an EVelError occurs; only the
// error is shown. Other exception types pass through without UndoFiles being run.
bool TVelAccBookLink::Link(const QString& AccBookFile) {
  FOldDBFile = AccBookFile;
  FNewDBFile.clear();
  FAccBookName.clear();
  FCurrentPosition = FCurrentMax = FTotalPosition = FTotalMax = 0;
  // The records of an earlier link are dropped first; otherwise a failure now would undo files
  // that link had finished with.
  FCreatedFile.clear();
  FMovedFrom.clear();
  FMovedTo.clear();
  try {
    if (DoLink()) return true;
    UndoFiles();
    return false;
  } catch (const EVelError& e) {
    UndoFiles();
    VelDialogs::ShowInfo(e.Message());
    return false;
  }
}

void TVelAccBookLink::UndoFiles() {
  // The link's own connections to the files closed as the failure unwound.
  if (!FCreatedFile.isEmpty())
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) QFile::remove(FCreatedFile + QLatin1String(suffix));
  // The created file has to be deleted first. When "P1_demo.mdb" in the database folder is
  // upgraded, the new file takes the very path the original was moved from, and the original can
  // return only once that path is free.
  if (!FMovedTo.isEmpty() && !QFileInfo::exists(FMovedFrom)) QFile::rename(FMovedTo, FMovedFrom);
  FCreatedFile.clear();
  FMovedFrom.clear();
  FMovedTo.clear();
  FNewDBFile.clear();
  FAccBookName.clear();
}

// A missing parameter row yields an empty field, not an error; DoLink decides which empty fields
// are fatal. A file that cannot be opened or queried is reported as having no product information.
TVelAccBookInfo TVelAccBookLink::ReadAccBookInfo(const QString& FileName) {
  if (!QFileInfo(FileName).isFile()) throw EVelError(QStringLiteral("找不到文件\"%1\"").arg(FileName));
  TVelAccBookInfo info;
  TVelRecordsetPtr rows;
  try {
    auto c = TVelConnection::Open(BuildAccessConnectionString(FileName, false));
    rows = c->QueryNative(QStringLiteral("SELECT sSystem, sName, sValue FROM sys_param WHERE sType = ?"),
                          {QStringLiteral("内部")});
  } catch (const EVelError&) {
    // Not a suite database of ours: no product information to be found.
    throw EVelError(QStringLiteral("未找到产品代码信息，请确认当前数据库是否正确。"));
  }
  const auto value = [&](const QString& system, const QString& name) {
    // Both columns form the key, because a name is looked up within its system.
    return rows->Locate(QStringList{QStringLiteral("sSystem"), QStringLiteral("sName")}, QVariantList{system, name}, false)
               ? rows->AsString(QStringLiteral("sValue"))
               : QString();
  };
  info.Code = value(QStringLiteral("产品信息"), QStringLiteral("产品代码"));
  info.Name = value(QStringLiteral("产品信息"), QStringLiteral("产品名称"));
  info.Version = value(QStringLiteral("产品信息"), QStringLiteral("产品版本"));
  info.DBVersion = value(QStringLiteral("运行信息"), QStringLiteral("数据库版本"));
  return info;
}

// With prefix "P1_", "P1_demo.mdb" and "old-p1_demo.mdb" both give "demo": the prefix is searched
// without regard to case, and what precedes it is dropped as well. The name ends at the first
// point, so "demo.v2.mdb" also gives "demo".
QString TVelAccBookLink::SuiteNameOfFile(const QString& FileName, const QString& Prefix) {
  QString name = QFileInfo(FileName).fileName();
  const qsizetype p = Prefix.isEmpty() ? -1 : name.toLower().indexOf(Prefix.toLower());
  if (p >= 0) name = name.mid(p + Prefix.size());
  const qsizetype dot = name.indexOf(QLatin1Char('.'));
  if (dot >= 0) name = name.left(dot);
  return name;
}

// Compares resolved paths, not the connection texts, so differently written connections to one
// file count as the same. Entries that name a server are skipped, as their paths do not refer to
// local files.
bool TVelAccBookLink::IsListed(const QString& FileName) const {
  const QString file = ComparablePath(FileName);
  const QString runPath = RunPath();
  const QString productCode = Param("产品信息.产品代码");
  const auto same = [&](const QString& connection, const QString& kind) {
    const QString listed = VelAccBookDatabaseFile(connection, kind, runPath, productCode);
    return !listed.isEmpty() && ComparablePath(listed).compare(file, Qt::CaseInsensitive) == 0;
  };
  // The installation's list in config.mdb ...
  TAccBook books(runPath);
  const TVelRecordsetPtr& rows = books.Rows();
  for (rows->First(); !rows->Eof(); rows->Next())
    if (rows->AsString(QStringLiteral("帐套位置")).trimmed().isEmpty() &&
        same(rows->AsString(QStringLiteral("帐套连接")), rows->AsString(QStringLiteral("帐套类型"))))
      return true;
  // ... and the suite folders, where this program keeps its local suites.
  TVelAccountSuiteManager suites(runPath);
  // The same test on the second source; a match in either is enough.
  for (int i = 0; i < suites.Count(); ++i) {
    const TVelAccountSuite& s = suites.Item(i);
    if (s.ServerName.trimmed().isEmpty() && same(s.ConnectionString, s.DatabaseKind)) return true;
  }
  return false;
}

bool TVelAccBookLink::DoLink() {
  Progress(QString(), QStringLiteral("正在检查文件是否存在于当前帐套列表中"));
  // Checked before anything is staged, copied or moved, so a refusal leaves the disk as it was.
  if (IsListed(FOldDBFile)) throw EVelError(QStringLiteral("当前帐套文件已经存在于帐套列表中"));

  // A suite file of the old Access format is read from its copy, and always
  // goes through the upgrade: its data moves into a new suite of ours.
  const bool legacy = TVelMdbStaging::IsJetFile(FOldDBFile);
  if (legacy) {
    Progress(QString(), QStringLiteral("正在读取 Access 数据库"));
    FStaging = std::make_unique<TVelMdbStaging>();
    FStaging->Stage(FOldDBFile);
  }
  Progress(QString(), QStringLiteral("正在获取数据库的信息"));
  // An Access file is read through its staged copy, while the names and paths below still come
  // from the file the user chose.
  const TVelAccBookInfo info = ReadAccBookInfo(legacy ? FStaging->StagedFile() : FOldDBFile);
  if (info.Code.isEmpty() || info.Name.isEmpty())
    throw EVelError(QStringLiteral("未找到产品代码信息，请确认当前数据库是否正确。"));
  if (info.Version.isEmpty()) throw EVelError(QStringLiteral("未找到产品版本信息，请确认当前数据库是否正确。"));
  // The version becomes part of the script's file name in Upgrade, so its form is checked before
  // it is used. An empty version fails here too.
  if (!IsVersionText(info.DBVersion)) throw EVelError(kMissingVersion);

  FOldDBVersion = info.DBVersion;
  if (info.Code != Param("产品信息.产品代码"))
    throw EVelError(QStringLiteral("数据库中的产品代码与软件的产品代码不一致，不能进行升级。"));
  if (info.Name != Param("产品信息.产品名称"))
    throw EVelError(QStringLiteral("数据库中的产品名称与软件的产品名称不一致，不能进行升级。"));
  // A legacy file is upgraded even if its version equals the product's. For others the upgrade
  // depends on the comparison giving -1; with any other result the file is linked as it is.
  const bool upgrade = legacy || CompareVersions(FOldDBVersion, Param("产品信息.数据库版本")) == -1;

  const QString name = SuiteNameOfFile(FOldDBFile, FPrefix);
  if (name.isEmpty()) throw EVelError(QStringLiteral("无法从文件名确定帐套名称：%1").arg(FOldDBFile));
  TVelAccountSuiteManager::CheckName(QStringLiteral("帐套名称"), name);
  // CreateNewDatabase builds the new file's path from this member, so it must be set before the
  // call.
  FAccBookName = name;

  if (!CreateNewDatabase(upgrade)) {
    FAccBookName.clear();
    return false;
  }
  // Comes last because it writes into FNewDBFile, which CreateNewDatabase has just set.
  if (upgrade) Upgrade();
  return true;
}

// Outside the database folder, the target is a copy of the template for an upgrade, or of the
// chosen file otherwise. Inside it, an upgrade moves the original aside and puts a template copy
// in place; without one nothing is copied. Returns false only when the user declines to overwrite.
bool TVelAccBookLink::CreateNewDatabase(bool upgrade) {
  Progress(QString(), QStringLiteral("正在创建数据库"));
  const QString productCode = Param("产品信息.产品代码");
  const QString dbFolder = RunPath() + QStringLiteral("DataBase/");
  const QString templ = RunPath() + productCode + QStringLiteral(".mdb");
  const QString newFile = dbFolder + FPrefix + FAccBookName + QStringLiteral(".mdb");
  // Only an upgrade starts from the template, so a missing one does not stop a plain link.
  if (upgrade && !QFileInfo::exists(templ))
    throw EVelError(QStringLiteral("帐套模板文件 ") + templ + QStringLiteral(" 丢失，无法进行帐套的新增"));
  if (!QDir().mkpath(dbFolder)) throw EVelError(QStringLiteral("无法创建目录 %1。").arg(dbFolder));
  ::chmod(QFile::encodeName(dbFolder).constData(), 0700);

  const bool inDbFolder =
      ComparablePath(QFileInfo(FOldDBFile).absolutePath()).compare(ComparablePath(dbFolder), Qt::CaseInsensitive) == 0;
  if (!inDbFolder) {
    if (QFileInfo::exists(newFile) &&
        VelDialogs::MessageBox(QStringLiteral("帐套文件 ") + newFile + QStringLiteral(" 已经存在，当前操作会覆盖该文件，是否继续？"),
                               QStringLiteral("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
      return false;
    FCreatedFile = newFile;
    CopyOver(upgrade ? templ : FOldDBFile, newFile);
  } else if (upgrade) {
    // The original gets a time stamp and stays in the folder, for example as
    // "P1_demo-2025-03-04-10-20-30.mdb". It has to move because the new file may need its name.
    const QString kept = dbFolder + FPrefix + FAccBookName + QLatin1Char('-') +
                         VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".mdb");
    if (!QFile::rename(FOldDBFile, kept)) throw EVelError(QStringLiteral("无法移动文件 %1 到 %2。").arg(FOldDBFile, kept));
    // Noted after the rename has succeeded, so UndoFiles never reverses a move that did not
    // happen.
    FMovedFrom = FOldDBFile;
    FMovedTo = kept;
    // Upgrade opens the old database through this member and would otherwise find the new template
    // copy or nothing at all.
    FOldDBFile = kept;
    FCreatedFile = newFile;
    CopyOver(templ, newFile);
  }
  // In the database folder without an upgrade the file itself is linked.
  FNewDBFile = inDbFolder && !upgrade ? FOldDBFile : newFile;
  return true;
}

// One script must cover the whole step: from "1.0" to "1.2" it is "Migrate/1.0-1.2.txt", and no
// chain of intermediate scripts is tried. A legacy file already at "1.2" therefore needs
// "1.2-1.2.txt".
void TVelAccBookLink::Upgrade() {
  const QString newVersion = Param("产品信息.数据库版本");
  if (!IsVersionText(newVersion)) throw EVelError(kMissingVersion);
  const QString script = RunPath() + QStringLiteral("Migrate/") + FOldDBVersion + QLatin1Char('-') + newVersion + QStringLiteral(".txt");
  if (!QFileInfo::exists(script)) throw EVelError(QStringLiteral("找不到升级所需的数据库文件:") + script);
  const QDomDocument doc = VelLoadXmlFile(script);
  const QDomElement root = doc.documentElement();
  const QDomElement migrates = FindChildNode(root, QStringLiteral("migrates"));
  const QDomElement updates = FindChildNode(root, QStringLiteral("updates"));

  Progress(QString(), QStringLiteral("正在建立与数据库的连接"));
  // Legacy data is read from the staged copy; FStaging is null for other files, which are opened
  // directly.
  auto oldDb = FStaging ? FStaging->Open() : TVelConnection::Open(BuildAccessConnectionString(FOldDBFile, false));
  auto newDb = TVelConnection::Open(BuildAccessConnectionString(FNewDBFile, false));

  const auto elements = [](const QDomElement& parent) {
    QList<QDomElement> list;
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) list << e;
    return list;
  };
  const QList<QDomElement> migrateItems = elements(migrates);
  const QList<QDomElement> updateItems = elements(updates);
  FCurrentPosition = FCurrentMax = FTotalPosition = 0;
  // Both kinds of step share one total: 5 migrations and 3 updates count up to 8.
  FTotalMax = int(migrateItems.size() + updateItems.size());

  for (const QDomElement& m : migrateItems) {
    try {
      MigrateTable(*oldDb, *newDb, m.attribute(QStringLiteral("table")), m.attribute(QStringLiteral("locate")), m.text());
    } catch (const EVelError& e) {
      // Yes goes on with the next table; any other answer throws, and Link then removes the new
      // file and restores a moved one.
      if (VelDialogs::MessageBox(QStringLiteral("正在升级过程中发生错误：\r\n") + e.Message() + QStringLiteral("\r\r是否继续？"),
                                 QStringLiteral("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes)
        throw EVelError(QStringLiteral("升级过程由于出现错误而终止！"));
    }
    ++FTotalPosition;
  }
  // A failing update statement is reported as a message and the rest still run, without the
  // question asked for a failed migration.
  for (const QDomElement& u : updateItems) {
    try {
      const int changed = newDb->Execute(u.text());
      Message(QStringLiteral("调整 %1 条记录 ").arg(changed));
    } catch (const EVelError& e) {
      Message(QStringLiteral("数据库更新错误 ") + e.Message());
    }
    FCurrentPosition = FCurrentMax = 0;
    Progress(QString(), QStringLiteral("正在进行数据库内容的调整 (%1/%2)").arg(FTotalPosition).arg(FTotalMax));
    ++FTotalPosition;
  }
}

// Copies the rows the script's SQL selects from the old database into one table of the new one. A
// row whose key fields match an existing row updates it; others are inserted. Bad arguments and
// missing key fields throw before any row is written, whereas a failed write costs just that row.
void TVelAccBookLink::MigrateTable(TVelConnection& oldDb, TVelConnection& newDb, const QString& table,
                                   const QString& locate, const QString& sql) {
  if (table.trimmed().isEmpty()) throw EVelError(QStringLiteral("不能确定要迁移的表"));
  if (sql.trimmed().isEmpty()) throw EVelError(QStringLiteral("未找到所需的SQL"));
  // The table name comes from the installation's own upgrade script; still,
  // it is spliced into SQL, so it must be a plain name.
  if (!VelIsPlainTableName(table)) throw EVelError(QStringLiteral("不能确定要迁移的表"));
  if (!newDb.TableExists(table)) throw EVelError(QStringLiteral("表 %1 不存在").arg(table));
  // "code; name;" gives the keys "code" and "name". With no keys nothing is ever located, so each
  // row is inserted.
  QStringList keys;
  for (const QString& k : locate.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    if (!k.trimmed().isEmpty()) keys << k.trimmed();

  const TVelRecordsetPtr oldRows = oldDb.Query(sql);
  // The condition is never true, so the query delivers the column definitions without rows.
  const TVelRecordsetPtr shape = newDb.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
  for (const QString& k : keys)
    if (!shape->HasField(k) || !oldRows->HasField(k)) throw EVelError(QStringLiteral("表 %1 中找不到定位字段 %2").arg(table, k));
  const bool hasRid = shape->HasField(QStringLiteral("rid"));
  qint64 nextId = 1;
  if (hasRid) {
    const QVariant max = newDb.QueryValue(QStringLiteral("SELECT MAX(rid) FROM %1").arg(table));
    // New ids continue after the highest one: a maximum of 41 gives 42, and an empty table, where
    // MAX is null, gives 1.
    nextId = VarIsNull(max) || VarIsEmpty(max) ? 1 : max.toLongLong() + 1;
  }

  // Two keys give "code = ? AND name = ?". The lookup and the UPDATE share this text, so keyValues
  // must keep the order of keys.
  QString keyWhere;
  for (const QString& k : keys) keyWhere += (keyWhere.isEmpty() ? QString() : QStringLiteral(" AND ")) + k + QStringLiteral(" = ?");

  int successes = 0, failures = 0;
  FCurrentPosition = 0;
  FCurrentMax = oldRows->RecordCount();
  // One transaction spans the whole table. Write errors are caught row by row and do not prevent
  // the commit, but an error in the lookup leaves the method before it.
  TVelTransaction tx(newDb);
  for (oldRows->First(); !oldRows->Eof(); oldRows->Next()) {
    Progress(QStringLiteral("正在迁移表 %1 的数据 (%2/%3)").arg(table).arg(FCurrentPosition + 1).arg(FCurrentMax),
             QStringLiteral("正在升级数据库 (%1/%2)").arg(FTotalPosition + 1).arg(FTotalMax));
    QVariantList keyValues;
    for (const QString& k : keys) keyValues << oldRows->Value(k);
    bool located = false;
    QVariant locatedRid;
    if (!keys.isEmpty()) {
      // Without a rid column a constant is selected, since only the existence of a match matters
      // then.
      const TVelRecordsetPtr found = newDb.QueryNative(
          QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(hasRid ? QStringLiteral("rid") : QStringLiteral("1"), table, keyWhere),
          keyValues);
      located = !found->IsEmpty();
      if (located && hasRid) {
        found->First();
        // Used for the error message alone; the UPDATE addresses rows by their keys.
        locatedRid = found->Value(0);
      }
    }
    QStringList columns;
    QVariantList values;
    // The new table decides the columns: old fields it lacks are dropped, and those the old query
    // does not deliver get 0 or an empty text, on updates as on inserts.
    for (const TVelFieldDef& f : shape->FieldDefs()) {
      const QString lower = f.Name.toLower();
      if (lower == QStringLiteral("rid") || lower == QStringLiteral("orderno")) {
        // A located row keeps its rid and orderno; a new one gets nextId for both.
        if (located) continue;
        columns << f.Name;
        values << nextId;
        continue;
      }
      columns << f.Name;
      if (oldRows->HasField(f.Name))
        values << oldRows->Value(f.Name);
      else
        values << (VelFieldTypeIsNumeric(f.DataType) ? QVariant(0) : QVariant(QString()));
    }
    try {
      if (located) {
        QStringList sets;
        for (const QString& c : columns) sets << c + QStringLiteral(" = ?");
        // The placeholders of SET come before those of WHERE, so the key values are appended after
        // the column values.
        newDb.ExecuteNative(QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(table, sets.join(QStringLiteral(", ")), keyWhere),
                            values + keyValues);
      } else {
        QStringList marks;
        for (int i = 0; i < columns.size(); ++i) marks << QStringLiteral("?");
        newDb.ExecuteNative(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, columns.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
                            values);
      }
      ++successes;
    } catch (const EVelError& e) {
      ++failures;
      Message(e.Message() + QStringLiteral(" 错误记录rid: ") + (located ? locatedRid.toString() : QString::number(nextId)));
    }
    // Advances after a failed insert too, so a failure leaves a gap in the ids and the next row
    // does not reuse the number named in the message.
    if (!located) ++nextId;
    ++FCurrentPosition;
  }
  tx.Commit();
  Message(QStringLiteral("升级 %1 完成，成功 %2 条，失败 %3 条").arg(table).arg(successes).arg(failures));
}
