#include "dorvane/VelSuiteLocator.h"

#include "base/VelError.h"
#include "core/VelParameters.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace VelSuiteLocatorImpl {

QString WithSlash(QString folder) {
  folder = QDir::fromNativeSeparators(folder);
  if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/'))) folder += QLatin1Char('/');
  return folder;
}

QString Text(const TVelParameters& p, const char* name) { return p.GetValue(QString::fromUtf8(name)).toString(); }

QString UnknownSuite(const QString& name) {
  return name.isEmpty() ? QStringLiteral("没有指定登录帐套。") : QStringLiteral("帐套“%1”不存在。").arg(name);
}

}  // namespace VelSuiteLocatorImpl

namespace VelSuiteLocator {

QString InstalledProductCode() { return QStringLiteral("Velmor"); }


bool ReadSuiteFolder(const QString& folder, TVelSuiteInfo& suite) {
  const QString ini = QDir(folder).filePath(QStringLiteral("config.ini"));
  if (!QFileInfo::exists(ini)) return false;
  QSettings s(ini, QSettings::IniFormat);
  s.beginGroup(QStringLiteral("Info"));
  suite.Name = s.value(QStringLiteral("Name")).toString();
  suite.ServerName = s.value(QStringLiteral("ServerName")).toString();
  suite.ConnectionString = s.value(QStringLiteral("ConnectionString")).toString();
  suite.DatabaseKind = s.value(QStringLiteral("DatabaseKind"), QStringLiteral("Access")).toString();
  const QString shared = s.value(QStringLiteral("Shared")).toString();
  suite.Shared = shared == QLatin1String("1") || shared.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
  suite.Folder = QDir::cleanPath(folder);
  return true;
}

QString ExpandConnectionString(const QString& connectionString, const QString& serverFolder, const QString& productCode) {
  if (productCode.contains(QLatin1Char('/')) || productCode.contains(QLatin1Char('\\')) ||
      productCode.contains(QLatin1String("..")) || productCode.contains(QLatin1Char(';')))
    throw EVelError(QStringLiteral("产品代码“%1”无效。").arg(productCode));
  QString s = connectionString;
  s.replace(QLatin1String("[serverpath]"), VelSuiteLocatorImpl::WithSlash(serverFolder), Qt::CaseInsensitive);
  s.replace(QLatin1String("[productcode]"), productCode, Qt::CaseInsensitive);
  // SQLite files carry no database password; a PostgreSQL password comes
  // from libpq's own sources, never from a stored string.
  s.replace(QLatin1String("[password]"), QString(), Qt::CaseInsensitive);
  if (s.contains(QLatin1String("Jet.OLEDB"), Qt::CaseInsensitive) || s.contains(QLatin1String("ACE.OLEDB"), Qt::CaseInsensitive))
    s.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return s;
}

QString StripCredentials(const QString& connectionString) {
  QStringList kept;
  for (const QString& item : connectionString.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
    const QString key = item.section(QLatin1Char('='), 0, 0).trimmed().toLower();
    if (key == QLatin1String("password") || key == QLatin1String("pwd") || key.endsWith(QLatin1String("database password")))
      continue;
    kept << item;
  }
  return kept.join(QLatin1Char(';'));
}

}  // namespace VelSuiteLocator

// ---------------------------------------------------------------------------

TVelLocalSuiteLocator::TVelLocalSuiteLocator(QString programFolder, QString productCode)
    : FFolder(VelSuiteLocatorImpl::WithSlash(std::move(programFolder))), FProductCode(std::move(productCode)) {}

QVector<TVelSuiteInfo> TVelLocalSuiteLocator::List() const {
  QVector<TVelSuiteInfo> list;
  QDir account(FFolder + QStringLiteral("Account"));
  const QStringList dirs = account.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  for (const QString& d : dirs) {
    TVelSuiteInfo s;
    if (VelSuiteLocator::ReadSuiteFolder(account.filePath(d), s) && s.ServerName.trimmed().isEmpty()) list << s;
  }
  return list;
}

TVelSuiteInfo TVelLocalSuiteLocator::Resolve(const TVelParameters& global) const {
  const QString name = VelSuiteLocatorImpl::Text(global, "帐套信息.帐套名称");
  if (!name.isEmpty()) {
    for (const TVelSuiteInfo& s : List())
      if (s.Name.compare(name, Qt::CaseInsensitive) == 0) return s;
  }
  throw EVelError(VelSuiteLocatorImpl::UnknownSuite(name));
}

TVelFixedSuiteLocator::TVelFixedSuiteLocator(TVelSuiteInfo suite, QString programFolder, QString productCode)
    : FSuite(std::move(suite)), FFolder(VelSuiteLocatorImpl::WithSlash(std::move(programFolder))),
      FProductCode(std::move(productCode)) {}

TVelSuiteInfo TVelFixedSuiteLocator::Resolve(const TVelParameters& global) const {
  const QString name = VelSuiteLocatorImpl::Text(global, "帐套信息.帐套名称");
  if (!name.isEmpty() && name.compare(FSuite.Name, Qt::CaseInsensitive) != 0)
    throw EVelError(QStringLiteral("服务器没有提供帐套“%1”。").arg(name));
  return FSuite;
}
