/*
 * Keeps a list of account suites in memory in step with the suite folders below "Account/". The
 * constructor fills the list through Refresh; New, Add and Remove then change the disk first and
 * the list last, so an exception on the way leaves the list as it was. Suites are told apart by
 * name and server location together, ignoring capitals. New and Clear take the program folder from
 * the global parameters, not from the constructor's path, so SetGlobalParamstr has to be called
 * before them. The list owns its suites: pointers and references handed out end with Remove or
 * Refresh.
 */
#include "suites/VelAccountSuiteManager.h"

#include "dorvane/VelServeLock.h"
#include "dorvane/VelSuiteLocator.h"

#include "core/Acc_Books.h"
#include "core/VelDatabase.h"
#include "base/VelError.h"
#include "dorvane/VelSuiteLocator.h"
#include "suites/VelAccBookLink.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>
#include <cstdio>
#include <sys/stat.h>

namespace {

const QString kIni = QStringLiteral("config.ini");

// An empty path stays empty; with a slash added, an unset folder would turn into the root of the
// file system.
QString WithSlash(const QString& path) {
  if (path.isEmpty() || path.endsWith(QLatin1Char('/'))) return path;
  return path + QLatin1Char('/');
}

// Succeeds for a folder that is already there and sets its mode again. Parents made on the way
// keep the default mode, so a caller who wants those private too makes them first.
void MakePrivateDir(const QString& path) {
  if (!QDir().mkpath(path)) throw EVelError(QStringLiteral("无法创建目录 %1。").arg(path));
  ::chmod(QFile::encodeName(path).constData(), 0700);
}

}  // namespace

// FAccountPath is built from FInstallPath, which works because the class declares FInstallPath
// first; swapping the two declarations would read an unset string. Two folders with the same suite
// make Refresh throw, and then no manager comes into being.
TVelAccountSuiteManager::TVelAccountSuiteManager(const QString& InstallPath)
    : FInstallPath(WithSlash(InstallPath)), FAccountPath(FInstallPath + QStringLiteral("Account/")) {
  Refresh();
}

TVelAccountSuiteManager::~TVelAccountSuiteManager() = default;

// Name "A" at location "host:80" gives "A(host_80)"; without a location it is just "A". The ":" is
// replaced after joining, so both parts are covered.
QString TVelAccountSuiteManager::FolderName(const QString& Name, const QString& ServerName) {
  QString folder = ServerName.isEmpty() ? Name : Name + QLatin1Char('(') + ServerName + QLatin1Char(')');
  folder.replace(QLatin1Char(':'), QLatin1Char('_'));
  return folder;
}

// The ".." is refused anywhere, so "A..B" fails as well. An empty value passes, which Add needs
// for a suite without a server location.
void TVelAccountSuiteManager::CheckName(const QString& What, const QString& Value) {
  bool bad = Value.startsWith(QLatin1Char('.')) || Value.contains(QLatin1Char('/')) ||
             Value.contains(QLatin1Char('\\')) || Value.contains(QLatin1String(".."));
  for (const QChar c : Value)
    if (c.category() == QChar::Other_Control) bad = true;
  if (bad)
    throw EVelError(QStringLiteral("%1“%2”中含有不允许的字符（路径分隔符、“..”、控制字符或开头的“.”）。").arg(What, Value));
}

// The program folder goes in with its trailing slash, so "[serverpath]Account/x" with "/srv/app"
// becomes "/srv/app/Account/x". The strings New builds rely on this and put no slash after the
// placeholder.
QString TVelAccountSuiteManager::ResolveConnectionString(const QString& ConnectionString, const QString& RunPath,
                                                         const QString& ProductCode) {
  QString s = ConnectionString;
  s.replace(QStringLiteral("[serverpath]"), WithSlash(RunPath), Qt::CaseInsensitive);
  s.replace(QStringLiteral("[productcode]"), ProductCode, Qt::CaseInsensitive);
  // Local suite files carry no database password: file permissions protect them.
  s.replace(QStringLiteral("[password]"), QString(), Qt::CaseInsensitive);
  return s;
}

// Rebuilds the list from nothing, which destroys the suites handed out earlier. When a duplicate
// turns up, the exception leaves the list with the suites read before it.
void TVelAccountSuiteManager::Refresh() {
  FList.clear();
  const QDir dir(FAccountPath);
  // Hidden folders and links are not suites; names in order, so the
  // listing (and a duplicate message) does not depend on the file system.
  const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
  for (const QFileInfo& entry : entries) {
    // The business server's own reader: both see a folder alike.
    TVelSuiteInfo info;
    // A folder the reader does not accept is passed over and does not stop the listing.
    if (!VelSuiteLocator::ReadSuiteFolder(entry.absoluteFilePath(), info)) continue;
    auto suite = std::make_unique<TVelAccountSuite>();
    suite->Name = info.Name;
    suite->ServerName = info.ServerName;
    suite->ConnectionString = info.ConnectionString;
    suite->DatabaseKind = info.DatabaseKind;
    suite->Shared = info.Shared;
    suite->Path = entry.absoluteFilePath();
    // Done before the suite joins the list, or it would be found as its own duplicate. Its path is
    // passed along so that the message names both folders.
    CheckDuplicate(suite->Name, suite->ServerName, suite->Path);
    FList.push_back(std::move(suite));
  }
}

// The reference can be changed although the method is const; changes reach config.ini only through
// Update.
TVelAccountSuite& TVelAccountSuiteManager::Item(int Index) const {
  if (Index < 0 || Index >= Count()) throw EVelListError(QStringLiteral("列表索引越界 (%1)").arg(Index));
  return *FList[size_t(Index)];
}

bool TVelAccountSuiteManager::Exists(const QString& Name, const QString& ServerName) const {
  for (const auto& s : FList)
    if (s->Name.compare(Name, Qt::CaseInsensitive) == 0 && s->ServerName.compare(ServerName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

// The comparison has to stay the same as in Exists and GetAccountParamStr, or a suite could be
// accepted here and not be told apart there. OwnPath plays no part in the search, it only
// completes the list of places in the message.
void TVelAccountSuiteManager::CheckDuplicate(const QString& Name, const QString& ServerName, const QString& OwnPath) const {
  QStringList paths;
  for (const auto& s : FList)
    if (s->Name.compare(Name, Qt::CaseInsensitive) == 0 && s->ServerName.compare(ServerName, Qt::CaseInsensitive) == 0)
      paths << s->Path;
  if (paths.isEmpty()) return;
  if (!OwnPath.isEmpty()) paths << OwnPath;
  QString text = QStringLiteral("在以下位置存在同名帐套“") + Name + QStringLiteral("”：\r\n");
  for (const QString& p : paths) text += p + QStringLiteral("\r\n");
  throw EVelError(text);
}

// The installation's own parameters go in first, then the four values of the suite. The connection
// string is handed on as stored, with its placeholders not yet filled in.
QVariant TVelAccountSuiteManager::GetAccountParamStr(int Index) const {
  const TVelAccountSuite& suite = Item(Index);
  TVelParameters params;
  params.AddParamstr(TAccParam(FInstallPath).AccParamstr());
  params.SetValue(QStringLiteral("帐套信息.帐套名称"), suite.Name);
  params.SetValue(QStringLiteral("帐套信息.帐套位置"), suite.ServerName);
  params.SetValue(QStringLiteral("帐套信息.帐套类型"), suite.DatabaseKind);
  params.SetValue(QStringLiteral("帐套信息.帐套连接"), suite.ConnectionString);
  return params.Str();
}

QVariant TVelAccountSuiteManager::GetAccountParamStr(const QString& Name, const QString& ServerName) const {
  for (int i = 0; i < Count(); ++i) {
    const auto& s = *FList[size_t(i)];
    if (s.Name.compare(Name, Qt::CaseInsensitive) == 0 && s.ServerName.compare(ServerName, Qt::CaseInsensitive) == 0)
      return GetAccountParamStr(i);
  }
  return QVariant();
}

// The Account folder is made in a step of its own so that it gets the private mode too. A suite
// folder that exists is used again with its contents, for instance the one Remove leaves behind.
QString TVelAccountSuiteManager::MakeSuiteFolder(const QString& Name, const QString& ServerName) const {
  const QString folder = FAccountPath + FolderName(Name, ServerName);
  MakePrivateDir(FAccountPath);
  if (!QFileInfo(folder).isDir()) MakePrivateDir(folder);
  return folder;
}

// With All false the name and the location in the file stay untouched; Update relies on this, so
// it cannot rename a suite.
void TVelAccountSuiteManager::WriteIni(const TVelAccountSuite& Suite, bool All) {
  const QString ini = Suite.Path + QLatin1Char('/') + kIni;
  {
    // The settings object ends with this block, before the mode is set, so no later write of its
    // own can follow the chmod.
    QSettings s(ini, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Info"));
    if (All) {
      s.setValue(QStringLiteral("Name"), Suite.Name);
      s.setValue(QStringLiteral("ServerName"), Suite.ServerName);
    }
    s.setValue(QStringLiteral("ConnectionString"), Suite.ConnectionString);
    s.setValue(QStringLiteral("DatabaseKind"), Suite.DatabaseKind);
    s.setValue(QStringLiteral("Shared"), Suite.Shared ? 1 : 0);
    s.endGroup();
    // Writes now, so that status() can report a failure; left to the destructor, a failed write
    // would go unnoticed.
    s.sync();
    if (s.status() != QSettings::NoError) throw EVelError(QStringLiteral("无法写入文件 %1。").arg(ini));
  }
  ::chmod(QFile::encodeName(ini).constData(), 0600);
}

QString TVelAccountSuiteManager::ProductCode() const {
  // Before a log-on nobody has told the client the suite's product code:
  // the installation's names the template then.
  const QString code = FParams.GetValue(QStringLiteral("产品信息.产品代码")).toString().trimmed();
  // The code was trimmed, so one made of blanks counts as missing too.
  return code.isEmpty() ? VelSuiteLocator::InstalledProductCode() : code;
}

// With product code "P" and name "Test" the database becomes Account/Test/P_Test.mdb. Name,
// duplicate and template are checked before anything is created. The suite enters the list only
// after its identity is set and config.ini is written.
TVelAccountSuite* TVelAccountSuiteManager::New(const QString& Name, const QString& DataFile) {
  CheckName(QStringLiteral("帐套名称"), Name);
  CheckDuplicate(Name, QString(), QString());
  const QString runPath = WithSlash(FParams.GetValue(QStringLiteral("运行信息.运行目录")).toString());
  const QString productCode = ProductCode();
  const QString templ = runPath + productCode + QStringLiteral(".mdb");
  if (DataFile.isEmpty() && !QFileInfo::exists(templ))
    throw EVelError(QStringLiteral("帐套模板文件 ") + templ + QStringLiteral(" 丢失，无法进行帐套的新增"));
  const QString folderName = FolderName(Name, QString());
  const QString folder = MakeSuiteFolder(Name, QString());
  const QString target = folder + QLatin1Char('/') + productCode + QLatin1Char('_') + Name + QStringLiteral(".mdb");
  // Keeps data from being overwritten: Remove leaves the database in its folder, so a new suite of
  // the same name and product code stops here.
  if (QFileInfo::exists(target))
    throw EVelError(QStringLiteral("帐套文件 ") + target + QStringLiteral(" 已经存在，新增帐套失败。"));
  if (DataFile.isEmpty()) {
    if (!QFile::copy(templ, target)) return nullptr;
  } else {
    if (!QFileInfo(DataFile).isFile()) throw EVelError(QStringLiteral("找不到文件\"%1\"").arg(DataFile));
    // Moved when it can be (same file system), else copied and then removed.
    if (!QFile::rename(DataFile, target)) {
      if (!QFile::copy(DataFile, target)) return nullptr;
      QFile::remove(DataFile);
    }
  }
  ::chmod(QFile::encodeName(target).constData(), 0600);

  auto suite = std::make_unique<TVelAccountSuite>();
  suite->Name = Name;
  // Stored with placeholders, so the suite still opens after the program folder has moved; the
  // real path is worked out on each use.
  suite->ConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=[serverpath]Account/") + folderName +
                            QStringLiteral("/[productcode]_") + Name + QStringLiteral(".mdb;Persist Security Info=False");
  suite->DatabaseKind = QStringLiteral("Access");
  suite->Path = folder;

  // The copy gets an identity of its own.
  GiveNewIdentity(ResolveConnectionString(suite->ConnectionString, runPath, productCode));
  CheckDuplicate(suite->Name, suite->ServerName, suite->Path);
  WriteIni(*suite, true);
  FList.push_back(std::move(suite));
  return FList.back().get();
}

// The suite's folder is derived from name and location; a Path set by the caller serves only the
// duplicate message and is then replaced. If a step throws, the suite is destroyed, as the manager
// already owns it.
TVelAccountSuite* TVelAccountSuiteManager::Add(std::unique_ptr<TVelAccountSuite> AccountSuite) {
  CheckName(QStringLiteral("帐套名称"), AccountSuite->Name);
  CheckName(QStringLiteral("服务器位置"), AccountSuite->ServerName);
  CheckDuplicate(AccountSuite->Name, AccountSuite->ServerName, AccountSuite->Path);
  AccountSuite->Path = MakeSuiteFolder(AccountSuite->Name, AccountSuite->ServerName);
  WriteIni(*AccountSuite, true);
  // The parameter is empty after the move, hence the pointer is fetched back from the list.
  FList.push_back(std::move(AccountSuite));
  return FList.back().get();
}

// Does nothing when config.ini is gone; writing then would create a file without name and location
// for a suite that was removed.
void TVelAccountSuiteManager::Update(const TVelAccountSuite& AccountSuite) const {
  if (!QFileInfo::exists(AccountSuite.Path + QLatin1Char('/') + kIni)) return;
  WriteIni(AccountSuite, false);
}

// The file goes first: if it cannot be deleted, the suite stays listed and disk and list still
// agree. A file already missing is no failure. The suites behind this one move down by one index.
bool TVelAccountSuiteManager::Remove(int Index) {
  if (Index < 0 || Index >= Count()) return false;
  const QString ini = FList[size_t(Index)]->Path + QLatin1Char('/') + kIni;
  if (QFileInfo::exists(ini) && !QFile::remove(ini)) return false;
  FList.erase(FList.begin() + Index);
  return true;
}

// Only changes an existing row; a database without that sys_param entry gets none added.
void TVelAccountSuiteManager::GiveNewIdentity(const QString& ConnectionString) {
  auto c = TVelConnection::Open(ConnectionString);
  c->ExecuteNative(QStringLiteral("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"),
                   {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), QStringLiteral("运行信息"),
                    QStringLiteral("帐套标识")});
}

QString TVelAccountSuiteManager::DatabaseFile(const TVelAccountSuite& Suite) const {
  return VelAccBookDatabaseFile(Suite.ConnectionString, Suite.DatabaseKind,
                                FParams.GetValue(QStringLiteral("运行信息.运行目录")).toString(),
                                ProductCode());
}

bool TVelAccountSuiteManager::Clear(int Index) {
  const TVelAccountSuite& suite = Item(Index);
  if (!suite.ServerName.trimmed().isEmpty()) throw EVelError(QStringLiteral("远程帐套不允许清除"));
  // Only a suite file of this program's own Account folder is overwritten:
  // the connection string of a suite could name any file or a database.
  const QString file = DatabaseFile(suite);
  // The canonical paths have links and ".." resolved and are empty for a folder that does not
  // exist, which the test below refuses.
  const QString accountFolder = QFileInfo(FAccountPath).canonicalFilePath();
  const QString folder = QFileInfo(QFileInfo(file).absolutePath()).canonicalFilePath();
  // The slash added on both sides makes the comparison end at a folder name: without it
  // "/p/Account2" would pass as lying in "/p/Account".
  if (suite.DatabaseKind.compare(QStringLiteral("Access"), Qt::CaseInsensitive) != 0 || file.isEmpty() ||
      !QFileInfo(file).isFile() || accountFolder.isEmpty() || folder.isEmpty() ||
      !(folder + QLatin1Char('/')).startsWith(accountFolder + QLatin1Char('/')))
    throw EVelError(QStringLiteral("只能清除帐套目录中的本地文件帐套"));
  const QString runPath = WithSlash(FParams.GetValue(QStringLiteral("运行信息.运行目录")).toString());
  const QString productCode = ProductCode();
  const QString templ = runPath + productCode + QStringLiteral(".mdb");
  if (!QFileInfo::exists(templ)) return false;
  // Held until the suite is cleared: no server may serve it meanwhile.
  const TVelServeLock clearing(suite.Path, TVelServeLock::lmClear);
  if (clearing.Busy()) throw EVelError(QStringLiteral("帐套“%1”正在由服务器使用，不能清除").arg(suite.Name));
  // Placed beside the database, so that the rename below stays within one file system, where it
  // replaces the file in one step.
  const QString temp = file + QStringLiteral(".clear");
  // A leftover of an interrupted run has to go, because QFile::copy does not overwrite.
  QFile::remove(temp);
  if (!QFile::copy(templ, temp)) return false;
  ::chmod(QFile::encodeName(temp).constData(), 0600);
  // The journal files of the old database must not be applied to the new one.
  QFile::remove(file + QStringLiteral("-wal"));
  QFile::remove(file + QStringLiteral("-shm"));
  // One step: the file is either the old database or the whole template.
  if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(file).constData()) != 0) {
    QFile::remove(temp);
    return false;
  }
  // Needed after the swap, since the file now carries the template's identity; the path is already
  // complete, so no placeholders are resolved here.
  GiveNewIdentity(BuildAccessConnectionString(file, false));
  return true;
}
