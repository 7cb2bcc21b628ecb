// A whole install build on temporary folders, logged on to the demo suite
// of each engine: a client folder with its template, a package project
// with a design folder, initial data, icons, a demonstration source and a
// setup program. The package is checked, unpacked in a temporary home and
// its contents read back; then the refusals, the cancel and the build from
// the logged-on suite's own file.
#include "VelTestDemoSuite.h"
#include "base/VelError.h"
#include "base/VelProcess.h"
#include "core/Acc_Books.h"
#include "core/VelDatabase.h"
#include "core/VelParameters.h"
#include "devtools/VelInstallBuilder.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"
#include "suites/VelAccountSuiteManager.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

QStringList VelDemoSuiteSeeds();

namespace {

QString IR(const char* utf8) { return QString::fromUtf8(utf8); }

void WriteFile(const QString& path, const QByteArray& content) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(content);
}

QString ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A suite file (SQLite under the ".mdb" name) made by statements.
void WriteDatabase(const QString& path, const QStringList& statements) {
  TVelOpenOptions create;
  create.CreateFile = true;
  auto c = TVelConnection::Open(BuildAccessConnectionString(path, false), create);
  for (const QString& s : statements) c->ExecuteNative(s);
}

// A data design of a table with code, name and quantity; the name's
// length as given.
QByteArray DataDesign(const char* name, const char* table = nullptr, int nameLength = 60) {
  return IR("<?xml version=\"1.0\" encoding=\"UTF-8\"?><DataDesign sSystem=\"销售扩展\" sDataName=\"%1\" sKind=\"实体\" "
            "sCaption=\"%1\" sTableName=\"%2\">"
            "<Element sTableName=\"%2\" sFieldName=\"sCode\" sFullName=\"%1_sCode\" sCaption=\"编号\" sDataType=\"字符串\" "
            "iMaxLength=\"20\" sIsAK=\"是\" sSection=\"基本\" orderno=\"10\"/>"
            "<Element sTableName=\"%2\" sFieldName=\"sName\" sFullName=\"%1_sName\" sCaption=\"名称\" sDataType=\"字符串\" "
            "iMaxLength=\"%3\" sSection=\"基本\" orderno=\"20\"/>"
            "<Element sTableName=\"%2\" sFieldName=\"iQty\" sFullName=\"%1_iQty\" sCaption=\"数量\" sDataType=\"整数\" "
            "sSection=\"基本\" orderno=\"30\"/></DataDesign>")
      .arg(IR(name), IR(table ? table : name))
      .arg(nameLength)
      .toUtf8();
}

class InstallRunTest : public TVelDemoSuiteTest {
protected:
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    App = Root.path() + IR("/app/");
    Src = Root.path() + IR("/project/");
    Dest = Root.path() + IR("/dest/");
    QDir().mkpath(Dest);
    // The client folder: its template, files to package and files to leave.
    QDir().mkpath(App);
    VelSuiteBuilder::CreateSqliteFile(App + IR("VM.mdb"), VelDemoSuiteSeeds(), true);
    WriteFile(App + IR("Help/a.txt"), "client");
    WriteFile(App + IR("Help/b.txt"), "client b");
    WriteFile(App + IR("Log/x.log"), "log");
    auto config = VelOpenConfigDatabase(App);
    config->ExecuteNative(IR("INSERT INTO acc_param (sType, sSystem, sName, sValue) VALUES ('参数', '产品信息', '产品名称', '旧名称')"));
    // This machine's secrets and suites, which no package carries.
    config->ExecuteNative(IR("INSERT INTO acc_param (sType, sSystem, sName, sValue, sEncrypt) VALUES ('参数', '帐套信息', '管理密码', 'h', '是')"));
    config->ExecuteNative(IR("INSERT INTO 帐套管理 (帐套名称, 帐套位置, 帐套类型, 帐套连接, 是否共享) VALUES ('本机', '', 'Access', 'x', '否')"));
    // The project.
    WriteFile(Src + IR("Config.txt"), IR(R"(<config><parameters>
  <p name="产品信息.产品代码" value="VM"/><p name="产品信息.产品名称" value="演示产品"/>
  <p name="产品信息.安装文件" value="Setup_[VERSION]"/><p name="产品信息.产品版本" value=" 5.0 "/>
  <p name="用户单位.中文名称" value="O'Brien 公司"/></parameters><functions/>
  <systems><system><name>销售扩展</name><target>销售扩展</target><subdir>Design</subdir><kind>功能</kind></system></systems>
  <initdatas><t name="sal_a">SELECT sCode, sName, iQty FROM sal_a</t><t name="sal_b">SELECT * FROM sal_b</t>
    <t name="sal_c">SELECT * FROM sal_c</t></initdatas>
  <demos><db dbname="demo"><t system="销售扩展" name="sal_a">SELECT sCode, sName FROM sal_a</t>
    <t system="其他系统" name="sal_c">SELECT sCode FROM sal_c</t></db></demos></config>)")
                                             .toUtf8());
    WriteFile(Src + IR("Release/setup.sh"), "#!/bin/sh\nset -e\nmkdir -p \"$1\"\ncp -R Runtime/. \"$1\"/\n");
    WriteFile(Src + IR("Release/Runtime/Help/a.txt"), "project");
    WriteFile(Src + IR("Release/Runtime/Account/stale.txt"), "stale");
    for (const char* t : {"sal_a", "sal_b", "sal_c"})
      WriteFile(Src + IR("Design/数据设计/数据设计-%1.txt").arg(IR(t)), DataDesign(t));
    WriteFile(Src + IR("Design/数据设计/!数据设计-sal_skip.txt"), DataDesign("sal_skip"));
    WriteFile(Src + IR("Design/操作图标/new.png"), "png");
    WriteFile(Src + IR("Design/显示图标/func.svg"), "<svg/>");
    WriteFile(Src + IR("Design/显示图标/notes.txt"), "not an icon");
    // Initial data lacking the second of three tables.
    WriteDatabase(Src + IR("Design/初始数据/init.mdb"),
                  {IR("CREATE TABLE sal_a (sCode TEXT, sName TEXT, iQty INTEGER)"),
                   IR("INSERT INTO sal_a VALUES ('A1', NULL, NULL), ('A2', '二', 2)"), IR("CREATE TABLE sal_c (sCode TEXT)"),
                   IR("INSERT INTO sal_c VALUES ('C1')")});
    WriteDatabase(Src + IR("Demo/demo.mdb"), {IR("CREATE TABLE sal_a (sCode TEXT, sName TEXT)"),
                                             IR("INSERT INTO sal_a VALUES ('D1', '演示')"), IR("CREATE TABLE sal_c (sCode TEXT)"),
                                             IR("INSERT INTO sal_c VALUES ('DC')")});
  }

  // The designer's global parameters on this client folder.
  QVariant Global(const QString& location = QString()) {
    TVelParameters run;
    run.SetValue(IR("运行信息.运行目录"), App);
    TVelParameters g;
    g.SetStr(LogOn(IR("Admin"), IR("admin1"), run.Str()));
    EXPECT_EQ(g.GetValue(IR("用户信息.用户级别")).toInt(), 6);
    g.SetValue(IR("产品信息.产品代码"), IR("VM"));
    g.SetValue(IR("帐套信息.帐套位置"), location);
    return g.Str();
  }

  void Prepare(TVelInstallBuilder& b, const QVariant& global) {
    b.SetGlobalParamstr(global);
    b.OnLog = [this](QObject*, const QString& text, TVelLogLevel level) { Log << (level == llError ? IR("E:") : QString()) + text; };
    b.OnBeforeStep = [this](const QString& step) { Steps << step; };
  }

  QStringList Errors() const { return Log.filter(QRegularExpression(QStringLiteral("^E:"))); }

  static QVariant Value(const QString& file, const QString& sql, const QVariantList& params = {}) {
    auto c = TVelConnection::Open(BuildAccessConnectionString(file, false));
    return c->QueryValue(sql, params);
  }

  QTemporaryDir Root;
  QString App, Src, Dest;
  QStringList Log, Steps;
};

TEST_P(InstallRunTest, APackageIsBuiltCheckedAndInstalls) {
  TVelInstallBuilder b(Src, Dest);
  Prepare(b, Global());
  b.LoadDesignFile = true;
  b.CreateDemo = true;
  // One table whose two designs disagree on a column's length.
  WriteFile(Src + IR("Design/数据设计/数据设计-sal_d1.txt"), DataDesign("sal_d1", "sal_d", 60));
  WriteFile(Src + IR("Design/数据设计/数据设计-sal_d2.txt"), DataDesign("sal_d2", "sal_d", 30));
  EXPECT_FALSE(b.CreateInstall()) << Log.join(u'\n').toStdString();
  QStringList steps;
  TVelInstallBuilder::GetSteps(steps);
  EXPECT_EQ(Steps, steps);
  // The refused table is the only failure; the others were created.
  ASSERT_EQ(Errors().size(), 1) << Log.join(u'\n').toStdString();
  EXPECT_TRUE(Errors()[0].startsWith(IR("E:在创建表“sal_d("))) << Errors()[0].toStdString();
  EXPECT_EQ(b.ErrorCount(), 1);
  EXPECT_TRUE(b.Tables().contains(IR("sal_a")));
  EXPECT_FALSE(b.Tables().contains(IR("sal_skip")));

  const QString package = Dest + IR("Setup_5.0.run");
  ASSERT_TRUE(QFileInfo(package).isFile());
  EXPECT_FALSE(QFileInfo::exists(Dest + IR("Setup_5.0")));
  EXPECT_EQ(RunAndWait(IR("sh"), {package, IR("--check"), IR("--quiet")}), 0);

  // Unpacked in a temporary home, the package runs its setup.sh.
  QTemporaryDir home;
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(IR("HOME"), home.path());
  env.insert(IR("TMPDIR"), home.path());
  p.setProcessEnvironment(env);
  const QString target = home.path() + IR("/installed/");
  p.start(IR("sh"), {package, IR("--quiet"), IR("--"), target});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

  const QString product = target + IR("VM.mdb");
  ASSERT_TRUE(QFileInfo(product).isFile());
  EXPECT_EQ(Value(product, IR("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {IR("产品信息"), IR("产品名称")}).toString(),
            IR("演示产品"));
  EXPECT_EQ(Value(product, IR("SELECT sValue FROM sys_param WHERE sSystem = ? AND sName = ?"), {IR("用户单位"), IR("中文名称")}).toString(),
            IR("O'Brien 公司"));
  // Initial data: the first table only; nulls by the column's kind.
  EXPECT_EQ(Value(product, IR("SELECT COUNT(*) FROM sal_a")).toInt(), 2);
  EXPECT_EQ(Value(product, IR("SELECT sName FROM sal_a WHERE sCode = 'A1'")).toString(), QString());
  EXPECT_EQ(Value(product, IR("SELECT iQty FROM sal_a WHERE sCode = 'A1'")).toInt(), 0);
  EXPECT_FALSE(Value(product, IR("SELECT sName FROM sal_a WHERE sCode = 'A1'")).isNull());
  EXPECT_EQ(Value(product, IR("SELECT COUNT(*) FROM sal_c")).toInt(), 0);
  // Files: the project's replace the client's; Log/ and the project's
  // Account/ stay out; icons of all kinds.
  EXPECT_EQ(ReadFile(target + IR("Help/a.txt")), IR("project"));
  EXPECT_EQ(ReadFile(target + IR("Help/b.txt")), IR("client b"));
  EXPECT_FALSE(QFileInfo::exists(target + IR("Log/x.log")));
  EXPECT_FALSE(QFileInfo::exists(target + IR("Account/stale.txt")));
  EXPECT_TRUE(QFileInfo::exists(target + IR("Icon/new.png")));
  EXPECT_TRUE(QFileInfo::exists(target + IR("Image/func.svg")));
  EXPECT_FALSE(QFileInfo::exists(target + IR("Image/notes.txt")));
  auto config = VelOpenConfigDatabase(target);
  EXPECT_EQ(config->QueryValue(IR("SELECT sValue FROM acc_param WHERE sName = ?"), {IR("产品名称")}).toString(), IR("演示产品"));
  EXPECT_EQ(config->QueryValue(IR("SELECT sValue FROM acc_param WHERE sName = ?"), {IR("管理密码")}).toString(), QString());
  EXPECT_EQ(config->QueryValue(IR("SELECT COUNT(*) FROM 帐套管理")).toInt(), 0);
  // The two suites, each with an identity of its own; the demo suite has
  // the demonstration rows of the configuration's systems only.
  const QString trial = target + IR("Account/试用帐套/VM_试用帐套.mdb");
  const QString demo = target + IR("Account/演示帐套/VM_演示帐套.mdb");
  ASSERT_TRUE(QFileInfo(trial).isFile());
  ASSERT_TRUE(QFileInfo(demo).isFile());
  const QString identity = IR("SELECT sValue FROM sys_param WHERE sSystem = '运行信息' AND sName = '帐套标识'");
  EXPECT_NE(Value(trial, identity).toString(), Value(demo, identity).toString());
  EXPECT_FALSE(Value(trial, identity).toString().isEmpty());
  EXPECT_EQ(Value(demo, IR("SELECT sName FROM sal_a WHERE sCode = 'D1'")).toString(), IR("演示"));
  EXPECT_EQ(Value(trial, IR("SELECT COUNT(*) FROM sal_a WHERE sCode = 'D1'")).toInt(), 0);
  EXPECT_EQ(Value(demo, IR("SELECT COUNT(*) FROM sal_c")).toInt(), 0);
}

TEST_P(InstallRunTest, RefusalsCancelAndAMissingArchiver) {
  const QVariant global = Global();
  {
    // A project without Release/ is refused before any step.
    TVelInstallBuilder b(Src, Dest);
    Prepare(b, global);
    QDir(Src + IR("Release")).rename(Src + IR("Release/Runtime"), Src + IR("Runtime.x"));
    try {
      b.CreateInstall();
      ADD_FAILURE() << "no Runtime/ passed";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), IR("缺少Runtime目录。"));
    }
    QDir(Src).rename(Src + IR("Runtime.x"), Src + IR("Release/Runtime"));
    EXPECT_TRUE(Steps.isEmpty());
  }
  // A query that is not one SELECT and an unknown destination table are
  // logged and change nothing; Cancel during the file copy ends the run
  // before the parameters reach the packaged suite list.
  QString config = ReadFile(Src + IR("Config.txt"));
  config.replace(IR("SELECT * FROM sal_b"), IR("DELETE FROM sal_b"));
  config.replace(IR("<t name=\"sal_c\">SELECT * FROM sal_c</t>"), IR("<t name=\"sal_nowhere\">SELECT * FROM sal_c</t>"));
  WriteFile(Src + IR("Config.txt"), config.toUtf8());
  WriteDatabase(Src + IR("Design/初始数据/init.mdb"), {IR("CREATE TABLE sal_b (sCode TEXT)"), IR("CREATE TABLE sal_nowhere (sCode TEXT)")});
  TVelInstallBuilder b(Src, Dest);
  Prepare(b, global);
  b.LoadDesignFile = true;
  b.OnSecondaryProgess = [&](const QString& text, int, int) {
    if (text.startsWith(IR("拷贝文件 "))) b.Cancel = true;
  };
  EXPECT_FALSE(b.CreateInstall());
  EXPECT_EQ(Steps.size(), 7);
  ASSERT_EQ(Errors().size(), 2) << Log.join(u'\n').toStdString();
  EXPECT_TRUE(Errors()[0].contains(IR("sal_b"))) << Errors()[0].toStdString();
  EXPECT_TRUE(Errors()[1].contains(IR("sal_nowhere"))) << Errors()[1].toStdString();
  const QString product = Dest + IR("Setup_5.0/Runtime/VM.mdb");
  EXPECT_EQ(Value(product, IR("SELECT COUNT(*) FROM sal_b")).toInt(), 0);
  EXPECT_EQ(Value(product, IR("SELECT COUNT(*) FROM sal_a")).toInt(), 2);
  auto copied = VelOpenConfigDatabase(Dest + IR("Setup_5.0/Runtime"));
  EXPECT_EQ(copied->QueryValue(IR("SELECT sValue FROM acc_param WHERE sName = ?"), {IR("产品名称")}).toString(), IR("旧名称"));

  // Without the archiver the step fails and the install folder stays.
  QDir(Dest + IR("Setup_5.0")).removeRecursively();
  Log.clear();
  Steps.clear();
  TVelInstallBuilder c(Src, Dest);
  Prepare(c, global);
  c.LoadDesignFile = true;
  c.SetArchiverPath(QString());
  EXPECT_FALSE(c.CreateInstall());
  EXPECT_EQ(Steps.size(), 12);
  EXPECT_TRUE(Log.contains(IR("E:在打包步骤“压缩安装包”中发生错误：未发现makeself安装位置，无法进行压缩处理。")))
      << Log.join(u'\n').toStdString();
  EXPECT_TRUE(QFileInfo(Dest + IR("Setup_5.0/Runtime/VM.mdb")).isFile());
  EXPECT_FALSE(QFileInfo::exists(Dest + IR("Setup_5.0.run")));
}

// Without the design files the product database is the logged-on local
// file suite's own database without the menus of the other systems; a suite
// on a server is refused.
TEST_P(InstallRunTest, WithoutDesignFilesTheLoggedOnSuiteIsCopied) {
  TVelAccountSuiteManager manager(App);
  TVelParameters params;
  params.SetValue(IR("运行信息.运行目录"), App);
  params.SetValue(IR("产品信息.产品代码"), IR("VM"));
  manager.SetGlobalParamstr(params.Str());
  ASSERT_NE(manager.New(IR("样板")), nullptr);
  const QString file = App + IR("Account/样板/VM_样板.mdb");
  ASSERT_TRUE(QFileInfo(file).isFile());
  auto c = TVelConnection::Open(BuildAccessConnectionString(file, false));
  c->ExecuteNative(IR("INSERT INTO sys_param (sSystem, sName, sValue, sType) VALUES ('样板', '标记', '1', '内部')"));
  ASSERT_GT(c->QueryValue(IR("SELECT COUNT(*) FROM sys_deploy WHERE sSystem NOT IN ('系统管理', '系统维护', '系统设计')")).toInt(), 0);
  c.reset();

  TVelParameters g;
  g.SetStr(Global());
  g.SetValue(IR("帐套信息.帐套名称"), IR("样板"));
  TVelInstallBuilder b(Src, Dest);
  Prepare(b, g.Str());
  b.SetArchiverPath(QString());
  b.CreateInstall();
  const QString product = Dest + IR("Setup_5.0/Runtime/VM.mdb");
  ASSERT_TRUE(QFileInfo(product).isFile()) << Log.join(u'\n').toStdString();
  EXPECT_EQ(Value(product, IR("SELECT COUNT(*) FROM sys_param WHERE sSystem = '样板'")).toInt(), 1);
  EXPECT_EQ(Value(product, IR("SELECT COUNT(*) FROM sys_deploy WHERE sSystem NOT IN ('系统管理', '系统维护', '系统设计')")).toInt(), 0);
  EXPECT_EQ(Value(product, IR("SELECT COUNT(*) FROM sys_menu WHERE sSystem NOT IN ('系统管理', '系统维护', '系统设计')")).toInt(), 0);
  EXPECT_GT(Value(product, IR("SELECT COUNT(*) FROM sys_deploy WHERE sSystem = '系统管理'")).toInt(), 0);

  QDir(Dest + IR("Setup_5.0")).removeRecursively();
  Log.clear();
  TVelInstallBuilder r(Src, Dest);
  Prepare(r, Global(IR("127.0.0.1:9")));
  r.SetArchiverPath(QString());
  EXPECT_FALSE(r.CreateInstall());
  ASSERT_FALSE(Errors().isEmpty());
  EXPECT_TRUE(Errors()[0].startsWith(IR("E:在打包步骤“准备”中发生错误：只能从本地文件帐套创建产品数据库"))) << Errors()[0].toStdString();
  EXPECT_FALSE(QFileInfo::exists(Dest + IR("Setup_5.0/Runtime/VM.mdb")));
}

VEL_INSTANTIATE_DB_TEST(InstallRunTest);

}  // namespace

namespace {

// The copy into a table of the suite's own engine: from a suite file into
// the SQLite file or the PostgreSQL database of the test, nulls filled by
// the destination's column kinds and record ids after the table's last.
TEST_P(InstallRunTest, InitialDataGoesIntoATableOfEitherEngine) {
  const QString file = Root.path() + IR("/source.mdb");
  WriteDatabase(file, {IR("CREATE TABLE s (code TEXT, qty INTEGER, note TEXT, pic BLOB)"),
                       IR("INSERT INTO s VALUES ('K1', NULL, NULL, NULL), ('K2', 7, 'x', X'0102')")});
  Conn().ExecuteNative(IsPg() ? IR("CREATE TABLE ib_t (rid INTEGER NOT NULL PRIMARY KEY, code VARCHAR(20) NOT NULL, qty INTEGER NOT NULL, "
                                   "note VARCHAR(20) NOT NULL, pic BYTEA, extra INTEGER NOT NULL)")
                              : IR("CREATE TABLE ib_t (rid INTEGER NOT NULL PRIMARY KEY, code TEXT(20) NOT NULL, qty INTEGER NOT NULL, "
                                   "note TEXT(20) NOT NULL, pic BLOB, extra INTEGER NOT NULL)"));
  Conn().ExecuteNative(IR("INSERT INTO ib_t VALUES (41, 'K0', 1, '', NULL, 0)"));
  TVelOpenOptions readOnly;
  readOnly.ReadOnly = true;
  auto source = TVelConnection::Open(BuildAccessConnectionString(file, false), readOnly);
  EXPECT_EQ(TVelInstallBuilder::CopyTableData(*source, IR("SELECT code, qty, note, pic FROM s ORDER BY code"), Conn(), IR("ib_t")), 2);
  EXPECT_EQ(Conn().QueryValue(IR("SELECT COUNT(*) FROM ib_t WHERE code = 'K1' AND qty = 0 AND note = '' AND pic IS NULL AND extra = 0")).toInt(), 1);
  EXPECT_EQ(Conn().QueryValue(IR("SELECT rid FROM ib_t WHERE code = 'K1'")).toInt(), 42);
  EXPECT_EQ(Conn().QueryValue(IR("SELECT rid FROM ib_t WHERE code = 'K2'")).toInt(), 43);
  EXPECT_EQ(Conn().QueryValue(IR("SELECT note FROM ib_t WHERE code = 'K2'")).toString(), IR("x"));
  EXPECT_EQ(Conn().QueryValue(IR("SELECT pic FROM ib_t WHERE code = 'K2'")).toByteArray(), QByteArray("\x01\x02", 2));
  // A query with a function of the system's own SQL dialect.
  EXPECT_EQ(TVelInstallBuilder::CopyTableData(*source, IR("SELECT CSTR(qty) AS note, 'K3' AS code FROM s WHERE code = 'K2'"), Conn(),
                                              IR("ib_t")),
            1);
  EXPECT_EQ(Conn().QueryValue(IR("SELECT note FROM ib_t WHERE code = 'K3'")).toString(), IR("7"));
  Conn().ExecuteNative(IR("DELETE FROM ib_t WHERE code = 'K3'"));
  // A failing row writes nothing of the table.
  EXPECT_THROW(TVelInstallBuilder::CopyTableData(*source, IR("SELECT 'K9' AS code, 1 AS rid FROM s"), Conn(), IR("ib_t")), EVelError);
  EXPECT_EQ(Conn().QueryValue(IR("SELECT COUNT(*) FROM ib_t")).toInt(), 3);
}

}  // namespace
