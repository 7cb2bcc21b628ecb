/*
 * Works the suite maintenance window as a user would, on a temporary program folder with real
 * database files. FDialogs plays the user: functions and answers are queued in the order the
 * dialogs will need them, before the command is triggered, because a command runs its dialogs
 * before it returns. It also records the messages, which the tests compare along with the files,
 * the databases and the list. The switch and backup tests run once per engine and copy suite "A"
 * to a second database; a few tests drive a dialog on its own, without the window.
 */
#include "admin/widgets/sys_backup_frm.h"
#include "core/Acc_Books.h"
#include "base/VelClock.h"
#include "core/VelDatabase.h"
#include "core/utl_public.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"
#include "suites/VelAccountSuiteManager.h"
#include "shell/widgets/Acc_Book_Edt_frm.h"
#include "shell/widgets/Acc_ChgPassword_frm.h"
#include "shell/widgets/Acc_Connect_frm.h"
#include "shell/widgets/Acc_Link_frm.h"
#include "shell/widgets/Acc_Server_frm.h"
#include "shell/widgets/Acc_Switch_Config_frm.h"
#include "shell/widgets/Acc_Switch_frm.h"
#include "shell/widgets/Acc_mtn_frm.h"
#include "VelTestDb.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include "dorvane/VelServeLock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace acc_mtn_commands_test {

// A program folder with the template suite VM.mdb and the window on it.
class AccMtnCommandsTest : public ::testing::Test {
protected:
  // Builds the template in code, so no prepared file is needed. The connection is released when
  // SetUp ends, before tests copy VM.mdb as a plain file.
  void SetUp() override {
    ASSERT_TRUE(FDir.isValid());
    TVelOpenOptions o;
    // The folder is new and empty, so opening has to create the file.
    o.CreateFile = true;
    auto c = TVelConnection::Open(BuildAccessConnectionString(Run() + QStringLiteral("VM.mdb"), false), o);
    VelSuiteBuilder::CreateSchema(*c);
    for (const auto& r : {std::pair{"产品代码", "VM"}, std::pair{"产品名称", "维摩"}, std::pair{"产品版本", "5.0"}})
      VelSuiteBuilder::InsertRow(*c, QStringLiteral("sys_param"),
                                 {{QStringLiteral("sSystem"), QStringLiteral("产品信息")},
                                  {QStringLiteral("sName"), QString::fromUtf8(r.first)},
                                  {QStringLiteral("sValue"), QString::fromUtf8(r.second)},
                                  {QStringLiteral("sType"), QStringLiteral("内部")}});
    // The same database version as in Params(), so template and program agree.
    VelSuiteBuilder::InsertRow(*c, QStringLiteral("sys_param"),
                               {{QStringLiteral("sSystem"), QStringLiteral("运行信息")}, {QStringLiteral("sName"), QStringLiteral("数据库版本")},
                                {QStringLiteral("sValue"), QStringLiteral("5.0.1")}, {QStringLiteral("sType"), QStringLiteral("内部")}});
    // The suite's identifier is left without a value in the template; the clear test expects to
    // find one filled in.
    VelSuiteBuilder::InsertRow(*c, QStringLiteral("sys_param"),
                               {{QStringLiteral("sSystem"), QStringLiteral("运行信息")}, {QStringLiteral("sName"), QStringLiteral("帐套标识")},
                                {QStringLiteral("sType"), QStringLiteral("内部")}});
  }
  // Ends in a slash, so file names are simply appended.
  QString Run() const { return FDir.path() + QLatin1Char('/'); }
  QVariant Params() const {
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.运行目录"), Run());
    p.SetValue(QStringLiteral("运行信息.Icon目录"), Run() + QStringLiteral("Icon/"));
    p.SetValue(QStringLiteral("产品信息.产品代码"), QStringLiteral("VM"));
    p.SetValue(QStringLiteral("产品信息.产品名称"), QStringLiteral("维摩"));
    p.SetValue(QStringLiteral("产品信息.数据库版本"), QStringLiteral("5.0.1"));
    return p.Str();
  }
  // The global parameters tell the window its program folder, so they have to be set before
  // FormInit. The window is not shown.
  std::unique_ptr<Tfrm_Acc_mtn> Open() {
    auto f = std::make_unique<Tfrm_Acc_mtn>();
    f->SetGlobalParamstr(Params());
    f->FormInit();
    return f;
  }
  // A local suite "A" with one log row, and a server suite "Z" (listed second).
  std::unique_ptr<Tfrm_Acc_mtn> OpenWithSuites() {
    {
      // This manager lives in a block of its own and is gone before the window opens, which
      // therefore reads the suites back from the folder.
      TVelAccountSuiteManager m(Run());
      m.SetGlobalParamstr(Params());
      TVelAccountSuite* s = m.New(QStringLiteral("A"));
      auto c = TVelConnection::Open(SuiteConnection(*s));
      // The one row that marks the suite's data: Logs() gives 1 while it is there, and the copy
      // tests look for its text in the target.
      c->ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('旧数据')"));
      auto server = std::make_unique<TVelAccountSuite>();
      server->Name = QStringLiteral("Z");
      server->ServerName = QStringLiteral("h:9009");
      m.Add(std::move(server));
    }
    return Open();
  }
  // A stored connection string can hold the [serverpath] placeholder; it is resolved against this
  // folder and product code before it can be opened.
  QString SuiteConnection(const TVelAccountSuite& s) const {
    return TVelAccountSuiteManager::ResolveConnectionString(s.ConnectionString, Run(), QStringLiteral("VM"));
  }
  // Opens a connection of its own on each call, so it sees what really is in the database and not
  // what the window remembers.
  int Logs(const TVelAccountSuite& s) {
    return TVelConnection::Open(SuiteConnection(s))->QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt();
  }
  // Row 0 is "A", the local suite, and row 1 is "Z", the one on a server.
  void Select(Tfrm_Acc_mtn& f, int row) { f.lvAccounts->setCurrentItem(f.lvAccounts->topLevelItem(row)); }
  QTemporaryDir FDir;
  TVelDialogRecorder FDialogs;
};

}  // namespace acc_mtn_commands_test

using acc_mtn_commands_test::AccMtnCommandsTest;

TEST_F(AccMtnCommandsTest, ServerSuitesAreRefusedAndButtonsFollowTheSelection) {
  auto f = OpenWithSuites();
  ASSERT_EQ(f->lvAccounts->topLevelItemCount(), 2);
  EXPECT_FALSE(f->pnl_button->isVisible());
  Select(*f, 0);
  for (QAction* a : {f->btn_clear, f->btn_backup, f->btn_restore, f->btn_switch}) EXPECT_TRUE(a->isEnabled());
  Select(*f, 1);
  for (QAction* a : {f->btn_clear, f->btn_backup, f->btn_restore, f->btn_switch}) EXPECT_FALSE(a->isEnabled());

  // Restore refuses a server suite with the same words as backup.
  const struct {
    QAction* action;
    const char* message;
  } cases[] = {
      {f->btn_clear, "远程帐套不允许清除"},
      {f->btn_switch, "不允许对远程数据库进行切换"},
      {f->btn_backup, "不允许备份远程帐套"},
      {f->btn_restore, "不允许备份远程帐套"},
  };
  for (const auto& c : cases) {
    FDialogs.Clear();
    c.action->trigger();  // disabled actions do nothing: call the command itself
    if (c.action == f->btn_clear) f->ClearClick();
    if (c.action == f->btn_switch) f->SwitchClick();
    if (c.action == f->btn_backup) f->BackupClick();
    if (c.action == f->btn_restore) f->RestoreClick();
    EXPECT_EQ(FDialogs.Texts(), QStringList{QString::fromUtf8(c.message)});
    // The refusal comes before any dialog is opened.
    EXPECT_EQ(FDialogs.ModalCount(), 0);
  }
  // Without a selection nothing happens.
  f->lvAccounts->clearSelection();
  FDialogs.Clear();
  f->ClearClick();
  f->SwitchClick();
  f->BackupClick();
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
}

TEST_F(AccMtnCommandsTest, ClearEmptiesOnlyLocalFileSuitesInTheAccountFolder) {
  auto f = OpenWithSuites();
  // A reference into the window's own list: changing ConnectionString below takes effect for the
  // next command without saving or reloading.
  TVelAccountSuite& suite = f->Manager()->Item(0);
  Select(*f, 0);
  // Cancel keeps the data.
  FDialogs.QueueAnswer(mrCancel);
  f->btn_clear->trigger();
  EXPECT_EQ(Logs(suite), 1);
  // After Cancel the question is the only message.
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("是否确定清除当前帐套？")});

  FDialogs.Clear();
  FDialogs.QueueAnswer(mrOk);
  f->btn_clear->trigger();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("帐套已清除"));
  EXPECT_EQ(Logs(suite), 0);
  // Clearing also gives the suite a new identifier: 36 characters, the length of a UUID written
  // with its four hyphens.
  const QString id = TVelConnection::Open(SuiteConnection(suite))
                         ->QueryValue(QStringLiteral("SELECT sValue FROM sys_param WHERE sName = ?"), {QStringLiteral("帐套标识")})
                         .toString();
  EXPECT_EQ(id.size(), 36);

  // A suite whose connection names a file elsewhere is not overwritten.
  QTemporaryDir elsewhere;
  const QString outside = elsewhere.filePath(QStringLiteral("other.mdb"));
  ASSERT_TRUE(QFile::copy(Run() + QStringLiteral("VM.mdb"), outside));
  // The file outside is a complete copy of the template, so its place is the only ground for
  // refusing it.
  suite.ConnectionString = BuildAccessConnectionString(outside, false);
  FDialogs.Clear();
  // The question is still asked and answered with OK; the refusal follows as the last message.
  FDialogs.QueueAnswer(mrOk);
  f->btn_clear->trigger();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("只能清除帐套目录中的本地文件帐套"));
  // Begins with the account folder, but the .. leads back out to the template VM.mdb. Comparing
  // the beginning of the text would let it pass; the path has to be resolved first.
  suite.ConnectionString = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=[serverpath]Account/../VM.mdb");
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrOk);
  f->btn_clear->trigger();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("只能清除帐套目录中的本地文件帐套"));
}

TEST_F(AccMtnCommandsTest, PasswordChangeChecksTheOldPassword) {
  auto f = Open();
  // Makes the function that fills in the dialog. The inner lambda copies the three texts, because
  // it runs only when the command is triggered, after the temporary strings passed in here are
  // gone.
  const auto answer = [](const QString& oldPw, const QString& newPw, const QString& confirm) {
    return [=](QObject* o) {
      auto* d = qobject_cast<Tfrm_acc_chgpassword*>(o);
      EXPECT_NE(d, nullptr);
      d->edt_OldPassword->setText(oldPw);
      d->edt_NewPassword->setText(newPw);
      d->edt_ConfirmPassword->setText(confirm);
      QTest::mouseClick(d->btn_Ok, Qt::LeftButton);
      // A dialog that refused its input has no Accepted result; mrCancel then ends it and the
      // command changes nothing.
      return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    };
  };
  // Different new passwords keep the dialog open (and change nothing).
  FDialogs.QueueModal(answer(QString(), QStringLiteral("a"), QStringLiteral("b")));
  f->btn_password->trigger();
  // A single message: the cancelled dialog adds no second one.
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("两次新密码输入不一致,请重新输入新密码")});

  // No password yet: the empty old password is right.
  FDialogs.Clear();
  FDialogs.QueueModal(answer(QString(), QStringLiteral("s3cret"), QStringLiteral("s3cret")));
  f->btn_password->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("密码修改成功")});
  // A new TAccParam on the folder checks what was stored, not what the window holds.
  EXPECT_TRUE(TAccParam(Run()).PasswordMatches(QStringLiteral("s3cret")));

  // A wrong old password is refused.
  FDialogs.Clear();
  FDialogs.QueueModal(answer(QStringLiteral("wrong"), QStringLiteral("x"), QStringLiteral("x")));
  f->btn_password->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("原密码错误")});
  // The refused change must leave the earlier password valid.
  EXPECT_TRUE(TAccParam(Run()).PasswordMatches(QStringLiteral("s3cret")));

  FDialogs.Clear();
  FDialogs.QueueModal(answer(QStringLiteral("s3cret"), QStringLiteral("n3w"), QStringLiteral("n3w")));
  f->btn_password->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("密码修改成功")});
  EXPECT_TRUE(TAccParam(Run()).PasswordMatches(QStringLiteral("n3w")));
  // Both sides are checked: the new password is taken and the old one no longer is.
  EXPECT_FALSE(TAccParam(Run()).PasswordMatches(QStringLiteral("s3cret")));
}

TEST_F(AccMtnCommandsTest, LinkListsTheLinkedDatabaseAsANewSuite) {
  QTemporaryDir outside;
  // The suite's name comes from the file name: VM_销售.mdb, less the product code and the
  // underscore, is listed as 销售.
  const QString file = outside.filePath(QStringLiteral("VM_销售.mdb"));
  ASSERT_TRUE(QFile::copy(Run() + QStringLiteral("VM.mdb"), file));
  // One row in the file to be linked, by which the new suite's data can be recognised at the end.
  TVelConnection::Open(BuildAccessConnectionString(file, false))
      ->ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('带来的')"));
  auto f = Open();
  FDialogs.QueueModal([&](QObject* o) {
    auto* link = qobject_cast<Tfrm_acc_link*>(o);
    EXPECT_NE(link, nullptr);
    QTest::mouseClick(link->btn_Ok, Qt::LeftButton);  // empty field first
    link->edt_File->setText(file);
    QTest::mouseClick(link->btn_Ok, Qt::LeftButton);
    // The log of the run can be saved once the linking is over, while the dialog is still open.
    EXPECT_TRUE(link->Progress->btn_SaveLog->isEnabled());
    return int(mrCancel);  // closed by the user afterwards
  });
  f->btn_link->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("请选择一个帐套数据库文件")});
  // One suite, although OK was pressed twice: the press with the empty field added none.
  ASSERT_EQ(f->lvAccounts->topLevelItemCount(), 1);
  EXPECT_EQ(f->lvAccounts->topLevelItem(0)->text(0), QStringLiteral("销售"));
  EXPECT_EQ(Logs(f->Manager()->Item(0)), 1);
}

TEST_F(AccMtnCommandsTest, ConnectRegistersTheSuitesOfAServer) {
  TVelTestFakeServer server;
  // The name typed as the server; it comes back in the list's second column and in the suite's
  // folder name.
  const QString host = GetLocalComputerName();
  auto f = Open();
  // Presses OK with an empty field first, which must keep the dialog open, and then with the host.
  // Each use therefore records the message about the empty location before anything else.
  const auto typeHost = [&](QObject* o) {
    auto* d = qobject_cast<Tfrm_Acc_SelectAccServer*>(o);
    EXPECT_NE(d, nullptr);
    QTest::mouseClick(d->btn_Ok, Qt::LeftButton);
    EXPECT_NE(d->result(), QDialog::Accepted);
    d->edt_Server->setText(host);
    QTest::mouseClick(d->btn_Ok, Qt::LeftButton);
    return d->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
  };
  // An empty list: the message with the location in double quotes, no list opened.
  auto empty = TVelRecordset::Create();
  empty->AddField(QStringLiteral("帐套名称"), TVelFieldType::ftWideString, 100);
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetAccLst"), TVelCallResult{0, QString(), VarFromRecordset(empty), 1});
  FDialogs.QueueModal(typeHost);
  f->btn_connect->trigger();
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("帐套位置不允许为空"),
                                           QLatin1Char('"') + host + QStringLiteral("\"没有可引入的帐套")}));
  // Just the location dialog was opened; the list to choose from was not.
  EXPECT_EQ(FDialogs.ModalCount(), 1);

  auto list = TVelRecordset::Create();
  list->AddField(QStringLiteral("帐套名称"), TVelFieldType::ftWideString, 100);
  list->AddField(QStringLiteral("数据库类型"), TVelFieldType::ftWideString, 20);
  list->AddField(QStringLiteral("连接字符串"), TVelFieldType::ftWideMemo);
  // Only "A" brings a connection string; "B" and "C" come without one.
  list->AppendRecord({QStringLiteral("A"), QStringLiteral("SqlServer"), QStringLiteral("Provider=SQLOLEDB.1;Data Source=db")});
  list->AppendRecord({QStringLiteral("B"), QStringLiteral("Access"), QString()});
  list->AppendRecord({QStringLiteral("C"), QStringLiteral("Access"), QString()});
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetAccLst"), TVelCallResult{0, QString(), VarFromRecordset(list), 1});
  FDialogs.Clear();
  FDialogs.QueueModal(typeHost);
  // Queued second, because the list opens after the location has been accepted. All suites start
  // out ticked; unticking "B" leaves "A" and "C" to be registered.
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_Acc_Download*>(o);
    EXPECT_NE(d, nullptr);
    EXPECT_EQ(d->CheckedNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    d->lstAccounts->item(1)->setCheckState(Qt::Unchecked);
    return int(mrOk);
  });
  f->btn_connect->trigger();
  ASSERT_EQ(f->lvAccounts->topLevelItemCount(), 2);
  EXPECT_EQ(f->lvAccounts->topLevelItem(0)->text(0), QStringLiteral("A"));
  // The list shows the server's name for such a suite.
  EXPECT_EQ(f->lvAccounts->topLevelItem(0)->text(1), host);
  EXPECT_EQ(f->lvAccounts->topLevelItem(0)->text(2), QStringLiteral("SqlServer"));
  EXPECT_EQ(f->lvAccounts->topLevelItem(1)->text(0), QStringLiteral("C"));
  // A suite that lives on another server cannot be shared from here.
  EXPECT_FALSE(f->ShareBoxes()[0]->isEnabled());
  // The folder name carries the host in brackets after the suite's name.
  EXPECT_TRUE(QFileInfo::exists(Run() + QStringLiteral("Account/A(") + host + QStringLiteral(")/config.ini")));
}

TEST_F(AccMtnCommandsTest, SwitchConfigChoicesAndChecks) {
  Tfrm_acc_switch_config c;
  // Tells the dialog the suite's present type. That choice is disabled, which leaves the other one
  // as the target.
  c.SetDBType(QStringLiteral("Access"));
  EXPECT_FALSE(c.rb_Access->isEnabled());
  EXPECT_TRUE(c.rb_SqlServer->isEnabled());
  // Two presses, two different refusals: first no type is chosen, then the type is there but its
  // connection string is not.
  QTest::mouseClick(c.btn_Ok, Qt::LeftButton);
  c.rb_SqlServer->setChecked(true);
  QTest::mouseClick(c.btn_Ok, Qt::LeftButton);
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("请选择一个数据库类型。"), QStringLiteral("请指定数据库连接字符串。")}));
  // The password is typed as part of the string; the dialog takes it out, so that
  // ConnectionString() can be stored and Password() is handed on apart from it.
  c.edt_Connection->setText(QStringLiteral("Provider=SQLOLEDB.1;Data Source=db,5433;Initial Catalog=velmor;User ID=u;Password=pw"));
  QTest::mouseClick(c.btn_Ok, Qt::LeftButton);
  EXPECT_EQ(c.result(), QDialog::Accepted);
  EXPECT_EQ(c.DBType(), QStringLiteral("SqlServer"));
  EXPECT_FALSE(c.ConnectionString().contains(QStringLiteral("pw")));
  EXPECT_EQ(c.Password(), QStringLiteral("pw"));

  Tfrm_acc_switch_config other;
  other.SetDBType(QStringLiteral("SqlServer"));
  EXPECT_TRUE(other.rb_Access->isEnabled());
  EXPECT_FALSE(other.rb_SqlServer->isEnabled());
  // A type the dialog does not know is an error, not a default.
  EXPECT_THROW(other.SetDBType(QStringLiteral("MySQL")), EVelError);
}

// The suite "A" switched to the test's database (a SQLite file or a
// PostgreSQL database) through the window.
class AccMtnSwitchTest : public acc_mtn_commands_test::AccMtnCommandsTest,
                         public ::testing::WithParamInterface<TVelTestEngine> {
protected:
  // The skip comes before the base SetUp, so nothing is built when there is no PostgreSQL to test
  // on. For SQLite FPg stays null, and that is how the helpers below tell the engines apart.
  void SetUp() override {
    if (GetParam() == TVelTestEngine::PostgreSQL && !VelTestPgAvailable()) GTEST_SKIP() << "VELMOR_TEST_PG not set";
    AccMtnCommandsTest::SetUp();
    if (GetParam() == TVelTestEngine::PostgreSQL) FPg = std::make_unique<TVelTestPgDatabase>();
  }
  // Answers the configuration dialog with the target.
  std::function<int(QObject*)> ChooseTarget() {
    // FPg and FSavePassword are read when the dialog opens, not when this function is queued.
    return [this](QObject* o) {
      auto* c = qobject_cast<Tfrm_acc_switch_config*>(o);
      EXPECT_NE(c, nullptr);
      if (FPg) {
        c->rb_SqlServer->setChecked(true);
        // Host and port are joined by a comma, as SQL Server connection strings write them.
        c->edt_Connection->setText(QStringLiteral("Provider=SQLOLEDB.1;Data Source=%1,%2;Initial Catalog=%3;User ID=%4;Password=%5")
                                       .arg(FPg->Host())
                                       .arg(FPg->Port())
                                       .arg(FPg->Name(), FPg->User(), FPg->Password()));
        c->chk_SavePassword->setChecked(FSavePassword);
      } else {
        EXPECT_FALSE(c->chk_SavePassword->isEnabled());
        // setChecked also works on a button the dialog has disabled, as it does for the suite's
        // present type; a file suite can thus be moved to another file here.
        c->rb_Access->setChecked(true);
        c->edt_Location->setText(FTarget.filePath(QStringLiteral("moved.mdb")));
      }
      QTest::mouseClick(c->btn_Ok, Qt::LeftButton);
      return c->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    };
  }
  // Execute runs the copy to its end, questions included, before Exit is pressed. The window's own
  // result is passed on, so the command learns whether the copy succeeded.
  static int RunCopy(QObject* o) {
    auto* w = qobject_cast<Tfrm_acc_switch*>(o);
    EXPECT_NE(w, nullptr);
    w->Execute();
    QTest::mouseClick(w->btn_Exit, Qt::LeftButton);
    return w->result();
  }
  // Opens the target anew on each call. The password travels in the options, not in the string.
  // CreateFile is not set, so for SQLite moved.mdb has to exist already.
  TVelConnectionPtr Target() {
    TVelOpenOptions o;
    if (FPg) o.Password = FPg->Password();
    return TVelConnection::Open(FPg ? VelBuildSqlServerConnectionString(FPg->Host(), FPg->Port(), FPg->Name(), FPg->User())
                                    : BuildAccessConnectionString(FTarget.filePath(QStringLiteral("moved.mdb")), false),
                                o);
  }
  std::unique_ptr<TVelTestPgDatabase> FPg;
  // Holds moved.mdb for SQLite and, in the first test, the password file.
  QTemporaryDir FTarget;
  bool FSavePassword = false;
};

// A PostgreSQL target's password, when "保存密码" is ticked, goes into
// libpq's password file (PGPASSFILE here), never into the suite list.
TEST_P(AccMtnSwitchTest, ACompleteCopyMovesTheSuite) {
  auto f = OpenWithSuites();
  Select(*f, 0);
  const QString passFile = FTarget.filePath(QStringLiteral("pgpass"));
  // Kept, so that the variable can be put back right after the command and before the first
  // assertion that could leave the test early.
  const QByteArray oldPassFile = qgetenv("PGPASSFILE");
  qputenv("PGPASSFILE", passFile.toLocal8Bit());
  FSavePassword = true;
  FDialogs.QueueModal(ChooseTarget());
  FDialogs.QueueModal(&RunCopy);
  f->btn_switch->trigger();
  if (oldPassFile.isEmpty()) qunsetenv("PGPASSFILE");
  else qputenv("PGPASSFILE", oldPassFile);
  if (FPg) {
    QFile pass(passFile);
    ASSERT_TRUE(pass.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(pass.readAll()).trimmed(),
              QStringLiteral("%1:%2:%3:%4:%5").arg(FPg->Host()).arg(FPg->Port()).arg(FPg->Name(), FPg->User(), FPg->Password()));
    // On Unix libpq ignores a password file that group or others can access, so the permissions
    // are part of what makes it work.
    EXPECT_EQ(pass.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther), 0);
  } else {
    // A file target has no password, so nothing is written.
    EXPECT_FALSE(QFile::exists(passFile));
  }
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("数据库迁移完成。")});
  EXPECT_EQ(Target()->QueryValue(QStringLiteral("SELECT sUserName FROM sys_log")).toString(), QStringLiteral("旧数据"));
  // Read from the file on disk, to see that the switch was saved and not just made in memory.
  QSettings ini(f->Manager()->Item(0).Path + QStringLiteral("/config.ini"), QSettings::IniFormat);
  const QString stored = ini.value(QStringLiteral("Info/ConnectionString")).toString();
  EXPECT_EQ(ini.value(QStringLiteral("Info/DatabaseKind")).toString(), FPg ? QStringLiteral("SqlServer") : QStringLiteral("Access"));
  EXPECT_EQ(f->lvAccounts->topLevelItem(0)->text(2), FPg ? QStringLiteral("SqlServer") : QStringLiteral("Access"));
  if (FPg) {
    EXPECT_TRUE(stored.contains(FPg->Name()));
    // The password must not have found its way into the stored connection string.
    EXPECT_FALSE(stored.contains(FPg->Password()));
  } else {
    EXPECT_TRUE(stored.contains(QStringLiteral("moved.mdb")));
  }
}

// The copy is one transaction on the target: a table that fails ends it
// and leaves the target and the suite as they were; refused rows are kept
// only when the user says so (No is the default).
TEST_P(AccMtnSwitchTest, AFailedCopyLeavesTheTargetAndTheSuiteUnlessTheUserAccepts) {
  auto f = OpenWithSuites();
  TVelAccountSuite& suite = f->Manager()->Item(0);
  // The string as stored; a failed copy must leave exactly this in memory and in config.ini.
  const QString before = suite.ConnectionString;
  TVelConnectionPtr source = TVelConnection::Open(SuiteConnection(suite));
  // Two rows of which the target's own unique index takes one.
  source->ExecuteNative(QStringLiteral("CREATE TABLE t_y (rid INTEGER PRIMARY KEY, a TEXT)"));
  // Both rows have the same value in a. The source allows that; the UNIQUE column of the target's
  // t_y will refuse one of them.
  source->ExecuteNative(QStringLiteral("INSERT INTO t_y (rid, a) VALUES (1, 'same'), (2, 'same')"));
  // Target() does not create files. An empty file is enough, since SQLite takes one as an empty
  // database.
  if (!FPg) {
    QFile made(FTarget.filePath(QStringLiteral("moved.mdb")));
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
  }
  // The table is already there, with a rule the source lacks. The copy has to keep this
  // definition; if it made the table anew from the source, no row would be refused.
  Target()->ExecuteNative(QStringLiteral("CREATE TABLE t_y (rid INTEGER PRIMARY KEY, a VARCHAR(10) UNIQUE)"));
  // A table the target cannot take.
  source->ExecuteNative(QStringLiteral("CREATE TABLE \"t-x\" (rid INTEGER PRIMARY KEY, a TEXT)"));
  // One whole attempt. The configuration dialog comes first and the copy window second; the
  // answers go to the questions in the order they are asked. The suite is selected again each
  // time.
  auto run = [&](std::initializer_list<int> answers) {
    FDialogs.Clear();
    Select(*f, 0);
    FDialogs.QueueModal(ChooseTarget());
    FDialogs.QueueModal(&RunCopy);
    for (int a : answers) FDialogs.QueueAnswer(a);
    f->btn_switch->trigger();
  };
  // sys_param must be missing and t_y empty, so neither tables created nor rows written by the
  // attempt remain. The suite is checked in memory and in its file.
  auto unchanged = [&] {
    EXPECT_FALSE(Target()->TableExists(QStringLiteral("sys_param")));
    EXPECT_EQ(Target()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM t_y")).toInt(), 0);
    EXPECT_EQ(suite.ConnectionString, before);
    QSettings ini(suite.Path + QStringLiteral("/config.ini"), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("Info/ConnectionString")).toString(), before);
  };
  // The target holds t_y: the first answer says to go on.
  run({mrYes});
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("数据库迁移失败，帐套没有切换。"));
  unchanged();

  // With this table gone, the refused row is the only trouble left.
  source->ExecuteNative(QStringLiteral("DROP TABLE \"t-x\""));
  run({mrYes});  // the question on refused rows answers its default: No
  const QString question = QStringLiteral("有 1 条记录没有迁移成功，是否仍然切换到新的数据库？");
  bool asked = false;
  // Looks for the question among all messages and notes whether No was its default button.
  for (const auto& m : FDialogs.Messages())
    if (m.Text == question) asked = m.DefaultButton == int(mbNo);
  EXPECT_TRUE(asked) << FDialogs.Texts().join(u'|').toStdString();
  unchanged();

  // Two answers: go on although t_y exists, then switch in spite of the refused row. Of the two
  // source rows one arrives.
  run({mrYes, mrYes});
  EXPECT_NE(suite.ConnectionString, before);
  EXPECT_EQ(Target()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM t_y")).toInt(), 1);
  EXPECT_EQ(Target()->QueryValue(QStringLiteral("SELECT sUserName FROM sys_log")).toString(), QStringLiteral("旧数据"));
}

// A target that already holds a suite: the question comes before anything
// is written; 否 (its default) leaves every row and the suite as they were,
// with the window's labels cleared and its buttons enabled; 是 moves it.
TEST_P(AccMtnSwitchTest, ATargetHoldingASuiteIsWrittenOnlyAfterYes) {
  auto f = OpenWithSuites();
  TVelAccountSuite& suite = f->Manager()->Item(0);
  const QString before = suite.ConnectionString;
  // A SQLite target has to be created here; the PostgreSQL database was made in SetUp.
  if (!FPg) {
    TVelOpenOptions o;
    o.CreateFile = true;
    TVelConnection::Open(BuildAccessConnectionString(FTarget.filePath(QStringLiteral("moved.mdb")), false), o);
  }
  {
    // In a block of its own, so that this connection is closed before the window works on the same
    // database.
    TVelConnectionPtr t = Target();
    VelSuiteBuilder::CreateSchema(*t);
    // Neither the number 77 nor the text occurs in the source, so a replaced row as well as an
    // added one would show.
    t->ExecuteNative(QStringLiteral("INSERT INTO sys_log (rid, sUserName) VALUES (77, '目的')"));
  }
  // Gives each row as number and text, here 77|目的, in a fixed order, so that two readings can be
  // compared directly.
  const auto targetLogs = [this] {
    QStringList out;
    const TVelRecordsetPtr rs = Target()->QueryNative(QStringLiteral("SELECT rid, sUserName FROM sys_log ORDER BY rid"));
    for (int r = 0; r < rs->RecordCount(); ++r) out << rs->TextAt(r, 0) + QLatin1Char('|') + rs->TextAt(r, 1);
    return out;
  };
  const QStringList rows = targetLogs();
  // The number of tables is kept too, since the copy might add an empty one without touching
  // sys_log.
  const int tables = int(TVelSuiteCopier::TableNames(*Target()).size());
  Select(*f, 0);
  FDialogs.QueueModal(ChooseTarget());
  // RunCopy would press Exit straight away; this one looks at the window between the end of
  // Execute and that click. No answer is queued, so the question gets its default, No.
  FDialogs.QueueModal([](QObject* o) {
    auto* w = qobject_cast<Tfrm_acc_switch*>(o);
    w->Execute();
    EXPECT_TRUE(w->Progress->lbl_Total->text().isEmpty());
    EXPECT_TRUE(w->Progress->lbl_Current->text().isEmpty());
    EXPECT_TRUE(w->btn_Exit->isEnabled());
    EXPECT_TRUE(w->Progress->btn_SaveLog->isEnabled());
    QTest::mouseClick(w->btn_Exit, Qt::LeftButton);
    return w->result();
  });
  f->btn_switch->trigger();
  const QString question = QStringLiteral("检测到新的数据库中已经存在需要进行数据迁移的表，此操作将导致新数据库中的数据丢失，是否继续？");
  // Just the question: declining it is not reported as a failure as well.
  ASSERT_EQ(FDialogs.Messages().size(), 1) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(FDialogs.Messages()[0].Text, question);
  EXPECT_EQ(FDialogs.Messages()[0].DefaultButton, int(mbNo));
  EXPECT_EQ(targetLogs(), rows);
  EXPECT_EQ(TVelSuiteCopier::TableNames(*Target()).size(), tables);
  EXPECT_EQ(suite.ConnectionString, before);

  // The same steps again, this time with 是 queued for the question.
  FDialogs.Clear();
  Select(*f, 0);
  FDialogs.QueueModal(ChooseTarget());
  FDialogs.QueueModal(&RunCopy);
  FDialogs.QueueAnswer(mrYes);
  f->btn_switch->trigger();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("数据库迁移完成。"));
  EXPECT_EQ(Target()->QueryValue(QStringLiteral("SELECT sUserName FROM sys_log")).toString(), QStringLiteral("旧数据"));
  EXPECT_NE(suite.ConnectionString, before);
}

TEST_P(AccMtnSwitchTest, BackupAndRestoreOfALocalSuite) {
  auto f = OpenWithSuites();
  Select(*f, 0);
  TVelAccountSuite& suite = f->Manager()->Item(0);
  // OpenWithSuites makes a file suite, so for PostgreSQL it is first moved to the server in the
  // way the tests above do it.
  if (FPg) {
    // The suite on the server database first.
    FDialogs.QueueModal(ChooseTarget());
    FDialogs.QueueModal(&RunCopy);
    f->btn_switch->trigger();
    ASSERT_EQ(suite.DatabaseKind, QStringLiteral("SqlServer"));
    // FSavePassword is off, so the password was not kept anywhere. libpq takes it from this
    // variable when the suite is opened later on; it is removed at the end of the test.
    qputenv("PGPASSWORD", FPg->Password().toUtf8());
  }
  QTemporaryDir folder;
  QString written;
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* b = qobject_cast<Tfrm_sys_backup*>(o);
    EXPECT_NE(b, nullptr);
    EXPECT_EQ(b->windowTitle(), QStringLiteral("备份当前帐套"));
    EXPECT_TRUE(b->Backup().isEmpty());  // no folder yet
    b->edt_path->setText(folder.filePath(QStringLiteral("nosuch")));
    // A folder that does not exist is refused with an empty result, like no folder at all.
    EXPECT_TRUE(b->Backup().isEmpty());
    // With a slash at the end here and without one in the second backup; both have to lead to the
    // same file name.
    b->edt_path->setText(folder.path() + QLatin1Char('/'));
    // The bar walks the rows, naming the table.
    int most = 0;
    QStringList tables;
    // Collects the highest value and the texts while Backup runs; afterwards the bar is hidden and
    // could no longer tell.
    QObject::connect(b->ProgressBar, &QProgressBar::valueChanged, b, [&](int v) {
      most = std::max(most, v);
      tables << b->ProgressBar->format();
    });
    // Backup returns the path of the file it wrote. It is kept outside the lambda, as the restore
    // below needs it.
    written = b->Backup();
    EXPECT_GT(most, 0);
    EXPECT_TRUE(tables.join(QLatin1Char(' ')).contains(QStringLiteral("备份")));
    EXPECT_FALSE(b->ProgressBar->isVisible());
    return int(mrCancel);
  });
  f->btn_backup->trigger();
  QFile first(written);
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  // Kept to compare after the declined backup; an equal name alone would not show that the content
  // was left alone.
  const QByteArray firstBytes = first.readAll();
  first.close();
  // Today's file exists: Cancel on the question leaves it as it was.
  FDialogs.QueueModal([&](QObject* o) {
    auto* b = qobject_cast<Tfrm_sys_backup*>(o);
    b->edt_path->setText(folder.path());
    FDialogs.QueueAnswer(mrCancel);
    EXPECT_TRUE(b->Backup().isEmpty());
    return int(mrCancel);
  });
  f->btn_backup->trigger();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("该目录下已经存在一个相同的文件,是否覆盖?"));
  ASSERT_TRUE(first.open(QIODevice::ReadOnly));
  EXPECT_EQ(first.readAll(), firstBytes);
  first.close();
  // Still one file, so the declined backup left no second or half-written one behind.
  EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1);
  FDialogs.Clear();
  // The name is made of product code and date, and the ending tells the engine. VelToday() is used
  // so that test and backup take the date from the same clock.
  const QString expected = folder.path() + QStringLiteral("/VM-") + VelToday().toString(QStringLiteral("yyyy-MM-dd")) +
                           (FPg ? QStringLiteral(".VelSQL") : QStringLiteral(".VelAccess"));
  EXPECT_EQ(written, expected);
  ASSERT_TRUE(QFileInfo::exists(written));

  // Data added after the backup is gone after the restore.
  const QString connection = SuiteConnection(suite);
  // The second row in sys_log; after the restore the count must be back to 1.
  TVelConnection::Open(connection)->ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('后来的')"));
  {
    // Not while a server serves the suite.
    const TVelServeLock serving(suite.Path, TVelServeLock::lmServe);
    // The lock above holds to the end of this block and is released before the restore that has to
    // succeed.
    FDialogs.Clear();
    FDialogs.QueueModal([&](QObject* o) {
      auto* r = qobject_cast<Tfrm_sys_restore*>(o);
      r->edt_path->setText(written);
      EXPECT_FALSE(r->Restore());
      return int(mrCancel);
    });
    f->btn_restore->trigger();
    EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("帐套正在由服务器使用，不能进行还原。"));
  }
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* r = qobject_cast<Tfrm_sys_restore*>(o);
    EXPECT_NE(r, nullptr);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("还原当前帐套"));
    // A damaged file changes nothing.
    QFile bad(folder.filePath(QStringLiteral("bad.velbak")));
    EXPECT_TRUE(bad.open(QIODevice::WriteOnly));
    // Begins with letters a backup might have, but the rest is no backup. The second attempt in
    // the same dialog must still work afterwards.
    bad.write("VELBAK garbage");
    bad.close();
    r->edt_path->setText(bad.fileName());
    EXPECT_FALSE(r->Restore());
    r->edt_path->setText(written);
    EXPECT_TRUE(r->Restore());
    return int(mrCancel);
  });
  f->btn_restore->trigger();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("数据还原完成"));
  EXPECT_NE(FDialogs.Texts().at(1), QStringLiteral("数据还原完成"));
  // The row from OpenWithSuites is back on its own; the later one is gone.
  EXPECT_EQ(TVelConnection::Open(connection)->QueryValue(QStringLiteral("SELECT COUNT(*) FROM sys_log")).toInt(), 1);
  if (FPg) qunsetenv("PGPASSWORD");
}

// Every TEST_P above runs once for each of the two engines; the PostgreSQL runs are skipped when
// no server is set up.
INSTANTIATE_TEST_SUITE_P(Engines, AccMtnSwitchTest, ::testing::Values(TVelTestEngine::SQLite, TVelTestEngine::PostgreSQL),
                         VelTestEngineName);

TEST_F(AccMtnCommandsTest, EditorDatabasePartShowsTheConnection) {
  Tfrm_Acc_Book_Edt editor;
  EXPECT_GE(editor.cmb_DBType->y(), editor.height());  // outside the visible area
  // The blank after the semicolon and the parts behind the path must not disturb the reading; only
  // the file is shown.
  editor.SetConnectionString(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0; Data Source=/d/a.mdb;Persist Security Info=False"));
  EXPECT_EQ(editor.edt_DBConfig->text(), QStringLiteral("数据库文件:/d/a.mdb "));
  // Another type makes the old connection meaningless, so both the shown text and the string are
  // emptied.
  editor.cmb_DBType->setCurrentText(QStringLiteral("MsSQL"));
  EXPECT_TRUE(editor.edt_DBConfig->text().isEmpty());
  EXPECT_TRUE(editor.ConnectionString().isEmpty());
  FDialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_Acc_MsSQLConnect*>(o);
    EXPECT_NE(d, nullptr);
    d->edt_Server->setText(QStringLiteral("db,5433"));
    d->edt_User->setText(QStringLiteral("u"));
    d->edt_Password->setText(QStringLiteral("pw"));
    d->edt_Database->setText(QStringLiteral("velmor"));
    // OK is answered without a click on the button; the editor reads the fields once the dialog is
    // over.
    return int(mrOk);
  });
  QTest::mouseClick(editor.btn_Connect, Qt::LeftButton);
  EXPECT_EQ(editor.edt_DBConfig->text(), QStringLiteral("数据库服务器:db,5433 数据库:velmor "));
  // As in the switch dialog, the password is kept apart from the string.
  EXPECT_FALSE(editor.ConnectionString().contains(QStringLiteral("pw")));
  EXPECT_EQ(editor.Password(), QStringLiteral("pw"));
}

TEST_F(AccMtnCommandsTest, ServerModeBackupAndRestoreMoveTheServersBytes) {
  TVelTestFakeServer server;
  const QByteArray bytes("VELBAK-bytes");
  // Used on both ways: the fake server reports it for the backup, and the restore has to send the
  // same value back with its last step.
  const QString hash = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  // Packs names and values into a parameter string, the form in which the fake server's answers
  // carry their data.
  auto answer = [](std::initializer_list<std::pair<const char*, QVariant>> values, const QString& message = {}) {
    TVelParameters p;
    for (const auto& [name, value] : values) p.SetValue(QString::fromUtf8(name), value);
    return TVelCallResult{0, message, p.Str(), 1};
  };
  // The server's side of the pieces: a handle, the progress, the pieces.
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("Backup"), [&](const TVelFakeCall& call) {
    // The calls share one method name and are told apart by their parameters. DBPieces asks for a
    // handle, DBOffset fetches content, and anything else asks how far the server is. The 12 bytes
    // go out in one piece, and DBSize and DBHash describe the whole file.
    const TVelParameters session(call.Session);
    if (session.Exists(QStringLiteral("DBPieces"))) return answer({{"DBHandle", QStringLiteral("h1")}});
    if (session.Exists(QStringLiteral("DBOffset"))) return answer({{"DBContent", bytes}});
    return answer({{"DBHandle", QStringLiteral("h1")}, {"DBState", QStringLiteral("完成")}, {"DBDone", 5}, {"DBTotal", 5},
                   {"DBSize", bytes.size()}, {"DBHash", hash}});
  });
  QByteArray received;
  server.Answer(QStringLiteral("sys_system"), QStringLiteral("Restore"), [&](const TVelFakeCall& call) {
    const TVelParameters session(call.Session);
    // Pieces are appended in the order they come, so at the end received must equal the file.
    if (session.Exists(QStringLiteral("DBOffset"))) {
      received += session.GetValue(QStringLiteral("DBContent")).toByteArray();
      return answer({{"DBHandle", QStringLiteral("h2")}});
    }
    // Applying is a step of its own after the pieces; from the hash the server can tell that they
    // are complete.
    if (session.Exists(QStringLiteral("DBApply"))) {
      EXPECT_EQ(session.GetValue(QStringLiteral("DBHash")).toString(), hash);
      return answer({{"DBHandle", QStringLiteral("h2")}});
    }
    // Any other call asks for the state; this answer also carries the text that the dialog shows
    // at the end.
    return answer({{"DBHandle", QStringLiteral("h2")}, {"DBState", QStringLiteral("完成")}}, QStringLiteral("数据还原完成"));
  });
  TVelParameters global;
  global.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  // The type decides the file's ending, here .VelSQL.
  global.SetValue(QStringLiteral("帐套信息.帐套类型"), QStringLiteral("SqlServer"));
  global.SetValue(QStringLiteral("产品信息.产品代码"), QStringLiteral("VM"));
  QTemporaryDir folder;

  Tfrm_sys_backup backup;
  backup.SetGlobalParamstr(global.Str());
  ASSERT_TRUE(backup.FormInit());
  backup.edt_path->setText(folder.path());
  const QString file = backup.Backup();
  EXPECT_EQ(file, folder.path() + QStringLiteral("/VM-") + VelToday().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".VelSQL"));
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("数据备份完成，文件已保存为：") + file});
  // Today's file exists: Cancel on the question writes nothing.
  FDialogs.Clear();
  // The count starts at zero again, so that the check below shows the question is asked before the
  // first call to the server.
  server.ClearCalls();
  FDialogs.QueueAnswer(mrCancel);
  EXPECT_TRUE(backup.Backup().isEmpty());
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("该目录下已经存在一个相同的文件,是否覆盖?")});
  EXPECT_EQ(server.CallCount(), 0);

  Tfrm_sys_restore restore;
  restore.SetGlobalParamstr(global.Str());
  ASSERT_TRUE(restore.FormInit());
  restore.edt_path->setText(file);
  FDialogs.Clear();
  FDialogs.QueueAnswer(mrCancel);  // the warning question: nothing is sent
  EXPECT_FALSE(restore.Restore());
  EXPECT_EQ(server.CallCount(), 0);
  // No answer is queued this time, and the recorder's own answer to the question lets the restore
  // go on.
  EXPECT_TRUE(restore.Restore());
  EXPECT_EQ(server.LastCall().Method, QStringLiteral("Restore"));
  EXPECT_EQ(received, bytes);
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("数据还原完成"));
  // The button can be used again after the run.
  EXPECT_TRUE(restore.btn_Run->isEnabled());
}

TEST_F(AccMtnCommandsTest, SwitchingToTheSuitesOwnFileIsRefused) {
  auto f = OpenWithSuites();
  Select(*f, 0);
  // The suite's database in its own folder, named after the product code and the suite.
  const QString own = f->Manager()->Item(0).Path + QStringLiteral("/VM_A.mdb");
  FDialogs.QueueModal([&](QObject* o) {
    auto* c = qobject_cast<Tfrm_acc_switch_config*>(o);
    // The dialog disables the suite's present type; enabling it here lets the test reach the
    // comparison of the two files.
    c->rb_Access->setEnabled(true);
    c->rb_Access->setChecked(true);
    c->edt_Location->setText(own);
    // Accepted without pressing OK, so the dialog's own checks do not run and the refusal has to
    // come from the window's command.
    return int(mrOk);
  });
  f->btn_switch->trigger();
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("目的数据库就是当前帐套的数据库，无需切换。")});
  // Only the configuration dialog was opened; the copy window was not.
  EXPECT_EQ(FDialogs.ModalCount(), 1);
}
