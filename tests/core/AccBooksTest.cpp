/*
 * Tests the book list and the parameter store, both kept in a database under a given folder. Each
 * test works in its own temporary folder, and an environment variable places the key file there
 * too, so that no rows or keys are shared between tests. Some results are read back through a
 * second object or a direct connection, which shows that they reached the database.
 */
#include "core/Acc_Books.h"
#include "base/VelError.h"
#include "VelTestDialogs.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class AccBooksTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    // Has to be in place before a test builds its first object, so it is set here.
    qputenv("VELMOR_KEY_FILE", QFile::encodeName(FDir.path() + QStringLiteral("/key/installation.key")));
  }
  // The folder goes with the fixture, so the path must not stay behind for later tests in the same
  // process.
  void TearDown() override { qunsetenv("VELMOR_KEY_FILE"); }
  QString Folder() const { return FDir.path() + QLatin1Char('/'); }
  QTemporaryDir FDir;
};

}  // namespace

TEST_F(AccBooksTest, CreatedOnFirstUseAndPrivate) {
  TAccBook book(Folder());
  EXPECT_EQ(book.Count(), 0);
  EXPECT_THROW(book.AccBookName(), EVelError);
  struct stat st{};
  ASSERT_EQ(::stat(QFile::encodeName(VelConfigDatabasePath(Folder())).constData(), &st), 0);
  // Masks the rights of group and others, none of which may be set: mode 0600 passes, 0640 does
  // not.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  try {
    // A folder that does not exist is reported and not created, unlike the database file.
    TAccBook missing(FDir.path() + QStringLiteral("/nosuch/"));
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("找不到文件\""))) << e.what();
  }
}

TEST_F(AccBooksTest, BookRowsAddEditShareDelete) {
  TAccBook book(Folder());
  auto write = [&](const QString& name, const QString& location) {
    TVelParameters p;
    p.SetValue(QStringLiteral("帐套信息.帐套名称"), name);
    p.SetValue(QStringLiteral("帐套信息.帐套位置"), location);
    p.SetValue(QStringLiteral("帐套信息.帐套类型"), QStringLiteral("Access"));
    p.SetValue(QStringLiteral("帐套信息.帐套连接"), QStringLiteral("x"));
    book.SetBookParamstr(p.Str());
  };
  book.NewBook(QStringLiteral("甲"));
  write(QStringLiteral("甲"), QString());
  // The same name is accepted with another location, so there are two rows called 甲; a second
  // NewBook with that name is refused.
  book.AddBook(QStringLiteral("甲"), QStringLiteral("host:9009"));
  write(QStringLiteral("甲"), QStringLiteral("host:9009"));
  EXPECT_EQ(book.Count(), 2);
  try {
    book.NewBook(QStringLiteral("甲"));
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("甲帐套已存在"));
  }
  EXPECT_THROW(book.SetAccBookName(QStringLiteral("乙")), EVelError);
  book.SetAccBookName(QStringLiteral("甲"));
  TVelParameters read(book.BookParamstr());
  // Of the two rows with this name, choosing by name gives the one with the empty location.
  EXPECT_EQ(read.GetValue(QStringLiteral("帐套信息.帐套位置")).toString(), QString());
  EXPECT_TRUE(read.Exists(QStringLiteral("帐套信息.运行信息")));

  book.ShareBook(true);
  {
    TAccBook other(Folder());
    auto shared = other.GetSharedAccBookList();
    EXPECT_EQ(shared->RecordCount(), 1);
    // Once the shared list is fetched, this object counts the shared row alone, though two exist.
    EXPECT_EQ(other.Count(), 1);
  }
  book.ShareBook(false);
  book.SetAccBookName(QStringLiteral("甲"));
  EXPECT_EQ(book.Rows()->AsString(QStringLiteral("是否共享")), QString());  // empty, not "否"
  book.DeleteBook();
  EXPECT_EQ(book.Count(), 1);
}

TEST_F(AccBooksTest, ParametersPasswordAndSealedValues) {
  TAccParam param(Folder());
  TVelDialogRecorder dialogs;
  // No password row: the empty password passes, ChangePassword has nothing to change.
  EXPECT_TRUE(param.CheckPassword(QString()));
  EXPECT_FALSE(param.ChangePassword(QStringLiteral("new")));
  param.SetParam(QStringLiteral("系统管理"), QStringLiteral("管理密码"), QStringLiteral("Secret1"));
  param.SetParam(QStringLiteral("系统管理"), QStringLiteral("邮件密码"), QStringLiteral("mailpw"), true);
  param.SetParam(QStringLiteral("系统管理"), QStringLiteral("服务器地址"), QStringLiteral("10.1.1.1"));
  EXPECT_TRUE(param.CheckPassword(QStringLiteral("Secret1")));
  EXPECT_FALSE(param.CheckPassword(QStringLiteral("secret1")));  // capitals count
  // Only the wrong password shows a message; the successful checks before it showed none.
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("密码错误")});
  EXPECT_TRUE(param.ChangePassword(QStringLiteral("Other")));
  EXPECT_TRUE(param.PasswordMatches(QStringLiteral("Other")));

  // Nothing secret is stored in the clear.
  auto c = VelOpenConfigDatabase(Folder());
  // Reads the stored column directly, because the parameter calls would return the sealed value
  // readable again.
  auto rows = c->QueryNative(QStringLiteral("SELECT sValue FROM acc_param"));
  for (rows->First(); !rows->Eof(); rows->Next()) {
    EXPECT_NE(rows->AsString(0), QStringLiteral("Other"));
    EXPECT_NE(rows->AsString(0), QStringLiteral("mailpw"));
  }
  // Rows of another kind never reach the parameters.
  c->ExecuteNative(QStringLiteral("INSERT INTO acc_param (sType, sSystem, sName, sValue) VALUES ('其他', 'a', 'b', 'c')"));
  TVelParameters p(param.AccParamstr());
  EXPECT_EQ(p.GetValue(QStringLiteral("系统管理.邮件密码")).toString(), QStringLiteral("mailpw"));
  EXPECT_EQ(p.GetValue(QStringLiteral("系统管理.服务器地址")).toString(), QStringLiteral("10.1.1.1"));
  EXPECT_FALSE(p.Exists(QStringLiteral("a.b")));
  // The password row is left out of the parameter string, whereas the sealed mail value is
  // returned in readable form.
  EXPECT_FALSE(p.Exists(QStringLiteral("系统管理.管理密码")));
}
