// velmor-suitegen and what it builds on: a business server acting as the
// system's own user, and suite files completed before they are put in place.
#include "DorvaneFixture.h"
#include "VelTestFolders.h"

#include "definitions/VelScript.h"
#include "dorvane/schema/VelSuiteBuilder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace SuiteGenTestImpl {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

QString SourceDir() { return VelTestSourceDir(); }

// The session values an upload of a small function sends.
QVariant UploadSession(const QString& function) {
  return Params({{SU("sFunction"), function}, {SU("sCaption"), SU("测试")}, {SU("iLevel"), SU("1")},
                 {SU("oContent"), VelEncodeStoredScript(SU("<Function/>\r\n"))}});
}

// Runs velmor-suitegen; its exit code (-1 when it did not run).
int RunSuiteGen(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                QString* errors = nullptr) {
  QProcess p;
  p.setProcessEnvironment(env);
  p.start(QStringLiteral(VELMOR_SUITEGEN), args);
  if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) return -1;
  if (errors) *errors = QString::fromUtf8(p.readAllStandardError());
  return p.exitCode();
}

// A script folder: the shipped function scripts plus the given files.
QString ScriptFolder(const QTemporaryDir& dir, const std::map<QString, QByteArray>& extra = {}) {
  const QString folder = dir.path() + QStringLiteral("/Script");
  QDir().mkpath(folder);
  const QDir shipped(SourceDir() + QStringLiteral("/data/Script"));
  for (const QString& f : shipped.entryList(QDir::Files)) QFile::copy(shipped.filePath(f), folder + QLatin1Char('/') + f);
  for (const auto& [name, bytes] : extra) {
    QFile f(folder + QLatin1Char('/') + name);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
  }
  return folder;
}

QByteArray FileBytes(const QString& name) {
  QFile f(name);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The stored script of a function and the number of its catalogue rows in
// a suite.
struct TStoredFunction {
  QByteArray Content;
  int Rows = 0;
};
TStoredFunction Stored(TVelConnection& c, const QString& function) {
  TStoredFunction out;
  TVelRecordsetPtr rs = c.QueryNative(SU("SELECT oContent FROM sys_function WHERE sFunction = ?"), {function});
  out.Rows = rs->RecordCount();
  rs->First();
  if (!rs->Eof() && !rs->IsNull(0)) out.Content = rs->Value(0).toByteArray();
  return out;
}

TStoredFunction StoredInFile(const QString& file, const QString& function) {
  TVelConnectionPtr c = TVelConnection::Open(SU("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(file));
  return Stored(*c, function);
}

QByteArray ShippedContent() {
  return VelEncodeStoredScript(QString::fromUtf8(FileBytes(SourceDir() + SU("/data/Script/功能设计-业务期间.txt"))));
}

}  // namespace SuiteGenTestImpl

using namespace SuiteGenTestImpl;

// A business server acting as a given user: no log-on needed, the
// method's level still checked, the user's name in the log.
class ActingServerTest : public DorvaneTest {};

TEST_P(ActingServerTest, CallsRunAsTheUserWithItsLevel) {
  const std::shared_ptr<TVelDorvane> server = ServerFor(Suite());
  const QVariant global = Params({{SU("帐套信息.帐套名称"), VelDemoSuiteName()}});
  TVelSessionUser user;
  user.UserCode = SU("tool");
  user.UserName = SU("系统");
  user.Level = ulCommon;
  server->ActAs(user);
  TVelCallResult r = server->Invoke(SU("sys_system"), SU("UploadFunction"), global, {}, UploadSession(SU("工具-测试")));
  EXPECT_EQ(r.result, 0);  // below the design level
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_function WHERE sFunction = ?"), {SU("工具-测试")}), 0);

  user.Level = ulDeveloper;
  server->ActAs(user);
  r = server->Invoke(SU("sys_system"), SU("UploadFunction"), global, {}, UploadSession(SU("工具-测试")));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_function WHERE sFunction = ?"), {SU("工具-测试")}), 1);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_log WHERE sUserName = ? AND sAction = ? AND sFunction = ?"),
                  {SU("系统"), SU("上传功能"), SU("工具-测试")}),
            1);

  // A server that acts as nobody still wants a session.
  r = Server().Invoke(SU("sys_system"), SU("UploadFunction"), global, {}, UploadSession(SU("工具-其他")));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_function WHERE sFunction = ?"), {SU("工具-其他")}), 0);
  VelCloseThreadConnections();
}

VEL_INSTANTIATE_DB_TEST(ActingServerTest);

// The tool's form for a suite on a database of its own (a server suite on
// PostgreSQL, or a suite file): the scripts are filed as the build files
// them.
class SuiteGenCreateTest : public TVelDbTest {};

TEST_P(SuiteGenCreateTest, CreatesASuiteWithTheScripts) {
  QTemporaryDir dir;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  if (IsPg()) env.insert(QStringLiteral("PGPASSWORD"), Db().OpenOptions().Password);
  QString errors;
  const QStringList seeds = VelDemoSuiteSeeds();
  ASSERT_EQ(RunSuiteGen({SU("--create"), Db().ConnectionString(), seeds[0], SU("--scripts"), ScriptFolder(dir)}, env, &errors), 0)
      << errors.toStdString();
  const TStoredFunction f = Stored(Conn(), SU("业务期间"));
  EXPECT_EQ(f.Rows, 1);
  EXPECT_EQ(f.Content, ShippedContent());
}

VEL_INSTANTIATE_DB_TEST(SuiteGenCreateTest);

// The build's form: the template and demo suites of a stage folder. A run
// again makes the same suites; a script it cannot file fails the run and
// leaves the suites of the last good run in place.
TEST(SuiteGenStageTest, RerunsAreIdempotentAndAFailedRunKeepsTheSuites) {
  QTemporaryDir dir;
  const QString stage = dir.path() + QStringLiteral("/stage");
  const QString seeds = SourceDir() + QStringLiteral("/data/suite");
  const QString templ = stage + QStringLiteral("/Velmor.mdb");
  const QString demo = stage + SU("/Account/试用帐套/Velmor_试用帐套.mdb");
  const QStringList args{stage, seeds, SU("Velmor"), SU("试用帐套"), ScriptFolder(dir)};
  QString errors;
  for (int run = 0; run < 2; ++run) {
    ASSERT_EQ(RunSuiteGen(args, QProcessEnvironment::systemEnvironment(), &errors), 0) << errors.toStdString();
    for (const QString& suite : {templ, demo}) {
      const TStoredFunction f = StoredInFile(suite, SU("业务期间"));
      EXPECT_EQ(f.Rows, 1) << suite.toStdString();
      EXPECT_EQ(f.Content, ShippedContent()) << suite.toStdString();
    }
  }
  EXPECT_FALSE(QFile::exists(templ + QStringLiteral(".new")));
  const QByteArray good = FileBytes(demo);

  const struct {
    const char* file;
    const char* text;
    const char* error;
  } bad[] = {
      {"功能设计-坏.txt", "<Function><Attribute>", "功能设计-坏.txt"},
      {"功能设计-空.txt", "<Function Version=\"4.31.02\"/>", "未在脚本中发现关于功能的定义信息"},
      {"数据设计-x.txt", "<Data/>", "只能装入功能设计脚本"},
  };
  for (const auto& b : bad) {
    SCOPED_TRACE(b.file);
    QTemporaryDir other;
    const QStringList badArgs{stage, seeds, SU("Velmor"), SU("试用帐套"), ScriptFolder(other, {{SU(b.file), QByteArray(b.text)}})};
    EXPECT_EQ(RunSuiteGen(badArgs, QProcessEnvironment::systemEnvironment(), &errors), 1);
    EXPECT_TRUE(errors.contains(SU(b.error))) << errors.toStdString();
    EXPECT_EQ(FileBytes(demo), good);
    EXPECT_FALSE(QFile::exists(templ + QStringLiteral(".new")));
    EXPECT_FALSE(QFile::exists(demo + QStringLiteral(".new")));
  }
}
