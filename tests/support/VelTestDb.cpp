#include "VelTestDb.h"

#include <QDir>

TVelTestDb::TVelTestDb(TVelTestEngine engine) : FEngine(engine) {
  if (engine == TVelTestEngine::SQLite) {
    FDir = std::make_unique<QTemporaryDir>();
    FConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Persist Security Info=False")
                            .arg(FDir->filePath(QStringLiteral("suite.mdb")));
    TVelOpenOptions create;
    create.CreateFile = true;
    TVelConnection::Open(FConnectionString, create);
  } else {
    FPg = std::make_unique<TVelTestPgDatabase>();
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

void TVelDbTest::SetUp() {
  if (GetParam() == TVelTestEngine::PostgreSQL && !VelTestPgAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
  FDb = std::make_unique<TVelTestDb>(GetParam());
}

void TVelDbTest::TearDown() {
  FConn.reset();
  FDb.reset();
}

TVelConnection& TVelDbTest::Conn() {
  if (!FConn) FConn = FDb->Connect();
  return *FConn;
}

std::string VelTestEngineName(const ::testing::TestParamInfo<TVelTestEngine>& info) {
  return info.param == TVelTestEngine::SQLite ? "SQLite" : "PostgreSQL";
}
