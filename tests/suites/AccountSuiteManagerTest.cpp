/*
 * Tests how TVelAccountSuiteManager creates, reads, updates, removes and clears suites kept as
 * folders under Account/ in a program folder. The fixture builds a temporary program folder with a
 * template database, and each test gets its manager from Manager(). The folders on disk are the
 * shared state: a test changes them through one manager or by hand with WriteIni, and often builds
 * a second manager to see what was really stored. Refusals are checked by the text of the
 * EVelError and by what is left afterwards.
 */
#include "core/Acc_Books.h"
#include "dorvane/VelSuiteLocator.h"
#include "base/VelError.h"
#include "platform/ado/VelConnection.h"
#include "suites/VelAccountSuiteManager.h"
#include "dorvane/VelServeLock.h"
#include "core/VelDatabase.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A program folder with a small template suite "VM.mdb".
class SuiteManagerTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    TVelOpenOptions o;
    // The template does not exist yet, so the open has to create the file. Its single row has an
    // empty sValue, which lets a test tell a copy with its own identity from the template.
    o.CreateFile = true;
    auto c = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + Run() +
                                      QStringLiteral("VM.mdb"),
                                  o);
    c->ExecuteNative(QStringLiteral("CREATE TABLE sys_param (sSystem TEXT, sName TEXT, sValue TEXT, sType TEXT)"));
    c->ExecuteNative(QStringLiteral("INSERT INTO sys_param VALUES ('运行信息', '帐套标识', '', '')"));
  }
  // Ends in a slash, so callers append folder and file names directly.
  QString Run() const { return FDir.path() + QLatin1Char('/'); }
  // Builds a new manager on each call, which takes its list from the folders as they are at that
  // moment. Duplicate suites on disk therefore raise from this call.
  std::unique_ptr<TVelAccountSuiteManager> Manager() {
    auto m = std::make_unique<TVelAccountSuiteManager>(FDir.path());
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.运行目录"), Run());
    p.SetValue(QStringLiteral("产品信息.产品代码"), QStringLiteral("VM"));
    m->SetGlobalParamstr(p.Str());
    return m;
  }
  // Writes a suite folder without the manager, so a test can set up states that New would refuse.
  // The folder name and Info/Name are independent. QSettings writes its changes out at the latest
  // when it is destroyed, so the file is complete on return.
  void WriteIni(const QString& folder, const QString& name, const QString& server) {
    QDir().mkpath(Run() + QStringLiteral("Account/") + folder);
    QSettings s(Run() + QStringLiteral("Account/") + folder + QStringLiteral("/config.ini"), QSettings::IniFormat);
    s.setValue(QStringLiteral("Info/Name"), name);
    s.setValue(QStringLiteral("Info/ServerName"), server);
  }
  QTemporaryDir FDir;
};

}  // namespace

TEST_F(SuiteManagerTest, NewCopiesTheTemplateWithAFreshIdentity) {
  auto m = Manager();
  TVelAccountSuite* s = m->New(QStringLiteral("演示"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Path, Run() + QStringLiteral("Account/演示"));
  // The file name joins product code and suite name: "VM" and "演示" give VM_演示.mdb.
  const QString file = s->Path + QStringLiteral("/VM_演示.mdb");
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_TRUE(QFile::exists(s->Path + QStringLiteral("/config.ini")));
  // The stored string is resolved against the program folder and product code before it is opened.
  auto c = TVelConnection::Open(TVelAccountSuiteManager::ResolveConnectionString(s->ConnectionString, Run(), QStringLiteral("VM")));
  const QString id = c->QueryValue(QStringLiteral("SELECT sValue FROM sys_param WHERE sName = '帐套标识'")).toString();
  // There is no fixed value to compare with, so length and case are checked. The copied row
  // started out empty, so 36 characters also show that New rewrote it.
  EXPECT_EQ(id.size(), 36);
  EXPECT_EQ(id, id.toUpper());
  EXPECT_FALSE(s->ConnectionString.contains(QStringLiteral("Password")));

  // The template itself keeps its empty identity.
  auto t = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + Run() + QStringLiteral("VM.mdb"));
  EXPECT_EQ(t->QueryValue(QStringLiteral("SELECT sValue FROM sys_param")).toString(), QString());

  // Read back from the folders.
  auto again = Manager();
  ASSERT_EQ(again->Count(), 1);
  EXPECT_EQ(again->Item(0).Name, QStringLiteral("演示"));
  EXPECT_EQ(again->Item(0).DatabaseKind, QStringLiteral("Access"));
  EXPECT_FALSE(again->Item(0).Shared);
}

TEST_F(SuiteManagerTest, FoldersReadAsTheBusinessServerReadsThem) {
  WriteIni(QStringLiteral("a"), QStringLiteral("甲"), QString());
  {
    // Adds keys to the file WriteIni made. The block ends before Manager() runs, so the values are
    // on disk by then.
    QSettings s(Run() + QStringLiteral("Account/a/config.ini"), QSettings::IniFormat);
    s.setValue(QStringLiteral("Info/Shared"), QStringLiteral("yes"));  // neither 1 nor true
    s.setValue(QStringLiteral("Info/ConnectionString"), QStringLiteral("Data Source=[serverpath]x.mdb"));
  }
  WriteIni(QStringLiteral("b"), QStringLiteral("乙"), QString());
  {
    QSettings s(Run() + QStringLiteral("Account/b/config.ini"), QSettings::IniFormat);
    s.setValue(QStringLiteral("Info/Shared"), QStringLiteral("True"));
    s.setValue(QStringLiteral("Info/DatabaseKind"), QStringLiteral("SqlServer"));
  }
  auto m = Manager();
  ASSERT_EQ(m->Count(), 2);
  // The manager and VelSuiteLocator each read the same config.ini and must agree on every field
  // compared here.
  for (int i = 0; i < m->Count(); ++i) {
    TVelSuiteInfo server;
    ASSERT_TRUE(VelSuiteLocator::ReadSuiteFolder(m->Item(i).Path, server));
    EXPECT_EQ(m->Item(i).Name, server.Name);
    EXPECT_EQ(m->Item(i).ConnectionString, server.ConnectionString);
    EXPECT_EQ(m->Item(i).DatabaseKind, server.DatabaseKind);
    EXPECT_EQ(m->Item(i).Shared, server.Shared) << server.Name.toStdString();
  }
  // Fixed values as well, since two readers with the same mistake would still agree. Folder "a"
  // names no DatabaseKind and reads as Access, and its "yes" counts as not shared.
  EXPECT_FALSE(m->Item(0).Shared);
  EXPECT_EQ(m->Item(0).DatabaseKind, QStringLiteral("Access"));
  EXPECT_TRUE(m->Item(1).Shared);
}

TEST_F(SuiteManagerTest, RefusalsAddNothing) {
  auto m = Manager();
  m->New(QStringLiteral("A"));
  // Only the start of the message is compared, because the duplicate message goes on with the
  // folder's path. The first case differs from the existing "A" only in case, and the message
  // quotes the name asked for, not the stored one.
  struct Case {
    QString name;
    QString startsWith;
  } cases[] = {
      {QStringLiteral("a"), QStringLiteral("在以下位置存在同名帐套“a”：\r\n")},
      {QStringLiteral("../x"), QStringLiteral("帐套名称“../x”中含有不允许的字符")},
      {QStringLiteral("x/y"), QStringLiteral("帐套名称“x/y”中含有不允许的字符")},
      {QStringLiteral(".hidden"), QStringLiteral("帐套名称“.hidden”中含有不允许的字符")},
      {QStringLiteral("a\nb"), QStringLiteral("帐套名称“a\nb”中含有不允许的字符")},
  };
  for (const auto& c : cases) {
    try {
      m->New(c.name);
      // Reached only if New did not throw. ADD_FAILURE lets the loop go on to the remaining names,
      // where FAIL would end the test.
      ADD_FAILURE() << c.name.toStdString();
    } catch (const EVelError& e) {
      EXPECT_TRUE(e.Message().startsWith(c.startsWith)) << e.what();
    }
  }
  EXPECT_EQ(m->Count(), 1);
  // From Account/, the name "../x" would lead to x directly in the program folder.
  EXPECT_FALSE(QDir(FDir.path() + QStringLiteral("/x")).exists());

  // "B" is a valid and unused name, so the missing template is the only reason left to refuse it.
  QFile::remove(Run() + QStringLiteral("VM.mdb"));
  try {
    m->New(QStringLiteral("B"));
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("帐套模板文件 ") + Run() + QStringLiteral("VM.mdb 丢失，无法进行帐套的新增"));
  }
}

TEST_F(SuiteManagerTest, ServerSuitesFoldersAndDuplicates) {
  auto m = Manager();
  auto s = std::make_unique<TVelAccountSuite>();
  s->Name = QStringLiteral("Sales");
  s->ServerName = QStringLiteral("host:9009");
  s->DatabaseKind = QStringLiteral("SqlServer");
  m->Add(std::move(s));
  // The folder name carries the server in brackets with the colon turned into an underscore:
  // "Sales" on "host:9009" becomes Sales(host_9009).
  EXPECT_TRUE(QFile::exists(Run() + QStringLiteral("Account/Sales(host_9009)/config.ini")));
  EXPECT_TRUE(m->Exists(QStringLiteral("SALES"), QStringLiteral("HOST:9009")));
  // A local suite of the same name is no duplicate of the server one.
  EXPECT_NE(m->New(QStringLiteral("Sales")), nullptr);

  // Share flag round trip through config.ini.
  m->Item(1).Shared = true;
  // In m the local suite has index 1 because it was added second. The manager built next reads the
  // folders in name order and has it at index 0.
  m->Update(m->Item(1));
  {
    auto again = Manager();  // folders come back in name order: "Sales" before "Sales(host_9009)"
    ASSERT_EQ(again->Item(0).ServerName, QString());
    EXPECT_TRUE(again->Item(0).Shared);
    EXPECT_FALSE(again->Item(1).Shared);
  }

  // Remove drops config.ini only.
  const QString path = m->Item(1).Path;
  EXPECT_TRUE(m->Remove(1));
  EXPECT_FALSE(QFile::exists(path + QStringLiteral("/config.ini")));
  EXPECT_TRUE(QFile::exists(path + QStringLiteral("/VM_Sales.mdb")));
  // The folder and its database are still there, but without config.ini only the server suite is
  // read.
  EXPECT_EQ(Manager()->Count(), 1);
  EXPECT_FALSE(m->Remove(5));

  // Two folders with the same name and server make Refresh raise.
  WriteIni(QStringLiteral("z1"), QStringLiteral("dup"), QStringLiteral("h"));
  // Differs from z1 only in case, in both name and server. The message takes its spelling from
  // this later folder and lists both paths.
  WriteIni(QStringLiteral("z2"), QStringLiteral("DUP"), QStringLiteral("H"));
  try {
    Manager();
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("在以下位置存在同名帐套“DUP”：\r\n") + Run() + QStringLiteral("Account/z1\r\n") + Run() +
                               QStringLiteral("Account/z2\r\n"));
  }
}

TEST_F(SuiteManagerTest, AccountParamStrCarriesTheSuiteAndInstallationParameters) {
  // Stored in the program folder before the manager exists, and expected back below next to the
  // suite's own values.
  TAccParam(Run()).SetParam(QStringLiteral("系统管理"), QStringLiteral("服务器地址"), QStringLiteral("1.2.3.4"));
  auto m = Manager();
  m->New(QStringLiteral("A"));
  // Looked up as "a", while the result carries the stored spelling "A".
  TVelParameters p(m->GetAccountParamStr(QStringLiteral("a"), QString()));
  EXPECT_EQ(p.GetValue(QStringLiteral("帐套信息.帐套名称")).toString(), QStringLiteral("A"));
  EXPECT_EQ(p.GetValue(QStringLiteral("帐套信息.帐套类型")).toString(), QStringLiteral("Access"));
  EXPECT_EQ(p.GetValue(QStringLiteral("系统管理.服务器地址")).toString(), QStringLiteral("1.2.3.4"));
  EXPECT_FALSE(m->GetAccountParamStr(QStringLiteral("none"), QString()).isValid());
  // Folders without config.ini and hidden folders are not suites.
  QDir().mkpath(Run() + QStringLiteral("Account/empty"));
  WriteIni(QStringLiteral(".hidden"), QStringLiteral("H"), QString());
  // Of the three folders only "A" counts.
  EXPECT_EQ(Manager()->Count(), 1);
}

TEST_F(SuiteManagerTest, ClearIsRefusedWhileAServerServesTheSuite) {
  auto m = Manager();
  TVelAccountSuite* s = m->New(QStringLiteral("演示"));
  ASSERT_NE(s, nullptr);
  const QString file = s->Path + QStringLiteral("/VM_演示.mdb");
  {
    auto c = TVelConnection::Open(TVelAccountSuiteManager::ResolveConnectionString(s->ConnectionString, Run(), QStringLiteral("VM")));
    // Makes the suite differ from its template, two rows against one, so that a clear shows in the
    // count.
    c->ExecuteNative(QStringLiteral("INSERT INTO sys_param VALUES ('x', '在用', '1', '')"));
  }
  // Opens the file anew on each call, so the count comes from what is at that path now.
  const auto rows = [&] {
    auto c = TVelConnection::Open(BuildAccessConnectionString(file, false));
    return c->QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_param")).toInt();
  };
  ASSERT_EQ(rows(), 2);
  {
    // A server serving the suite (velmor-server holds this while it runs).
    const TVelServeLock serving(s->Path, TVelServeLock::lmServe);
    ASSERT_TRUE(serving.Acquired());
    try {
      m->Clear(0);
      FAIL() << "a served suite must not be cleared";
    } catch (const EVelError& e) {
      EXPECT_EQ(e.Message(), QStringLiteral("帐套“演示”正在由服务器使用，不能清除"));
    }
    EXPECT_EQ(rows(), 2) << "nothing was cleared";
    // A second server may serve it too; a clear holds it off.
    EXPECT_TRUE(TVelServeLock(s->Path, TVelServeLock::lmServe).Acquired());
    // Both locks here are temporaries and are gone at the end of their own statement, so this one
    // is busy because of serving alone.
    EXPECT_TRUE(TVelServeLock(s->Path, TVelServeLock::lmClear).Busy());
  }
  // Served no more: cleared back to the template.
  EXPECT_TRUE(m->Clear(0));
  // The one row is the template's; the added row is gone.
  EXPECT_EQ(rows(), 1);
}
