// The PostgreSQL password kept in libpq's password file: written private,
// in front of the file's other lines, escaped, and read by libpq.
#include "VelTestDb.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelPgPassFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// PGPASSFILE pointed into a folder of the test for its lifetime.
class TPassFileScope {
public:
  TPassFileScope() : FOld(qgetenv("PGPASSFILE")), FHad(qEnvironmentVariableIsSet("PGPASSFILE")) {
    qputenv("PGPASSFILE", FDir.filePath(QStringLiteral("pass")).toLocal8Bit());
  }
  ~TPassFileScope() {
    if (FHad) qputenv("PGPASSFILE", FOld);
    else qunsetenv("PGPASSFILE");
  }
  QString File() const { return FDir.filePath(QStringLiteral("pass")); }
  QStringList Lines() const {
    QFile f(File());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  }

private:
  QTemporaryDir FDir;
  QByteArray FOld;
  bool FHad;
};

}  // namespace

TEST(PgPassFileTest, ThePasswordGoesFirstPrivateAndEscaped) {
  TPassFileScope scope;
  EXPECT_EQ(VelPgPassFileName(), scope.File());
  {
    QFile f(scope.File());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# kept\n*:*:*:other:o\ndb.example:5433:acc\\:1:vel:old\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
  }
  TVelConnectionInfo info;
  info.Host = QStringLiteral("db.example");
  info.Port = 5433;
  info.Database = QStringLiteral("acc:1");
  info.User = QStringLiteral("vel");
  VelSavePgPassword(info, QStringLiteral("p:w\\d"));
  EXPECT_EQ(scope.Lines(), (QStringList{QStringLiteral("db.example:5433:acc\\:1:vel:p\\:w\\\\d"), QStringLiteral("# kept"),
                                        QStringLiteral("*:*:*:other:o")}));
  EXPECT_EQ(QFile(scope.File()).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther), 0);

  // No host and no port: the local socket and libpq's port.
  info.Host.clear();
  info.Port = 0;
  VelSavePgPassword(info, QStringLiteral("x"));
  EXPECT_EQ(scope.Lines().first(), QStringLiteral("localhost:*:acc\\:1:vel:x"));
  EXPECT_EQ(scope.Lines().size(), 4);
}

class PgPassFileDbTest : public TVelDbTest {};

// libpq opens the database with the saved password and none given.
TEST_P(PgPassFileDbTest, ASavedPasswordOpensTheDatabase) {
  if (!IsPg()) GTEST_SKIP() << "a PostgreSQL password";
  TPassFileScope scope;
  const QByteArray password = qgetenv("PGPASSWORD");
  qunsetenv("PGPASSWORD");
  EXPECT_ANY_THROW(TVelConnection::Open(Db().ConnectionString(), {}));
  VelSavePgPassword(VelParseConnectionString(Db().ConnectionString()), Db().OpenOptions().Password);
  EXPECT_EQ(TVelConnection::Open(Db().ConnectionString(), {})->QueryValue(QStringLiteral("SELECT 1")).toInt(), 1);
  if (!password.isEmpty()) qputenv("PGPASSWORD", password);
}

VEL_INSTANTIATE_DB_TEST(PgPassFileDbTest);
