#include "VelTestDb.h"

#include <QDir>
#include <QFile>
#include <map>
#include <stdexcept>

TVelTestDb::TVelTestDb(TVelTestEngine engine, const TVelTestDb* copyOf) : FEngine(engine) {
  if (copyOf && copyOf->FEngine != engine) throw std::logic_error("a test database copies one of its own engine");
  if (engine == TVelTestEngine::SQLite) {
    FDir = std::make_unique<QTemporaryDir>();
    const QString file = FDir->filePath(QStringLiteral("suite.mdb"));
    FConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False").arg(file);
    if (copyOf) {
      // The source is closed (every change checkpointed into its file), so
      // the file alone is the whole database.
      if (!QFile::copy(copyOf->Location(), file)) throw std::runtime_error("cannot copy the test suite file");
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

TVelTestDb::~TVelTestDb() = default;

TVelOpenOptions TVelTestDb::OpenOptions() const {
  TVelOpenOptions o;
  if (FPg) o.Password = FPg->Password();
  return o;
}

TVelConnectionPtr TVelTestDb::Connect() const { return TVelConnection::Open(FConnectionString, OpenOptions()); }

QString TVelTestDb::Location() const {
  return FPg ? FPg->Name() : FDir->filePath(QStringLiteral("suite.mdb"));
}

namespace {
// On the heap and never destroyed as a static: see VelTestReleaseSharedDbs.
std::map<QString, std::unique_ptr<TVelTestDb>>& SharedDbs() {
  static auto* dbs = new std::map<QString, std::unique_ptr<TVelTestDb>>;
  return *dbs;
}
}  // namespace

std::unique_ptr<TVelTestDb>& VelTestSharedDb(const QString& key) { return SharedDbs()[key]; }

void VelTestReleaseSharedDbs() { SharedDbs().clear(); }

void TVelDbTest::SetUp() {
  if (GetParam() == TVelTestEngine::PostgreSQL && !VelTestPgAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
}

TVelTestDb& TVelDbTest::Db() {
  if (!FDb) FDb = std::make_unique<TVelTestDb>(GetParam());
  return *FDb;
}

void TVelDbTest::UseCopyOf(const TVelTestDb& Source) {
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
