#include "dorvane/VelSuiteLocator.h"

#include "base/VelError.h"
#include "core/VelParameters.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <sys/stat.h>
#include <vector>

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
//
// The local suites are read from the Account folder once and kept with the
// stamps of what they were read from: the folder itself (a suite folder
// added, removed or renamed changes it) and every suite folder's config.ini,
// present or not. A call checks the stamps (one stat each) and reads the
// folder again when any differs. A stamp taken within the last seconds
// before the reading may not show a change made in the same tick of the
// file system's clock; such a list serves no later call.

namespace VelSuiteLocatorImpl {

struct TFileStamp {
  bool Exists = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  off_t Size = 0;
  std::int64_t Modified = 0;  // ns
  std::int64_t Changed = 0;   // ns; the kernel's clock, never set by a program

  bool operator==(const TFileStamp&) const = default;
};

std::int64_t Nanoseconds(const timespec& t) { return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec; }

TFileStamp StampOf(const QByteArray& path) {
  TFileStamp s;
  struct stat st;
  if (::stat(path.constData(), &st) != 0) return s;
  s.Exists = true;
  s.Device = st.st_dev;
  s.Inode = st.st_ino;
  s.Size = st.st_size;
  s.Modified = Nanoseconds(st.st_mtim);
  s.Changed = Nanoseconds(st.st_ctim);
  return s;
}

// How far before a reading a stamp must lie to be trusted: file systems
// keep times in ticks of up to two seconds, and a change in the tick of an
// earlier stamp leaves that stamp as it was.
constexpr std::int64_t kSettleNs = std::int64_t(3) * 1000000000;

}  // namespace VelSuiteLocatorImpl

struct TVelLocalSuiteLocator::TSnapshot {
  QByteArray AccountPath;
  VelSuiteLocatorImpl::TFileStamp Account;
  std::vector<std::pair<QByteArray, VelSuiteLocatorImpl::TFileStamp>> Configs;
  QVector<TVelSuiteInfo> Suites;
  bool Settled = false;  // every stamp lies well before the reading

  bool Current() const {
    if (!Settled || VelSuiteLocatorImpl::StampOf(AccountPath) != Account) return false;
    for (const auto& [path, stamp] : Configs)
      if (VelSuiteLocatorImpl::StampOf(path) != stamp) return false;
    return true;
  }
};

struct TVelLocalSuiteLocator::TCache {
  std::mutex Lock;
  std::shared_ptr<const TSnapshot> Last;
  std::atomic<std::int64_t> SettleNs{VelSuiteLocatorImpl::kSettleNs};
};

TVelLocalSuiteLocator::TVelLocalSuiteLocator(QString programFolder, QString productCode)
    : FFolder(VelSuiteLocatorImpl::WithSlash(std::move(programFolder))), FProductCode(std::move(productCode)),
      FCache(std::make_unique<TCache>()) {}

TVelLocalSuiteLocator::~TVelLocalSuiteLocator() = default;

void TVelLocalSuiteLocator::SetSettleTime(int milliseconds) {
  FCache->SettleNs = std::int64_t(std::max(milliseconds, 0)) * 1000000;
}

std::shared_ptr<const TVelLocalSuiteLocator::TSnapshot> TVelLocalSuiteLocator::Read() const {
  using namespace VelSuiteLocatorImpl;
  auto s = std::make_shared<TSnapshot>();
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  const std::int64_t settledBefore = Nanoseconds(now) - FCache->SettleNs;
  // Each stamp is taken before what it covers is read: a change while
  // reading shows at the next call.
  const QString account = FFolder + QStringLiteral("Account");
  s->AccountPath = QFile::encodeName(account);
  s->Account = StampOf(s->AccountPath);
  bool settled = !s->Account.Exists || (s->Account.Changed < settledBefore && s->Account.Modified < settledBefore);
  const QDir dir(account);
  const QStringList dirs = dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
  s->Configs.reserve(dirs.size());
  for (const QString& d : dirs) {
    const QString folder = dir.filePath(d);
    const QByteArray ini = QFile::encodeName(QDir(folder).filePath(QStringLiteral("config.ini")));
    const TFileStamp stamp = StampOf(ini);
    s->Configs.emplace_back(ini, stamp);
    if (stamp.Exists) settled = settled && stamp.Changed < settledBefore && stamp.Modified < settledBefore;
    TVelSuiteInfo suite;
    if (VelSuiteLocator::ReadSuiteFolder(folder, suite) && suite.ServerName.trimmed().isEmpty()) s->Suites << suite;
  }
  s->Settled = settled;
  return s;
}

QVector<TVelSuiteInfo> TVelLocalSuiteLocator::List() const {
  std::shared_ptr<const TSnapshot> last;
  {
    std::lock_guard guard(FCache->Lock);
    last = FCache->Last;
  }
  if (last && last->Current()) return last->Suites;
  std::shared_ptr<const TSnapshot> fresh = Read();
  {
    // Whichever reading is kept, the next call checks it against the disk.
    std::lock_guard guard(FCache->Lock);
    FCache->Last = fresh;
  }
  return fresh->Suites;
}

TVelSuiteInfo TVelLocalSuiteLocator::Resolve(const TVelParameters& global) const {
  const QString name = VelSuiteLocatorImpl::Text(global, "帐套信息.帐套名称");
  if (!name.isEmpty()) {
    const QVector<TVelSuiteInfo> list = List();  // const: the kept list is not copied
    for (const TVelSuiteInfo& s : list)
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
