/*
 * Makes databases for tests on either engine and hands out connections to them. A database is
 * owned by one object and goes with it, is kept in a map for the program, or is made once under a
 * file lock and shared by the programs of a run. The fixture at the end creates its database and
 * connection lazily, so a test that uses neither pays for neither.
 */
#include "VelTestDb.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLockFile>
#include <map>
#include <stdexcept>

TVelTestDb::TVelTestDb(TVelTestEngine engine, const TVelTestDb* copyOf) : FEngine(engine) {
  // A SQLite copy duplicates a file while a PostgreSQL copy names its source database to the
  // server, so a source of the other engine has nothing usable to offer.
  if (copyOf && copyOf->FEngine != engine) throw std::logic_error("a test database copies one of its own engine");
  if (engine == TVelTestEngine::SQLite) {
    FDir = std::make_unique<QTemporaryDir>();
    const QString file = FFile = FDir->filePath(QStringLiteral("suite.mdb"));
    FConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False").arg(file);
    if (copyOf) {
      // The source is closed (every change checkpointed into its file), so
      // the file alone is the whole database.
      if (!QFile::copy(copyOf->Location(), file)) throw std::runtime_error("cannot copy the test suite file");
      // QFile::copy carries the source's permissions over, so a copy of a read-only file would
      // refuse writes without this.
      QFile(file).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
      return;
    }
    TVelOpenOptions create;
    create.CreateFile = true;
    TVelConnection::Open(FConnectionString, create);
  } else {
    FPg = std::make_unique<TVelTestPgDatabase>(copyOf ? copyOf->FPg->Name() : QString());
    FConnectionString = VelBuildSqlServerConnectionString(FPg->Host(), FPg->Port(), FPg->Name(), FPg->User());
  }
}

// FDir stays null here, so no temporary folder takes the file away with the object. With Create a
// leftover file is removed first, because a maker that failed may have left a half-filled one.
TVelTestDb::TVelTestDb(TVelTestEngine engine, TKept, const QString& Location, bool Create) : FEngine(engine) {
  if (engine == TVelTestEngine::SQLite) {
    FFile = Location;
    FConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False").arg(FFile);
    if (!Create) return;
    QFile::remove(FFile);
    TVelOpenOptions create;
    create.CreateFile = true;
    TVelConnection::Open(FConnectionString, create);
  } else {
    FPg = TVelTestPgDatabase::Kept(Location, Create);
    FConnectionString = VelBuildSqlServerConnectionString(FPg->Host(), FPg->Port(), FPg->Name(), FPg->User());
  }
}

TVelTestDb::~TVelTestDb() = default;

TVelOpenOptions TVelTestDb::OpenOptions() const {
  TVelOpenOptions o;
  if (FPg) o.Password = FPg->Password();
  return o;
}

TVelConnectionPtr TVelTestDb::Connect() const { return TVelConnection::Open(FConnectionString, OpenOptions()); }

QString TVelTestDb::Location() const {
  return FPg ? FPg->Name() : FFile;
}

namespace {
// On the heap and never destroyed as a static: see VelTestReleaseSharedDbs.
std::map<QString, std::unique_ptr<TVelTestDb>>& SharedDbs() {
  static auto* dbs = new std::map<QString, std::unique_ptr<TVelTestDb>>;
  return *dbs;
}
}  // namespace

// An unknown key gets a null entry, which the caller tests and fills through the returned
// reference.
std::unique_ptr<TVelTestDb>& VelTestSharedDb(const QString& key) { return SharedDbs()[key]; }

void VelTestReleaseSharedDbs() { SharedDbs().clear(); }

std::unique_ptr<TVelTestDb> VelTestRunSharedDb(const QString& Key, TVelTestEngine Engine,
                                               const std::function<void(TVelTestDb&)>& Make) {
  const QString dir = qEnvironmentVariable("VELMOR_TEST_RUN_DIR");
  QFile idFile(dir + QStringLiteral("/run-id"));
  const QString run = !dir.isEmpty() && idFile.open(QIODevice::ReadOnly) ? QString::fromLatin1(idFile.readAll().trimmed()) : QString();
  // Without a run id there is nobody to share with: the database belongs to the caller and
  // vanishes with the returned pointer.
  if (run.isEmpty()) {
    auto own = std::make_unique<TVelTestDb>(Engine);
    Make(*own);
    if (::testing::Test::HasFatalFailure()) return nullptr;
    VelCloseThreadConnections();
    return own;
  }
  // Hashing turns any key into 16 hex digits that fit both a file name and a database name. The
  // engine is part of the hash, so one key gives two separate databases.
  const QString name = QString::fromLatin1(
      QCryptographicHash::hash(QStringLiteral("%1/%2").arg(Key).arg(int(Engine)).toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
  const QString base = QDir(dir).filePath(name);
  // One program makes it while the others wait; a lock left by a program
  // that died is taken over (no age limit: making a suite takes a while).
  QLockFile lock(base + QStringLiteral(".lock"));
  lock.setStaleLockTime(0);
  // The lock is held until the function returns, so a waiting program gets in only after the maker
  // has written its mark or failed.
  if (!lock.lock()) throw std::runtime_error("cannot lock the shared test database " + base.toStdString());
  const QString location = Engine == TVelTestEngine::SQLite ? base + QStringLiteral(".mdb") : QStringLiteral("tpl_%1_%2").arg(run, name);
  const QString done = base + QStringLiteral(".done");
  // The mark, not the database, tells that making finished. When Make fails no mark is written,
  // and the next program to get the lock starts over with Create.
  if (QFile::exists(done)) return std::make_unique<TVelTestDb>(Engine, TVelTestDb::TKept{}, location, false);
  auto made = std::make_unique<TVelTestDb>(Engine, TVelTestDb::TKept{}, location, true);
  Make(*made);
  if (::testing::Test::HasFatalFailure()) return nullptr;
  // Connections must be closed before the mark is written, since copying a SQLite suite takes its
  // file alone and relies on every change being in it.
  VelCloseThreadConnections();
  QFile mark(done);
  if (!mark.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + done.toStdString());
  return made;
}

void TVelDbTest::SetUp() {
  if (GetParam() == TVelTestEngine::PostgreSQL && !VelTestPgAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
}

TVelTestDb& TVelDbTest::Db() {
  if (!FDb) FDb = std::make_unique<TVelTestDb>(GetParam());
  return *FDb;
}

void TVelDbTest::UseCopyOf(const TVelTestDb& Source) {
  // The connection goes before the database it is open on; TearDown keeps the same order.
  FConn.reset();
  FDb.reset();
  FDb = std::make_unique<TVelTestDb>(GetParam(), &Source);
}

void TVelDbTest::TearDown() {
  FConn.reset();
  FDb.reset();
}

TVelConnection& TVelDbTest::Conn() {
  if (!FConn) FConn = Db().Connect();
  return *FConn;
}

std::string VelTestEngineName(const ::testing::TestParamInfo<TVelTestEngine>& info) {
  return info.param == TVelTestEngine::SQLite ? "SQLite" : "PostgreSQL";
}
