/*
 * Drives the log-on dialog from code, from an empty list of suites to a session in the global
 * parameter string, and checks what it refuses and what it leaves behind in the configuration. A
 * test opens the dialog on the fixture's program folder, has the suite list filled, picks an
 * entry, sets the fields and presses a button; it then reads the dialog's result, its parameter
 * string and the recorded message boxes. The list has to be filled before an index is chosen. Most
 * tests reach the in-process business server; two put a fake in its place, one of them behind a
 * TCP service on loopback.
 */
#include "admin/widgets/sys_chgpw_frm.h"
#include "controls/VelEdit.h"
#include "core/VelPasswordRule.h"
#include "core/cio_sys_system.h"
#include "shell/widgets/Acc_Book_Edt_frm.h"
#include "shell/widgets/Acc_mtn_frm.h"
#include "core/VelConfiguration.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "platform/ado/VelRecordset.h"
#include "server/VelRemoteService.h"
#include "suites/VelStartup.h"
#include "shell/widgets/App_login_frm.h"
#include "DemoSuite.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTreeWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A program folder with the staged template and demo suite, served by the
// in-process business server.
class LoginFormTest : public ::testing::Test {
protected:
  // A fatal failure here keeps the test body from running, so the tests need not check the folder
  // again.
  void SetUp() override {
    ASSERT_TRUE(FSuite.IsValid()) << "the staged demo suite is missing (VELMOR_STAGE_DIR)";
    // Run() ends in a separator, as the file name is appended directly. The settings file thus
    // lies in the suite's own folder.
    FConfig = std::make_unique<TVelConfigurationManager>(Run() + QStringLiteral("velmor-desktop.txt"));
  }
  QString Run() const { return FSuite.Run(); }

  // Configuration and run information have to be in place before FormInit. The configuration is
  // lent as a raw pointer: it belongs to the fixture, which outlives the dialog a test holds in a
  // local variable.
  std::unique_ptr<Tfrm_App_login> Open() {
    auto f = std::make_unique<Tfrm_App_login>();
    f->SetConfiguration(FConfig.get());
    TVelParameters g;
    VelFillRunInformation(g, Run(), false);
    f->SetGlobalParamstr(g.Str());
    f->FormInit();
    return f;
  }
  // Sets the whole text at once instead of sending keys; the field's length limit still applies,
  // as the 70-character password below shows.
  static void Type(TVelEdit* e, const QString& text) {
    e->setFocus();
    e->Set_Value(text);
  }

  // Declared first and so destroyed last: the configuration, whose file lies in this folder, goes
  // before it.
  TVelDemoSuite FSuite;
  // Stands in for the user at message boxes and modal windows. Answers and handlers are queued
  // before the call that opens the window, because that call does not return until the window is
  // closed.
  TVelDialogRecorder FDialogs;
  std::unique_ptr<TVelConfigurationManager> FConfig;
};

}  // namespace

TEST_F(LoginFormTest, LocalSuitesAndASuccessfulLogOn) {
  auto f = Open();
  // Called directly in place of the user entering the combo box; this is what fills the list.
  f->cboAccountsEnter();
  ASSERT_EQ(f->cboAccounts->count(), 1);
  EXPECT_EQ(f->cboAccounts->itemText(0), QStringLiteral("试用帐套"));
  f->cboAccounts->setCurrentIndex(0);
  // Tab goes from the name to the password and on to 确定; Enter in the
  // password logs on.
  const auto nextTabStop = [&](QWidget* w) {
    // The focus chain is a ring, so the walk ends when it comes back to w. Visibility is asked
    // relative to the dialog, since it is not shown here and isVisible() would be false for every
    // child. Tab stops that are neither an edit nor btn_Ok are passed over.
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain())
      if ((n->focusPolicy() & Qt::TabFocus) && n->isVisibleTo(f.get()) && n->isEnabled() && n->isWindow() == false &&
          (n == f->btn_Ok || qobject_cast<TVelEdit*>(n)))
        return n;
    // The cast gives both returns the type QWidget*, which the lambda's deduced return type
    // requires.
    return static_cast<QWidget*>(nullptr);
  };
  EXPECT_EQ(nextTabStop(f->edtUserCode), f->edtPassword);
  EXPECT_EQ(nextTabStop(f->edtPassword), f->btn_Ok);
  Type(f->edtUserCode, QStringLiteral("demo"));
  Type(f->edtPassword, QStringLiteral("demo01"));
  QTest::keyClick(f->edtPassword, Qt::Key_Return);
  ASSERT_EQ(f->result(), int(mrOk)) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  TVelParameters g(f->GlobalParamstr());
  EXPECT_EQ(g.GetValue(QStringLiteral("帐套信息.帐套名称")).toString(), QStringLiteral("试用帐套"));
  // An empty location stands for the in-process server; a remote one would read host:port.
  EXPECT_EQ(g.GetValue(QStringLiteral("帐套信息.帐套位置")).toString(), QString());
  EXPECT_EQ(g.GetValue(QStringLiteral("运行信息.平台版本")).toString(), QStringLiteral("5.0"));
  EXPECT_EQ(g.GetValue(QStringLiteral("运行信息.接口版本")).toString(), QStringLiteral("5.0.2013.03.01"));
  EXPECT_EQ(g.GetValue(QStringLiteral("用户信息.登录名称")).toString(), QStringLiteral("demo"));
  EXPECT_EQ(g.GetValue(QStringLiteral("用户信息.会话令牌")).toString().size(), 64);
  EXPECT_FALSE(g.Exists(QStringLiteral("运行信息.调试模式")));
  // The configuration keeps the fields, never the password.
  EXPECT_EQ(FConfig->AppSettings().UserCode(), QStringLiteral("demo"));
  EXPECT_EQ(FConfig->AppSettings().AccountName(), QStringLiteral("试用帐套"));
  // Saved first, so that the search covers the bytes on disk: it finds the password under whatever
  // key it might have been written.
  FConfig->Save();
  QFile file(FConfig->FileName());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_FALSE(file.readAll().contains("demo01"));
}

// Each step puts right what the step before was refused for, so that the next check is reached:
// first the name, then the suite, then the password.
TEST_F(LoginFormTest, RefusalsKeepTheDialogOpen) {
  auto f = Open();
  EXPECT_EQ(f->edtUserCode->text(), QStringLiteral("Admin"));  // the configuration's default
  // Empty user code.
  Type(f->edtUserCode, QString());
  f->btn_OkClick();
  // Fatal, because last() must not be called on an empty list.
  ASSERT_FALSE(FDialogs.Texts().isEmpty());
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("登录名称：不允许为空！"));
  // No suite chosen.
  Type(f->edtUserCode, QStringLiteral("demo"));
  f->cboAccounts->clear();
  f->btn_OkClick();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("请选择一个登录帐套"));
  // A wrong password shows the server's message.
  f->cboAccountsEnter();
  f->cboAccounts->setCurrentIndex(0);
  Type(f->edtPassword, QStringLiteral("wrong"));
  f->btn_OkClick();
  EXPECT_NE(f->result(), int(mrOk));
  // The text is the server's own, so just the title and a non-empty message are pinned.
  EXPECT_EQ(FDialogs.Messages().back().Title, QStringLiteral("信息"));
  EXPECT_FALSE(FDialogs.Texts().last().isEmpty());
  EXPECT_TRUE(f->isHidden() || !f->isVisible());
}

TEST_F(LoginFormTest, PlatformVersionAndFolderChecks) {
  // Takes the business calls in place of the real server. Local suites are still listed from the
  // folder, without a call.
  TVelTestFakeServer fake;
  auto f = Open();
  Type(f->edtUserCode, QStringLiteral("demo"));
  f->cboAccountsEnter();
  f->cboAccounts->setCurrentIndex(0);
  // The server folder differs from the client folder: refused with the repair offer.
  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("CheckSystem"), [](const TVelFakeCall&) {
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.服务目录"), QStringLiteral("/elsewhere/"));
    p.SetValue(QStringLiteral("运行信息.平台版本"), QStringLiteral("5.0"));
    TVelCallResult r;
    r.result = 1;
    r.rstrs = p.Str();
    return r;
  });
  // Declines the repair offer, which opens inside btn_OkClick.
  FDialogs.QueueAnswer(mrNo);
  f->btn_OkClick();
  EXPECT_TRUE(FDialogs.Texts().last().startsWith(QStringLiteral("当前客户端所在目录为：\r\n") + Run()));
  // The one call is CheckSystem: neither listing the suites nor the refused attempt called
  // anything else.
  EXPECT_EQ(fake.CallCount(), 1);  // no log-on after a failed check

  // Replaces the first answer. The folder now matches, so the check goes on to the version, where
  // 4.0 meets the platform's 5.0.
  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("CheckSystem"), [this](const TVelFakeCall&) {
    TVelParameters p;
    p.SetValue(QStringLiteral("运行信息.服务目录"), Run());
    p.SetValue(QStringLiteral("运行信息.平台版本"), QStringLiteral("4.0"));
    TVelCallResult r;
    r.result = 1;
    r.rstrs = p.Str();
    return r;
  });
  f->btn_OkClick();
  EXPECT_EQ(FDialogs.Texts().last(), QStringLiteral("数据库要求的平台版本为 4.0，当前平台的版本为 5.0，系统无法运行。"));
  EXPECT_NE(f->result(), int(mrOk));
}

TEST_F(LoginFormTest, ServerSuitesComeFromGetAccLst) {
  TVelTestFakeServer fake;
  // The dialog's request goes over TCP to the service below, which runs in this same process and
  // so ends at this fake.
  fake.Answer(QStringLiteral("sys_system"), QStringLiteral("GetAccLst"), [](const TVelFakeCall&) {
    auto rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("帐套名称"), TVelFieldType::ftWideString, 50);
    rs->AddField(QStringLiteral("数据库类型"), TVelFieldType::ftWideString, 20);
    rs->AppendRecord({QStringLiteral("远程甲"), QStringLiteral("SqlServer")});
    rs->AppendRecord({QStringLiteral("远程乙"), QStringLiteral("Access")});
    TVelCallResult r;
    r.result = 1;
    r.rstrs = VarFromRecordset(rs);
    return r;
  });
  RegisterProxyClasses();
  TVelRemoteService service;
  // Port 0 lets the system choose a free port; ListeningPort() then tells which one the dialog has
  // to be given.
  service.SetPort(0);
  ASSERT_TRUE(service.Start());
  auto f = Open();
  Type(f->edtServerAddress, QStringLiteral("127.0.0.1"));
  Type(f->edtServerPort, QString::number(service.ListeningPort()));
  f->cboAccountsEnter();
  ASSERT_EQ(f->cboAccounts->count(), 2);
  EXPECT_EQ(f->cboAccounts->itemText(0), QStringLiteral("远程甲"));
  EXPECT_EQ(f->GetServerLocation(), QStringLiteral("127.0.0.1:") + QString::number(service.ListeningPort()));
  service.Stop();

  // Address 127.0.0.1 without a port lists the local suites.
  Type(f->edtServerPort, QString());
  // The fake would still answer with two suites, so a count of 1 shows that the list was read from
  // the folder and that the remote names were replaced, not added to.
  f->cboAccountsEnter();
  ASSERT_EQ(f->cboAccounts->count(), 1);
  EXPECT_EQ(f->cboAccounts->itemText(0), QStringLiteral("试用帐套"));
}

TEST_F(LoginFormTest, CancelWritesTheFieldsButNeverThePassword) {
  auto f = Open();
  Type(f->edtServerAddress, QStringLiteral("srv"));
  Type(f->edtServerPort, QStringLiteral(" 9009 "));
  Type(f->edtUserCode, QStringLiteral("someone"));
  Type(f->edtPassword, QString(70, QLatin1Char('a')));
  EXPECT_EQ(f->edtPassword->text(), QString(kVelPasswordMaxLength, QLatin1Char('a')));  // at most 64 characters
  // The location is built from the trimmed port, while the configuration below keeps " 9009 " as
  // typed.
  EXPECT_EQ(f->GetServerLocation(), QStringLiteral("srv:9009"));
  f->btn_Cancel->click();
  EXPECT_EQ(f->result(), int(mrCancel));
  EXPECT_EQ(FConfig->AppSettings().ServerAddress(), QStringLiteral("srv"));
  EXPECT_EQ(FConfig->AppSettings().ServerPort(), QStringLiteral(" 9009 "));
  EXPECT_EQ(FConfig->AppSettings().UserCode(), QStringLiteral("someone"));
  EXPECT_EQ(f->edtPassword->contextMenuPolicy(), Qt::NoContextMenu);
}

// 账套管理 from the log-on dialog, before anybody has logged on: a new
// suite is made from the installation's template and is listed at once.
TEST_F(LoginFormTest, ASuiteAddedBeforeAnyLogOn) {
  auto f = Open();
  EXPECT_FALSE(TVelParameters(f->GlobalParamstr()).Exists(QStringLiteral("产品信息.产品代码")));
  // Starts at -1, so that a handler that never ran cannot pass for a count. The expected 2 are the
  // demo suite and the new one.
  int rows = -1;
  // The handler runs in place of the manager's modal loop, and its return value becomes the modal
  // result. The editor's handler is queued inside it, before btnInsert is triggered, because the
  // trigger opens the editor and waits for it.
  FDialogs.QueueModal([&](QObject* o) {
    auto* manager = qobject_cast<Tfrm_Acc_mtn*>(o);
    // EXPECT with an explicit return, since ASSERT returns void and cannot be used in a lambda
    // that returns int.
    EXPECT_NE(manager, nullptr);
    if (!manager) return int(mrCancel);
    FDialogs.QueueModal([](QObject* e) {
      auto* editor = qobject_cast<Tfrm_Acc_Book_Edt*>(e);
      EXPECT_NE(editor, nullptr);
      if (!editor) return int(mrCancel);
      editor->edt_Name->setText(QStringLiteral("新公司"));
      QTest::mouseClick(editor->btn_Ok, Qt::LeftButton);
      return editor->result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
    });
    manager->btnInsert->trigger();
    rows = manager->lvAccounts->topLevelItemCount();
    return int(mrCancel);
  });
  f->btnAccountManagerClick();
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(rows, 2);
  EXPECT_TRUE(QFile::exists(Run() + QStringLiteral("Account/新公司/Velmor_新公司.mdb")));
  f->cboAccountsEnter();
  QStringList listed;
  // Looked up by name, so the test does not depend on where the new suite stands in the list.
  for (int i = 0; i < f->cboAccounts->count(); ++i) listed << f->cboAccounts->itemText(i);
  EXPECT_TRUE(listed.contains(QStringLiteral("新公司"))) << listed.join(QLatin1Char('|')).toStdString();

  // The new suite takes a log-on with the template's administrator.
  f->cboAccounts->setCurrentIndex(int(listed.indexOf(QStringLiteral("新公司"))));
  Type(f->edtUserCode, QStringLiteral("Admin"));
  Type(f->edtPassword, QStringLiteral("admin1"));
  f->btn_OkClick();
  EXPECT_EQ(f->result(), int(mrOk)) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// The log-on field takes whatever a change may set: a password of 8
// characters set through 修改密码 logs on through the dialog. The rule of
// a change (at least 6, at most 64 characters) holds on the server too,
// for a client that skips the dialog's own check.
TEST_F(LoginFormTest, ALongerPasswordSetByAChangeLogsOn) {
  const QVariant global = FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(global.isValid());
  {
    Tfrm_sys_chgpw change;
    change.SetGlobalParamstr(global);
    ASSERT_TRUE(change.FormInit());
    // The successful change comes last, because every round types demo01 as the old password. An
    // empty message marks the round that looks at the field's text and does not press the button.
    const struct {
      QString password;
      QString message;
    } cases[] = {
        {QStringLiteral("abc12"), QStringLiteral("新密码至少需要 6 个字符。")},
        {QString(65, QLatin1Char('x')).left(64) + QStringLiteral("y"), QString()},  // cut to 64 by the field
        {QStringLiteral("Longer8!"), QStringLiteral("密码修改成功")},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.password.toStdString());
      FDialogs.Clear();
      change.edt_OldPassword->setText(QStringLiteral("demo01"));
      change.edt_NewPassword->setText(c.password);
      change.edt_ConfirmPassword->setText(c.password);
      if (c.message.isEmpty()) {
        EXPECT_EQ(change.edt_NewPassword->text().size(), kVelPasswordMaxLength);
        continue;
      }
      change.btn_Ok->click();
      EXPECT_EQ(FDialogs.Texts(), QStringList{c.message});
    }
  }
  EXPECT_FALSE(FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("demo01")).isValid());

  auto f = Open();
  f->cboAccountsEnter();
  f->cboAccounts->setCurrentIndex(0);
  Type(f->edtUserCode, QStringLiteral("demo"));
  Type(f->edtPassword, QStringLiteral("Longer8!"));
  EXPECT_EQ(f->edtPassword->text(), QStringLiteral("Longer8!"));
  f->btn_OkClick();
  ASSERT_EQ(f->result(), int(mrOk)) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();

  // The server's own check, called past the dialog.
  const QVariant again = FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("Longer8!"));
  ASSERT_TRUE(again.isValid());
  // The lengths stand on both sides of the limits: 5 and 65 are refused, as is an empty password,
  // and exactly 64 is taken. Here an empty message means success.
  const struct {
    QString password;
    QString message;
  } server[] = {
      {QStringLiteral("12345"), QStringLiteral("新密码至少需要 6 个字符。")},
      {QString(65, QLatin1Char('p')), QStringLiteral("新密码不能超过 64 个字符。")},
      {QString(), QStringLiteral("新密码不能为空。")},
      {QString(64, QLatin1Char('p')), QString()},
  };
  // Follows the password in force. A refused change leaves it as it was, so each round sends a
  // valid old password and a refusal concerns the new one.
  QString current = QStringLiteral("Longer8!");
  for (const auto& c : server) {
    SCOPED_TRACE(c.password.size());
    Tcio_sys_system proxy{QString()};
    proxy.SetSilenceMode(true);
    TVelParameters session;
    session.SetValue(QStringLiteral("OldPassword"), current);
    session.SetValue(QStringLiteral("NewPassword"), c.password);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    const int result = proxy.ChgPasswd(again, QVariant(), session.Str(), rstno, rststr, rstrs);
    EXPECT_EQ(result != 0, c.message.isEmpty());
    if (!c.message.isEmpty()) { EXPECT_EQ(rststr, c.message); }
    if (result) current = c.password;
  }
  EXPECT_TRUE(FSuite.LogOn(QStringLiteral("demo"), QString(64, QLatin1Char('p'))).isValid());
}

// After failed attempts the server answers a log-on only after a pause:
// meanwhile the dialog shows a busy cursor and a line saying it waits, and
// "取消" still closes it.
TEST_F(LoginFormTest, AWaitingLogOnShowsItAndCanBeCancelled) {
  auto f = Open();
  // Needed here, as isVisible() on the busy line is true only within a shown window.
  f->show();
  f->cboAccountsEnter();
  f->cboAccounts->setCurrentIndex(0);
  Type(f->edtUserCode, QStringLiteral("demo"));
  Type(f->edtPassword, QStringLiteral("wrong1"));
  for (int i = 0; i < 4; ++i) f->btn_OkClick();  // past the threshold: the next answer waits
  ASSERT_NE(f->result(), int(mrOk));
  // Drops the refusals of the four attempts, so that the last check sees just what the cancelled
  // one shows.
  FDialogs.Clear();

  // Filled by the timer while btn_OkClick is still running; once it returns, the waiting state is
  // gone.
  bool sawWaiting = false;
  QString busyText;
  Qt::CursorShape cursor = Qt::ArrowCursor;
  // Looked at once the log-on itself waits (on a busy machine the server
  // check before it can take a while), or after five seconds at the latest.
  const QString loggingOn = QStringLiteral("正在登录，请稍候…");
  QElapsedTimer clock;
  QTimer look;
  look.setInterval(10);
  // Runs from the events handled while btn_OkClick waits. With the expected line showing it looks
  // at once; otherwise it tries again every 10 ms until 5000 ms have passed, then records what it
  // finds and cancels, so that a missing line fails the checks below.
  QObject::connect(&look, &QTimer::timeout, f.get(), [&] {
    const bool waitingToLogOn = f->Waiting() && f->lblBusy->isVisible() && f->lblBusy->text() == loggingOn;
    if (!waitingToLogOn && clock.elapsed() < 5000) return;
    look.stop();
    sawWaiting = f->Waiting();
    busyText = f->lblBusy->isVisible() ? f->lblBusy->text() : QString();
    // Without an override cursor the pointer is null and the arrow stays, which fails the
    // comparison.
    if (QApplication::overrideCursor()) cursor = QApplication::overrideCursor()->shape();
    f->btn_Cancel->click();
  });
  clock.start();
  look.start();
  f->btn_OkClick();
  // Covers a log-on that returned before the timer had its look.
  look.stop();
  EXPECT_TRUE(sawWaiting);
  EXPECT_EQ(busyText, loggingOn);
  EXPECT_EQ(cursor, Qt::BusyCursor);
  // Cancelling ends the wait inside btn_OkClick, which then returns with cursor, busy line and
  // waiting state all put back.
  EXPECT_EQ(f->result(), int(mrCancel));
  EXPECT_FALSE(f->Waiting());
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(f->lblBusy->isVisible());
  // The dropped answer shows no box.
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
}
