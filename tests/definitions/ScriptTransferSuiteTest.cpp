// Script transfer and the schema cache against the real business server: a
// fresh demo suite on each engine, and a copy of the staged program folder.
#include "VelTestDemoSuite.h"
#include "VelTestFolders.h"
#include "VelTestDialogs.h"
#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace ScriptSuiteTestImpl {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

QString SuiteSourceDir() { return VelTestSourceDir(); }

// The demo function's script as shipped.
QString DemoScriptFile() { return SuiteSourceDir() + SU("/data/Script/功能设计-业务期间.txt"); }

QString SuiteFileText(const QString& name) {
  QFile f(name);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
  return QString::fromUtf8(f.readAll());
}

// Logs a user on through the system proxy; the global parameters of the
// session (suite name, empty location, token), empty on failure.
QVariant SuiteLogOn(const QString& suite, const QString& code, const QString& password) {
  TVelParameters run;
  run.SetValue(SU("运行信息.运行机器"), SU("test-host"));
  const QVariant global = VelTestLogOn(run.Str(), suite, code, password);
  EXPECT_TRUE(global.isValid()) << code.toStdString();
  return global;
}

// Copies a folder tree (the staged program folder's suites).
void SuiteCopyTree(const QString& from, const QString& to) {
  QDir().mkpath(to);
  for (const QFileInfo& fi : QDir(from).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (fi.isDir())
      SuiteCopyTree(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
    else
      QFile::copy(fi.absoluteFilePath(), to + QLatin1Char('/') + fi.fileName());
  }
}

void ExpectDemoSchema(TVelFunctionSchema& schema) {
  EXPECT_EQ(schema.FunctionInfo().FunctionName(), SU("业务期间"));
  EXPECT_EQ(schema.FunctionInfo().Caption(), SU("业务期间"));
  ASSERT_EQ(schema.Datas().Count(), 1);
  TVelDataInfo* data = schema.Datas().Default();
  EXPECT_EQ(data->TableName(), SU("sys_period"));
  // The template's ten default elements, then the design's own six (its
  // rid is one of the defaults).
  EXPECT_EQ(data->ElementCount(), 16);
  ASSERT_TRUE(data->FindElement(SU("sys_period_hCDate")));
  EXPECT_FALSE(data->FindElement(SU("sys_period_hCDate"))->Visible());
  ASSERT_TRUE(data->FindElement(SU("sys_period_sPeriodYear")));
  EXPECT_TRUE(data->FindElement(SU("sys_period_sPeriodYear"))->IsAK());
  EXPECT_EQ(schema.GlobalParam().GetValue(SU("功能信息.功能名称")).toString(), SU("业务期间"));
}

}  // namespace ScriptSuiteTestImpl

using namespace ScriptSuiteTestImpl;

// A demo suite on each engine, served in-process.
class ScriptTransferSuiteTest : public TVelDemoSuiteTest {
protected:
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FreeDependencyChecker();
  }
  void TearDown() override {
    FreeDependencyChecker();
    TVelDemoSuiteTest::TearDown();
  }

  // A column of the function's catalogue row.
  QVariant Stored(const QString& column) {
    TVelRecordsetPtr rs = Conn().QueryNative(SU("SELECT %1 FROM sys_function WHERE sFunction = ?").arg(column), {SU("业务期间")});
    rs->First();
    return rs->Eof() ? QVariant() : rs->Value(0);
  }

  TVelDialogRecorder Dialogs;
};

TEST_P(ScriptTransferSuiteTest, UploadThenDownloadKeepsTheLines) {
  const QString xml = SuiteFileText(DemoScriptFile());
  TVelScriptManager admin;
  admin.SetSkipUnknownActions(true);  // the record actions live above this layer
  admin.SetGlobalParamstr(SuiteLogOn(SU("试用帐套"), SU("Admin"), SU("admin1")));
  admin.UploadFile(DemoScriptFile());

  // The server keeps the stored form and the catalogue fields.
  const QByteArray content = Stored(SU("oContent")).toByteArray();
  EXPECT_EQ(content, VelEncodeStoredScript(xml));
  QByteArray plain = content;
  DecompressStream(plain);
  EXPECT_TRUE(plain.startsWith(ScrambleText(SU("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"), ScrambleKeyScript).toLatin1() + "\r\n"));
  EXPECT_EQ(Stored(SU("sGrant")).toString(), SU("上移\r\n下移\r\n保存\r\n修改\r\n删除\r\n增加\r\n复制\r\n批量修改\r\n数据关联\r\n查询\r\n"));
  EXPECT_EQ(Stored(SU("sScriptVersion")).toString(), SU("4.31.02"));
  EXPECT_EQ(Stored(SU("sDataName")).toString(), SU("sys_period"));
  EXPECT_EQ(Stored(SU("sHint")).toString(), SU("各年度业务期间的起止日期"));
  EXPECT_EQ(Stored(SU("sXml")).toString(), xml);

  // Any user of the function downloads the same lines, each ending CR LF.
  TVelScriptManager user;
  user.SetGlobalParamstr(SuiteLogOn(SU("试用帐套"), SU("demo"), SU("demo01")));
  const QString downloaded = user.Download(SU("业务期间"));
  EXPECT_EQ(downloaded, xml);
  EXPECT_TRUE(downloaded.endsWith(SU("</Function>\r\n")));

  // Uploading the downloaded text stores the same content again.
  admin.Upload(downloaded);
  EXPECT_EQ(Stored(SU("oContent")).toByteArray(), content);

  // The server's refusals come back as they are.
  EXPECT_THROW(user.Upload(downloaded), EVelError);  // below the design level
  try {
    user.Download(SU("无此功能"));
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("功能“无此功能”不存在。"));
  }
  EXPECT_TRUE(Dialogs.Messages().empty());
}

TEST_P(ScriptTransferSuiteTest, TheCacheBuildsTheDemoSchemaOnce) {
  TVelScriptManager admin;
  admin.SetSkipUnknownActions(true);  // the record actions live above this layer
  admin.SetGlobalParamstr(SuiteLogOn(SU("试用帐套"), SU("Admin"), SU("admin1")));
  admin.UploadFile(DemoScriptFile());

  TVelFunctionSchemaProvider provider;
  provider.SetGlobalParamstr(SuiteLogOn(SU("试用帐套"), SU("demo"), SU("demo01")));
  const TVelFunctionSchemaPtr schema = provider.Get(SU("业务期间"));
  ExpectDemoSchema(*schema);

  // With the script gone from the server the cached schema still answers.
  Conn().ExecuteNative(SU("UPDATE sys_function SET oContent = NULL WHERE sFunction = ?"), {SU("业务期间")});
  EXPECT_EQ(provider.Get(SU("业务期间")), schema);
  // Another spelling is another key, built from the server again.
  EXPECT_THROW(provider.Get(SU("业务期间 ")), EVelError);
  EXPECT_EQ(provider.Count(), 1);
}

VEL_INSTANTIATE_DB_TEST(ScriptTransferSuiteTest);

// The suites of the staged program folder, served by the in-process
// business server of the desktop client: the demo suite and a new suite
// made from the template.
class ScriptTransferStagedSuiteTest : public ::testing::Test {
protected:
  void SetUp() override {
    const QString stage = VelTestStageDir();
    ASSERT_TRUE(QFile::exists(stage + SU("/Velmor.mdb"))) << "no staged suites in " << stage.toStdString();
    FRun = FDir.path() + QLatin1Char('/');
    SuiteCopyTree(stage + SU("/Account"), FRun + SU("Account"));
    const QString fresh = FRun + SU("Account/新帐套");
    QDir().mkpath(fresh);
    ASSERT_TRUE(QFile::copy(stage + SU("/Velmor.mdb"), fresh + SU("/Velmor_新帐套.mdb")));
    QFile ini(fresh + SU("/config.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Info]\nName=新帐套\nServerName=\nConnectionString=\"Provider=Microsoft.Jet.OLEDB.4.0;"
                             "Data Source=[serverpath]Account/新帐套/[productcode]_新帐套.mdb\"\nDatabaseKind=Access\n")
                  .toUtf8());
    ini.close();
    FreeDependencyChecker();
    VelDorvane::InstallLocal(FRun);
  }
  void TearDown() override {
    FreeDependencyChecker();
    VelBusinessServer::SetLocalFactory({});
    VelCloseThreadConnections();
  }

  // Every column of a function's catalogue row in a suite of the run folder.
  QVariantMap CatalogueRow(const QString& suiteFile, const QString& function) {
    TVelConnectionPtr c = TVelConnection::Open(SU("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1").arg(FRun + suiteFile));
    TVelRecordsetPtr rs = c->QueryNative(SU("SELECT * FROM sys_function WHERE sFunction = ?"), {function});
    QVariantMap row;
    rs->First();
    if (rs->Eof()) return row;
    const QStringList names = rs->FieldNames();
    for (int i = 0; i < names.size(); ++i) row.insert(names[i], rs->Value(i));
    return row;
  }

  QTemporaryDir FDir;
  QString FRun;
  TVelDialogRecorder FDialogs;
};

// The staged suites hold every function script the program ships, stored
// as an upload stores it: uploading the file again by hand changes nothing
// in the catalogue row.
TEST_F(ScriptTransferStagedSuiteTest, SuitesHoldEveryShippedScriptAsAnUploadStoresIt) {
  const QStringList files = QDir(SuiteSourceDir() + SU("/data/Script")).entryList({SU("功能设计-*")}, QDir::Files);
  ASSERT_FALSE(files.isEmpty());
  const struct {
    const char* suite;
    const char* file;
  } suites[] = {{"试用帐套", "Account/试用帐套/Velmor_试用帐套.mdb"}, {"新帐套", "Account/新帐套/Velmor_新帐套.mdb"}};
  for (const auto& suite : suites) {
    TVelScriptManager admin;
    admin.SetSkipUnknownActions(true);
    admin.SetGlobalParamstr(SuiteLogOn(SU(suite.suite), SU("Admin"), SU("admin1")));
    for (const QString& name : files) {
      SCOPED_TRACE((SU(suite.suite) + QLatin1Char(' ') + name).toStdString());
      const QString file = SuiteSourceDir() + SU("/data/Script/") + name;
      const QString function = name.mid(name.indexOf(QLatin1Char('-')) + 1).section(QLatin1Char('.'), 0, 0);
      const QVariantMap staged = CatalogueRow(SU(suite.file), function);
      ASSERT_FALSE(staged.isEmpty());
      QFile f(file);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(staged.value(SU("oContent")).toByteArray(), VelEncodeStoredScript(VelDecodeXmlBytes(f.readAll())));
      admin.UploadFile(file);
      const QVariantMap uploaded = CatalogueRow(SU(suite.file), function);
      for (auto it = staged.begin(); it != staged.end(); ++it)
        EXPECT_EQ(it.value(), uploaded.value(it.key())) << it.key().toStdString();
    }
  }
  EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Texts().join(SU("\n")).toStdString();
}

// A user of either suite gets the demo function's schema straight away,
// built once.
TEST_F(ScriptTransferStagedSuiteTest, DemoFunctionBuiltOnceWithoutAnUpload) {
  const struct {
    const char* suite;
    const char* code;
    const char* password;
  } users[] = {{"试用帐套", "demo", "demo01"}, {"新帐套", "Admin", "admin1"}};
  for (const auto& u : users) {
    SCOPED_TRACE(u.suite);
    FreeDependencyChecker();
    TVelFunctionSchemaProvider provider;
    provider.SetGlobalParamstr(SuiteLogOn(SU(u.suite), SU(u.code), SU(u.password)));
    const TVelFunctionSchemaPtr schema = provider.Get(SU("业务期间"));
    ExpectDemoSchema(*schema);
    EXPECT_EQ(schema->Filters().Count() >= 1, true);
    EXPECT_EQ(provider.Get(SU("业务期间")), schema);
    EXPECT_EQ(provider.Count(), 1);
  }
  EXPECT_TRUE(FDialogs.Messages().empty()) << FDialogs.Texts().join(SU("\n")).toStdString();
}
