/*
 * Exercises linking an existing suite database into the program folder, from naming and identity
 * checks to the copy in DataBase and the upgrade from an older database version. The fixture plays
 * the program folder with one temporary directory, holding the template VM.mdb, and keeps the
 * files to link in a second one. A test builds a suite file, writes an upgrade script if the
 * versions differ, queues dialog answers, and only then calls Link, which may ask while it runs.
 * Results are read from the recorded dialogs, the collected upgrade messages and the database that
 * NewDBFile names.
 */
#include "core/Acc_Books.h"
#include "core/VelDatabase.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelMdbStaging.h"
#include "suites/VelAccBookLink.h"
#include "suites/VelAccountSuiteManager.h"
#include "VelTestDialogs.h"
#include "VelTestJetWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace acc_book_link_test {

// The defaults agree with what Params() reports for the running program, so an unchanged
// SuiteFacts describes a suite of the current version. The test cases fill it by position, so the
// order of the fields matters.
struct SuiteFacts {
  QString code = QStringLiteral("VM");
  QString name = QStringLiteral("维摩");
  QString version = QStringLiteral("5.0");
  QString dbVersion = QStringLiteral("5.0.1");
};

// A suite database with the product facts in sys_param.
void MakeSuiteFile(const QString& file, const SuiteFacts& f) {
  TVelOpenOptions o;
  // The file does not exist yet; the tests that reopen a suite later do so without this option.
  o.CreateFile = true;
  auto c = TVelConnection::Open(BuildAccessConnectionString(file, false), o);
  VelSuiteBuilder::CreateSchema(*c);
  const auto put = [&](const QString& system, const QString& name, const QString& value) {
    // A null value leaves the row out, which is how the "not found" cases are built: QString() for
    // the code gives a sys_param without 产品代码. The test is isNull, not isEmpty, so an empty but
    // non-null string would still be written as a row.
    if (!value.isNull())
      VelSuiteBuilder::InsertRow(*c, QStringLiteral("sys_param"),
                                 {{QStringLiteral("sSystem"), system}, {QStringLiteral("sName"), name},
                                  {QStringLiteral("sValue"), value}, {QStringLiteral("sType"), QStringLiteral("内部")}});
  };
  put(QStringLiteral("产品信息"), QStringLiteral("产品代码"), f.code);
  put(QStringLiteral("产品信息"), QStringLiteral("产品名称"), f.name);
  put(QStringLiteral("产品信息"), QStringLiteral("产品版本"), f.version);
  // The database version is stored under 运行信息, unlike the three product facts. Params() passes the
  // program's own version under 产品信息, so the two keys differ on purpose of the data, not by test
  // case.
  put(QStringLiteral("运行信息"), QStringLiteral("数据库版本"), f.dbVersion);
}

// Shared ground of the link tests. GoogleTest builds a new fixture for each test, so folders,
// recorded dialogs and log start empty, but within one test they carry over from one Link call to
// the next.
class AccBookLinkTest : public ::testing::Test {
protected:
  // The template has to be in place before a test body runs, because an upgrade takes its result
  // from it. A fatal failure here keeps the body from running.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    MakeSuiteFile(Run() + QStringLiteral("VM.mdb"), SuiteFacts());
  }
  // Ends in a slash, so callers append relative names such as "DataBase/VM_Sales.mdb" directly.
  QString Run() const { return FDir.path() + QLatin1Char('/'); }
  QVariant Params() const {
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.运行目录"), Run());
    p.SetValue(QStringLiteral("产品信息.产品代码"), QStringLiteral("VM"));
    p.SetValue(QStringLiteral("产品信息.产品名称"), QStringLiteral("维摩"));
    // The version a linked file is compared with. 5.0.1 in the file means a plain link; 4.9 makes
    // Link look for Migrate/4.9-5.0.1.txt.
    p.SetValue(QStringLiteral("产品信息.数据库版本"), QStringLiteral("5.0.1"));
    return p.Str();
  }
  // A file outside the program folder to link.
  QString Outside(const QString& name, const SuiteFacts& f = SuiteFacts()) {
    // FOut is separate from the program folder, so a successful link has to produce a new file
    // under Run().
    const QString file = FOut.path() + QLatin1Char('/') + name;
    MakeSuiteFile(file, f);
    return file;
  }
  // The parameters and the message handler must be set before Link runs. The caller owns the link
  // object, so it can ask for NewDBFile() and AccBookName() afterwards. FLog is appended to and
  // never cleared here, so in a test with several links it holds the messages of the earlier ones
  // too.
  bool Link(const QString& file, TVelAccBookLink& link) {
    link.SetGlobalParamstr(Params());
    link.OnUpgradeMessage = [this](const QString& m) { FLog << m; };
    return link.Link(file);
  }
  // The name must be old version, hyphen, new version, as in "4.9-5.0.1.txt", for the upgrade to
  // find it. The ASSERT only leaves this helper; the calling test goes on. The file is flushed and
  // closed when f goes out of scope, before the caller links.
  void WriteScript(const QString& name, const QString& xml) {
    QDir().mkpath(Run() + QStringLiteral("Migrate"));
    QFile f(Run() + QStringLiteral("Migrate/") + name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(xml.toUtf8());
  }
  QTemporaryDir FDir;
  QTemporaryDir FOut;
  // Stands in for the user: it records the messages shown and hands out the answers queued
  // beforehand.
  TVelDialogRecorder FDialogs;
  QStringList FLog;
};

}  // namespace acc_book_link_test

using acc_book_link_test::AccBookLinkTest;
using acc_book_link_test::SuiteFacts;
using acc_book_link_test::MakeSuiteFile;

// The name is what follows the prefix, found without regard to case and also inside the file name,
// up to the first point. "old-XY_销售.mdb" gives "销售", and "Sales.2012.mdb", which lacks the prefix,
// gives "Sales".
TEST(AccBookLinkNames, SuiteNameOfFile) {
  const struct {
    const char* file;
    const char* prefix;
    const char* name;
  } cases[] = {
      {"/x/XY_Sales.mdb", "XY_", "Sales"},
      {"/x/xy_Sales.mdb", "XY_", "Sales"},
      {"/x/Sales.2012.mdb", "XY_", "Sales"},
      {"/x/old-XY_销售.mdb", "XY_", "销售"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TVelAccBookLink::SuiteNameOfFile(QString::fromUtf8(c.file), QString::fromUtf8(c.prefix)), QString::fromUtf8(c.name))
        << c.file;
}

// For Access the file is the Data Source with the placeholders filled in and outer blanks removed:
// "[serverpath]Account/A/[productcode]_A.mdb" with "/run" and "VM" becomes
// "/run/Account/A/VM_A.mdb", the missing slash being added. For SqlServer it is the Initial
// Catalog, or the Data Source when no catalog is given. The kind is compared without regard to
// case.
TEST(AccBookLinkNames, DatabaseFileOfAConnectionString) {
  const struct {
    const char* connection;
    const char* kind;
    const char* file;
  } cases[] = {
      {"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=[serverpath]Account/A/[productcode]_A.mdb;Persist Security Info=False",
       "Access", "/run/Account/A/VM_A.mdb"},
      {"Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/d/x.mdb ;Persist Security Info=False", "access", "/d/x.mdb"},
      {"Provider=SQLOLEDB.1;Data Source=db,5432;Initial Catalog=velmor;User ID=u", "SqlServer", "velmor"},
      {"Provider=SQLOLEDB.1;Data Source=db,5432;User ID=u", "SqlServer", "db,5432"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(VelAccBookDatabaseFile(QString::fromUtf8(c.connection), QString::fromUtf8(c.kind), QStringLiteral("/run"),
                                     QStringLiteral("VM")),
              QString::fromUtf8(c.file))
        << c.connection;
}

// Each case departs from the valid facts in a single value, so the message expected belongs to
// that one check.
TEST_F(AccBookLinkTest, IdentityChecksRefuseForeignFiles) {
  const struct {
    SuiteFacts facts;
    const char* message;
  } cases[] = {
      {{QStringLiteral("XX"), QStringLiteral("维摩"), QStringLiteral("5.0"), QStringLiteral("5.0.1")},
       "数据库中的产品代码与软件的产品代码不一致，不能进行升级。"},
      {{QStringLiteral("VM"), QStringLiteral("别的"), QStringLiteral("5.0"), QStringLiteral("5.0.1")},
       "数据库中的产品名称与软件的产品名称不一致，不能进行升级。"},
      {{QString(), QStringLiteral("维摩"), QStringLiteral("5.0"), QStringLiteral("5.0.1")},
       "未找到产品代码信息，请确认当前数据库是否正确。"},
      {{QStringLiteral("VM"), QStringLiteral("维摩"), QString(), QStringLiteral("5.0.1")},
       "未找到产品版本信息，请确认当前数据库是否正确。"},
      {{QStringLiteral("VM"), QStringLiteral("维摩"), QStringLiteral("5.0"), QString()},
       "未找到数据库版本信息，请确认当前数据库是否正确。"},
      // The version names the upgrade script: nothing but digits and points.
      {{QStringLiteral("VM"), QStringLiteral("维摩"), QStringLiteral("5.0"), QStringLiteral("../../x")},
       "未找到数据库版本信息，请确认当前数据库是否正确。"},
      {{QStringLiteral("VM"), QStringLiteral("维摩"), QStringLiteral("5.0"), QStringLiteral("4.9 beta")},
       "未找到数据库版本信息，请确认当前数据库是否正确。"},
  };
  int n = 0;
  for (const auto& c : cases) {
    FDialogs.Clear();
    TVelAccBookLink link;
    // The counter gives each case a file of its own, VM_S1.mdb, VM_S2.mdb and so on, so no case
    // meets the database of the one before.
    EXPECT_FALSE(Link(Outside(QStringLiteral("VM_S%1.mdb").arg(++n), c.facts), link));
    // The whole list is compared, so a second dialog after the first refusal would fail the test
    // as well.
    EXPECT_EQ(FDialogs.Texts(), QStringList{QString::fromUtf8(c.message)});
  }
  // A file that is no suite at all.
  QFile junk(FOut.path() + QStringLiteral("/VM_junk.mdb"));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a database");
  // Closing writes the buffered bytes to disk; Link opens the file by name and must find them
  // there.
  junk.close();
  FDialogs.Clear();
  TVelAccBookLink link;
  EXPECT_FALSE(Link(junk.fileName(), link));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("未找到产品代码信息，请确认当前数据库是否正确。")});
  // Holds when the DataBase folder is missing and also when it is there but empty. It covers the
  // refused files of the loop as well as the junk file.
  EXPECT_FALSE(QDir(Run() + QStringLiteral("DataBase")).exists() &&
               !QDir(Run() + QStringLiteral("DataBase")).entryList(QDir::Files).isEmpty());
}

TEST_F(AccBookLinkTest, ListedFilesAreRefusedBeforeAnythingIsCopied) {
  // Listed in config.mdb ...
  const QString listed = Outside(QStringLiteral("VM_Listed.mdb"));
  {
    TAccBook books(Run());
    books.NewBook(QStringLiteral("L"));
    TVelParameters p;
    p.SetValue(QStringLiteral("帐套信息.帐套名称"), QStringLiteral("L"));
    p.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
    p.SetValue(QStringLiteral("帐套信息.帐套类型"), QStringLiteral("Access"));
    // Only the connection ties this entry to the file: the book is called L and its location is
    // empty, so the match cannot come from the name.
    p.SetValue(QStringLiteral("帐套信息.帐套连接"), BuildAccessConnectionString(listed, false));
    books.SetBookParamstr(p.Str());
  }
  TVelAccBookLink link;
  EXPECT_FALSE(Link(listed, link));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("当前帐套文件已经存在于帐套列表中")});

  // ... or a suite of the Account folder.
  TVelAccountSuiteManager m(Run());
  m.SetGlobalParamstr(Params());
  TVelAccountSuite* s = m.New(QStringLiteral("甲"));
  ASSERT_NE(s, nullptr);
  FDialogs.Clear();
  TVelAccBookLink again;
  // The suite's file lies in the Account folder and was never entered in config.mdb by this test
  // through TAccBook; the refusal has to come from the suite's own database path.
  EXPECT_FALSE(Link(s->Path + QStringLiteral("/VM_甲.mdb"), again));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("当前帐套文件已经存在于帐套列表中")});
  EXPECT_FALSE(QFileInfo::exists(Run() + QStringLiteral("DataBase/VM_甲.mdb")));
}

TEST_F(AccBookLinkTest, SameVersionIsCopiedAndBecomesTheNewSuitesData) {
  const QString file = Outside(QStringLiteral("VM_Sales.mdb"));
  {
    auto c = TVelConnection::Open(BuildAccessConnectionString(file, false));
    // A marker row. It is read back at the end, after Link and New, to show that the suite holds
    // the data of the linked file and not that of the empty template.
    c->ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('2026')"));
  }
  TVelAccBookLink link;
  ASSERT_TRUE(Link(file, link)) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(link.AccBookName(), QStringLiteral("Sales"));
  EXPECT_EQ(link.NewDBFile(), Run() + QStringLiteral("DataBase/VM_Sales.mdb"));
  EXPECT_TRUE(QFileInfo::exists(file));  // the original stays where it was

  TVelAccountSuiteManager m(Run());
  m.SetGlobalParamstr(Params());
  // Given a file, New takes it over by moving it, which is why the path in link.NewDBFile() no
  // longer exists afterwards. That path must not be used after this call.
  TVelAccountSuite* s = m.New(link.AccBookName(), link.NewDBFile());
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(QFileInfo::exists(link.NewDBFile()));
  auto c = TVelConnection::Open(TVelAccountSuiteManager::ResolveConnectionString(s->ConnectionString, Run(), QStringLiteral("VM")));
  EXPECT_EQ(c->QueryValue(QStringLiteral("SELECT sUserName FROM sys_log")).toString(), QStringLiteral("2026"));
}

TEST_F(AccBookLinkTest, AFileInTheDatabaseFolderOfTheCurrentVersionIsLinkedInPlace) {
  // Link has not run yet, so nothing has created the folder, and MakeSuiteFile needs it.
  QDir().mkpath(Run() + QStringLiteral("DataBase"));
  const QString file = Run() + QStringLiteral("DataBase/VM_Here.mdb");
  MakeSuiteFile(file, SuiteFacts());
  TVelAccBookLink link;
  ASSERT_TRUE(Link(file, link));
  EXPECT_EQ(link.NewDBFile(), file);
  // The full listing shows that no second copy was made beside the file.
  EXPECT_EQ(QDir(Run() + QStringLiteral("DataBase")).entryList(QDir::Files), QStringList{QStringLiteral("VM_Here.mdb")});
}

TEST_F(AccBookLinkTest, AnExistingTargetIsOverwrittenOnlyAfterYes) {
  QDir().mkpath(Run() + QStringLiteral("DataBase"));
  QFile old(Run() + QStringLiteral("DataBase/VM_Sales.mdb"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  // Plain text in place of a database: unchanged bytes prove that No left the target alone, and a
  // readable product code after Yes proves that it was replaced.
  old.write("keep me");
  old.close();
  const QString file = Outside(QStringLiteral("VM_Sales.mdb"));
  // The answer is queued before Link because the question is asked inside that call.
  FDialogs.QueueAnswer(mrNo);
  TVelAccBookLink link;
  EXPECT_FALSE(Link(file, link));
  ASSERT_EQ(FDialogs.Messages().size(), 1u);
  EXPECT_TRUE(FDialogs.Messages()[0].Text.endsWith(QStringLiteral("已经存在，当前操作会覆盖该文件，是否继续？")));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), QByteArray("keep me"));
  old.close();

  FDialogs.QueueAnswer(mrYes);
  TVelAccBookLink again;
  EXPECT_TRUE(Link(file, again));
  EXPECT_EQ(TVelAccBookLink::ReadAccBookInfo(again.NewDBFile()).Code, QStringLiteral("VM"));
}

// An upgrade starts from the template and brings the old rows in through the script's migrates.
// The old file and the template share a 2025 row and a company name row, so that appending and
// updating give different results.
TEST_F(AccBookLinkTest, UpgradeMigratesWithAndWithoutLocate) {
  SuiteFacts old;
  old.dbVersion = QStringLiteral("4.9");
  const QString file = Outside(QStringLiteral("VM_Old.mdb"), old);
  {
    auto c = TVelConnection::Open(BuildAccessConnectionString(file, false));
    for (const char* p : {"2024", "2025"})
      c->ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName, sAction) VALUES (?, ?)"),
                       {QString::fromUtf8(p), QString::fromUtf8(p) + QStringLiteral("-01-01")});
    c->ExecuteNative(QStringLiteral("INSERT INTO sys_param (sSystem, sName, sValue, sType) VALUES ('用户单位', '中文名称', '旧公司', '参数')"));
  }
  // The template already has a period 2025 and the company name row.
  {
    auto t = TVelConnection::Open(BuildAccessConnectionString(Run() + QStringLiteral("VM.mdb"), false));
    // This row comes first in the result. With the two old rows appended after it, sys_log holds
    // three rows: 2025/x, then 2024, then 2025 again, the repeated 2025 being kept because that
    // migrate has an empty locate.
    t->ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName, sAction) VALUES ('2025', 'x')"));
    t->ExecuteNative(QStringLiteral("INSERT INTO sys_param (sSystem, sName, sValue, sType) VALUES ('用户单位', '中文名称', '', '参数')"));
  }
  // The filter on sType is needed: the product facts are stored as 内部, and without it the old
  // 数据库版本 row would match the template's by sSystem and sName and put 4.9 over 5.0.1.
  WriteScript(QStringLiteral("4.9-5.0.1.txt"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><upgrade>"
                             "<migrates>"
                             "<m table=\"sys_log\" locate=\"\">SELECT sUserName, sAction FROM sys_log</m>"
                             "<m table=\"sys_param\" locate=\"sSystem;sName\">SELECT sSystem, sName, sValue, sType FROM sys_param "
                             "WHERE sType = '参数'</m>"
                             "</migrates></upgrade>"));
  TVelAccBookLink link;
  ASSERT_TRUE(Link(file, link)) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  auto c = TVelConnection::Open(BuildAccessConnectionString(link.NewDBFile(), false));
  // Without "locate" every old row is appended with fresh ids from max(rid) + 1.
  auto periods = c->QueryNative(QStringLiteral("SELECT rid, sUserName, sAction FROM sys_log ORDER BY rid"));
  ASSERT_EQ(periods->RecordCount(), 3);
  periods->First();
  const qint64 first = periods->AsInteger(QStringLiteral("rid"));
  periods->Next();
  EXPECT_EQ(periods->AsInteger(QStringLiteral("rid")), first + 1);
  EXPECT_EQ(periods->AsString(QStringLiteral("sAction")), QStringLiteral("2024-01-01"));
  // With "locate" the template's row is updated, not doubled.
  EXPECT_EQ(c->QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_param WHERE sName = '中文名称'")).toInt(), 1);
  EXPECT_EQ(c->QueryValue(QStringLiteral("SELECT sValue FROM sys_param WHERE sName = '中文名称'")).toString(), QStringLiteral("旧公司"));
  // The upgraded database is the template's: the current version.
  EXPECT_EQ(TVelAccBookLink::ReadAccBookInfo(link.NewDBFile()).DBVersion, QStringLiteral("5.0.1"));
  // The counts are per migrate: two old sys_log rows appended, and the one 参数 row of sys_param
  // updated.
  EXPECT_TRUE(FLog.contains(QStringLiteral("升级 sys_log 完成，成功 2 条，失败 0 条")));
  EXPECT_TRUE(FLog.contains(QStringLiteral("升级 sys_param 完成，成功 1 条，失败 0 条")));
}

TEST_F(AccBookLinkTest, UpgradeUpdatesRunAndErrorsAskOrStop) {
  SuiteFacts old;
  old.dbVersion = QStringLiteral("4.9");
  // The migrate names a table that does not exist and raises the question. The first update
  // matches exactly one row, hence "调整 1 条记录", and the second fails so that the logging of update
  // errors is seen too.
  WriteScript(QStringLiteral("4.9-5.0.1.txt"),
              QStringLiteral("<upgrade><migrates><m table=\"nosuch\">SELECT 1</m></migrates>"
                             "<updates><u>UPDATE sys_param SET sHint = 'x' WHERE sName = '产品代码'</u><u>UPDATE nosuch SET a = 1</u>"
                             "</updates></upgrade>"));
  // Yes to the error question: the updates still run.
  FDialogs.QueueAnswer(mrYes);
  TVelAccBookLink link;
  EXPECT_TRUE(Link(Outside(QStringLiteral("VM_A.mdb"), old), link));
  ASSERT_GE(FDialogs.Messages().size(), 1u);
  // Only the beginning is compared, since the rest carries the error's own text.
  EXPECT_TRUE(FDialogs.Messages()[0].Text.startsWith(QStringLiteral("正在升级过程中发生错误：\r\n")));
  EXPECT_TRUE(FLog.contains(QStringLiteral("调整 1 条记录 ")));
  EXPECT_TRUE(std::any_of(FLog.begin(), FLog.end(), [](const QString& l) { return l.startsWith(QStringLiteral("数据库更新错误 ")); }));

  // No ends the link.
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrNo);
  TVelAccBookLink stop;
  EXPECT_FALSE(Link(Outside(QStringLiteral("VM_B.mdb"), old), stop));
  // The question itself was recorded first, so the closing message is looked for at the end of the
  // list.
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("升级过程由于出现错误而终止！"));
  EXPECT_FALSE(QFileInfo::exists(Run() + QStringLiteral("DataBase/VM_B.mdb"))) << "a failed link leaves no copy";
  EXPECT_TRUE(stop.NewDBFile().isEmpty());

  // A missing script.
  FDialogs.Clear();
  // No script was written for 4.8, so Link gets as far as looking for it and reports the full path
  // it tried.
  old.dbVersion = QStringLiteral("4.8");
  TVelAccBookLink missing;
  EXPECT_FALSE(Link(Outside(QStringLiteral("VM_C.mdb"), old), missing));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("找不到升级所需的数据库文件:") + Run() + QStringLiteral("Migrate/4.8-5.0.1.txt")});
  EXPECT_FALSE(QFileInfo::exists(Run() + QStringLiteral("DataBase/VM_C.mdb")));

  // A file of the database folder itself: moved aside for the upgrade, and
  // back in its place when the upgrade fails.
  FDialogs.Clear();
  const QString inPlace = Run() + QStringLiteral("DataBase/VM_D.mdb");
  QDir().mkpath(Run() + QStringLiteral("DataBase"));
  // The facts still say 4.8, so this link fails for the missing script as well, now with the
  // source already in the target folder.
  MakeSuiteFile(inPlace, old);
  TVelAccBookLink back;
  EXPECT_FALSE(Link(inPlace, back));
  EXPECT_TRUE(QFileInfo::exists(inPlace));
  // The pattern leaves out files of the earlier links and would catch a leftover of the moved file
  // whose name begins with VM_D.
  EXPECT_EQ(QDir(Run() + QStringLiteral("DataBase")).entryList({QStringLiteral("VM_D*")}, QDir::Files),
            QStringList{QStringLiteral("VM_D.mdb")});
}

namespace acc_book_link_test {

// A suite of the old Access format: its sys_param and one data table.
void MakeLegacySuiteFile(const QString& file, bool withParams) {
  TVelJetTable params;
  params.Name = QStringLiteral("sys_param");
  params.Columns = {{QStringLiteral("sSystem"), TVelJetType::Text, 50}, {QStringLiteral("sName"), TVelJetType::Text, 50},
                    {QStringLiteral("sValue"), TVelJetType::Memo}, {QStringLiteral("sType"), TVelJetType::Text, 20}};
  // The product version 4.0 differs from the program's 5.0 and the link still succeeds: it has to
  // be present, while the upgrade is chosen by the database version 4.8.
  params.Rows = {{QStringLiteral("产品信息"), QStringLiteral("产品代码"), QStringLiteral("VM"), QStringLiteral("内部")},
                 {QStringLiteral("产品信息"), QStringLiteral("产品名称"), QStringLiteral("维摩"), QStringLiteral("内部")},
                 {QStringLiteral("产品信息"), QStringLiteral("产品版本"), QStringLiteral("4.0"), QStringLiteral("内部")},
                 {QStringLiteral("运行信息"), QStringLiteral("数据库版本"), QStringLiteral("4.8"), QStringLiteral("内部")}};
  TVelJetTable log;
  log.Name = QStringLiteral("sys_log");
  log.Columns = {{QStringLiteral("sUserName"), TVelJetType::Text, 50}, {QStringLiteral("sAction"), TVelJetType::Memo}};
  log.Rows = {{QStringLiteral("老用户"), QStringLiteral("旧系统的操作")}};
  TVelTestJetWriter w;
  if (withParams) w.AddTable(params);
  w.AddTable(log);
  QString error;
  ASSERT_TRUE(w.Write(file, &error)) << error.toStdString();
}

TEST_F(AccBookLinkTest, ALegacyAccessSuiteIsReadFromItsCopyAndMigrated) {
  // Reading the old format depends on a separate program, so the test is skipped, not failed,
  // where that is absent.
  if (TVelMdbStaging::DefaultProgram().isEmpty()) GTEST_SKIP() << "velmor-mdbstage is not built";
  const QString file = FOut.path() + QStringLiteral("/VM_Legacy.mdb");
  MakeLegacySuiteFile(file, true);
  WriteScript(QStringLiteral("4.8-5.0.1.txt"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><upgrade><migrates>"
                             "<m table=\"sys_log\" locate=\"\">SELECT sUserName, sAction FROM sys_log</m>"
                             "</migrates></upgrade>"));
  // Taken before Link so the bytes can be compared afterwards. If the file cannot be opened this
  // is empty, and the later comparison with the real content fails instead of passing unnoticed.
  const QByteArray original = [&] {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  TVelAccBookLink link;
  ASSERT_TRUE(Link(file, link)) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(link.AccBookName(), QStringLiteral("Legacy"));
  auto c = TVelConnection::Open(BuildAccessConnectionString(link.NewDBFile(), false));
  EXPECT_EQ(c->QueryValue(QStringLiteral("SELECT sAction FROM sys_log WHERE sUserName = '老用户'")).toString(), QStringLiteral("旧系统的操作"));
  EXPECT_EQ(TVelAccBookLink::ReadAccBookInfo(link.NewDBFile()).DBVersion, QStringLiteral("5.0.1"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), original) << "the legacy file is only read";

  // A Jet file without the product facts is no suite.
  const QString plain = FOut.path() + QStringLiteral("/VM_Plain.mdb");
  MakeLegacySuiteFile(plain, false);
  FDialogs.Clear();
  TVelAccBookLink other;
  EXPECT_FALSE(Link(plain, other));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("未找到产品代码信息，请确认当前数据库是否正确。")});
}

}  // namespace acc_book_link_test
