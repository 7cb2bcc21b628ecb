#include "DemoSuite.h"
#include "MainWindowDriver.h"
#include "VelTestDialogs.h"
#include "admin/widgets/sys_about_frm.h"
#include "admin/widgets/sys_backup_frm.h"
#include "admin/widgets/sys_chgpw_frm.h"
#include "admin/widgets/sys_data_carry_frm.h"
#include "controls/VelEdit.h"
#include "admin/widgets/sys_user_config_frm.h"
#include "core/VelConfiguration.h"
#include "admin/widgets/sys_functions.h"
#include "base/VelClock.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "shell/widgets/App_Main_frm.h"

#include <QApplication>
#include <QClipboard>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTabWidget>
#include <QCheckBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The system functions of 系统管理 on a copy of the staged demo suite,
// served by the in-process business server.
class SystemFunctionsTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(FSuite.IsValid()) << "the staged demo suite is missing (VELMOR_STAGE_DIR)"; }

  // The main window of a log-on, shown.
  std::unique_ptr<Tfrm_App_Main> LogOn(const QString& user = QStringLiteral("Admin"), const QString& password = QStringLiteral("admin1")) {
    const QVariant global = FSuite.LogOn(user, password);
    EXPECT_TRUE(global.isValid());
    if (!global.isValid()) return nullptr;
    auto f = OpenMainWindow(FSuite, global);
    f->resize(1000, 700);
    f->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(f.get()));
    return f;
  }

  // Double-clicks the node of that function under 系统管理.
  void OpenFromTree(Tfrm_App_Main& f, const QString& function) {
    QTreeWidgetItem* node = SystemNode(f, function);
    ASSERT_NE(node, nullptr) << function.toStdString();
    DoubleClickNode(f, node);
  }

  // The demo suite's database, opened directly.
  std::unique_ptr<TVelConnection> SuiteDb() const {
    return TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + FSuite.Run() +
                                QStringLiteral("Account/试用帐套/Velmor_试用帐套.mdb"));
  }

  // Triggers the menu item of that text in that menu.
  static void TriggerMenu(QMenu* menu, const QString& text) {
    QAction* found = nullptr;
    for (QAction* a : menu->actions())
      if (a->text() == text) found = a;
    ASSERT_NE(found, nullptr) << text.toStdString();
    found->trigger();
  }

  TVelDemoSuite FSuite;
  TVelDialogRecorder FDialogs;
};

}  // namespace

// 数据备份 and 数据还原 open from the tree as modal windows in server mode:
// the backup writes the server's backup into the chosen folder, the
// restore sends it back and the suite is as it was at the backup.
TEST_F(SystemFunctionsTest, BackupAndRestoreFromTheTree) {
  auto f = LogOn();
  ASSERT_TRUE(f);
  QTemporaryDir folder;
  const QString expected = folder.path() + QStringLiteral("/Velmor-") + VelToday().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".VelAccess");

  FDialogs.QueueModal([&](QObject* o) {
    auto* b = qobject_cast<Tfrm_sys_backup*>(o);
    EXPECT_NE(b, nullptr);
    if (!b) return int(mrCancel);
    EXPECT_EQ(b->windowTitle(), QStringLiteral("数据备份"));
    b->btn_Run->click();  // no folder yet
    b->edt_path->setText(folder.path() + QLatin1Char('/'));
    b->btn_Run->click();
    return int(mrCancel);
  });
  OpenFromTree(*f, QStringLiteral("数据备份"));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("请指定备份路径"), QStringLiteral("数据备份完成，文件已保存为：") + expected}));
  ASSERT_TRUE(QFileInfo::exists(expected));
  EXPECT_TRUE(f->FunctionManager()->OpenedForms().empty());  // modal, not a tab

  // A row written after the backup is gone after the restore.
  SuiteDb()->ExecuteNative(QStringLiteral("INSERT INTO sys_log (sUserName) VALUES ('后来的')"));
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* r = qobject_cast<Tfrm_sys_restore*>(o);
    EXPECT_NE(r, nullptr);
    if (!r) return int(mrCancel);
    EXPECT_EQ(r->windowTitle(), QStringLiteral("数据还原"));
    // Cancel at the warning restores nothing; OK restores.
    r->edt_path->setText(expected);
    FDialogs.QueueAnswer(mrCancel);
    r->btn_Run->click();
    FDialogs.QueueAnswer(mrOk);
    r->btn_Run->click();
    EXPECT_TRUE(r->btn_Run->isEnabled());
    return int(mrCancel);
  });
  OpenFromTree(*f, QStringLiteral("数据还原"));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("系统还原后将不可恢复,请做好数据备份.是否继续??"),
                                           QStringLiteral("系统还原后将不可恢复,请做好数据备份.是否继续??"), QStringLiteral("数据还原完成")}));
  EXPECT_TRUE(SuiteDb()->Query(QStringLiteral("SELECT 1 FROM sys_log WHERE sUserName = '后来的'"))->IsEmpty());
}

// 个人设置 from the tree: the personal values the server keeps for the
// user, edited in place in their list; the mail account of the client
// configuration with the server looked up by the mail domain; the log-on
// tip. 确定 saves both, 取消 neither.
TEST_F(SystemFunctionsTest, PersonalSettingsSaveTheValuesAndTheMailAccount) {
  SuiteDb()->ExecuteNative(
      QStringLiteral("INSERT INTO sys_user_param (sUserName, sName, sValue) VALUES ('演示用户', '默认部门', '销售部'), ('演示用户', '常用仓库', '一号仓')"));
  QFile smtp(FSuite.Run() + QStringLiteral("SMTPServer.txt"));
  ASSERT_TRUE(smtp.open(QIODevice::WriteOnly));
  smtp.write("<servers><server name=\"other.example\"/><server name=\"velmor.example\" smtp=\"smtp.velmor.example\"/></servers>");
  smtp.close();
  auto f = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(f);

  auto enter = [](QWidget* w) {
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(w, &in);
  };
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_user_config*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("个人设置"));
    EXPECT_EQ(w->pgc_Pages->tabText(w->pgc_Pages->currentIndex()), QStringLiteral("个人信息"));
    QTreeWidget* list = w->lv_UserInfo;
    EXPECT_EQ(list->topLevelItemCount(), 2);
    if (list->topLevelItemCount() != 2) return int(mrCancel);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("常用仓库"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("销售部"));
    // Selecting a row puts its value into the editor; typing changes the row.
    list->setCurrentItem(list->topLevelItem(1));
    EXPECT_FALSE(w->edt_Inplace->isHidden());
    EXPECT_EQ(w->edt_Inplace->text(), QStringLiteral("销售部"));
    w->edt_Inplace->setText(QStringLiteral("市场部"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("市场部"));
    list->setCurrentItem(list->topLevelItem(0));
    EXPECT_EQ(w->edt_Inplace->text(), QStringLiteral("一号仓"));
    EXPECT_EQ(list->topLevelItem(1)->text(1), QStringLiteral("市场部"));

    // Entering 服务器地址 and 用户名 fills them from the mail address.
    const struct {
      const char* mail;
      const char* host;
      const char* user;
    } cases[] = {
        {"wang@Velmor.Example ", "smtp.velmor.example", "wang"},
        {"wang@other.example", "", "wang"},   // listed without a server
        {"nobody", "", "先前"},                // no "@": the user name stays
        {"li@velmor.example", "smtp.velmor.example", "li"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.mail);
      w->edt_UserMail->setText(QString::fromUtf8(c.mail));
      w->edt_Host->setText(QStringLiteral("先前"));
      w->edt_UserName->setText(QStringLiteral("先前"));
      enter(w->edt_Host);
      enter(w->edt_UserName);
      EXPECT_EQ(w->edt_Host->text(), QString::fromUtf8(c.host));
      EXPECT_EQ(w->edt_UserName->text(), QString::fromUtf8(c.user));
    }
    EXPECT_EQ(w->edt_Password->echoMode(), QLineEdit::Password);
    w->edt_Port->setText(QStringLiteral("二十五"));
    w->chk_ShowTip->setChecked(true);
    w->btn_Ok->click();
    return w->result();
  });
  OpenFromTree(*f, QStringLiteral("个人设置"));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  TVelRecordsetPtr saved = SuiteDb()->Query(QStringLiteral("SELECT sValue FROM sys_user_param WHERE sUserName = '演示用户' AND sName = '默认部门'"));
  ASSERT_FALSE(saved->IsEmpty());
  saved->First();
  EXPECT_EQ(saved->AsString(0), QStringLiteral("市场部"));
  TVelConfigurationManager* config = f->Configuration();
  EXPECT_EQ(config->Email().UserMail(), QStringLiteral("li@velmor.example"));
  EXPECT_EQ(config->Email().Host(), QStringLiteral("smtp.velmor.example"));
  EXPECT_EQ(config->Email().UserName(), QStringLiteral("li"));
  EXPECT_EQ(config->Email().Port(), 25);  // not a number
  EXPECT_TRUE(config->AppSettings().ShowTipWhenLogin());

  // Without the server list, entering 服务器地址 empties it; 取消 keeps the
  // configuration as it was. The 设置 menu opens the same function.
  ASSERT_TRUE(QFile::remove(smtp.fileName()));
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_user_config*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->edt_Host->text(), QStringLiteral("smtp.velmor.example"));
    enter(w->edt_Host);
    EXPECT_TRUE(w->edt_Host->text().isEmpty());
    w->btn_Cancel->click();
    return w->result();
  });
  TriggerMenu(f->mnuSettings, QStringLiteral("个人设置"));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_EQ(config->Email().Host(), QStringLiteral("smtp.velmor.example"));
}

// 数据结转: the date comes from the server while the session has none,
// 设置 stores it on the server and in the session, so that the next
// opening in the same run shows it without asking the server again.
TEST_F(SystemFunctionsTest, CarryForwardDateIsStoredAndKeptForTheRun) {
  auto f = LogOn();
  ASSERT_TRUE(f);
  auto setStored = [this](const char* date) {
    SuiteDb()->ExecuteNative(QStringLiteral("UPDATE sys_param SET sValue = ? WHERE sSystem = '系统管理' AND sName = '结转日期'"),
                             {QString::fromUtf8(date)});
  };
  auto stored = [this] {
    TVelRecordsetPtr rs = SuiteDb()->Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = '系统管理' AND sName = '结转日期'"));
    rs->First();
    return rs->IsEmpty() ? QStringLiteral("(none)") : rs->AsString(0);
  };
  setStored("2025-12-31");
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_data_carry*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("数据结转"));
    EXPECT_EQ(w->dat_date->_Value().toString(), QStringLiteral("2025-12-31"));
    w->dat_date->Set_Value(QStringLiteral("2026-06-30"));
    w->btn_Set->click();
    w->btn_Cancel->click();
    return w->result();
  });
  OpenFromTree(*f, QStringLiteral("数据结转"));
  EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("结转日期设置成功，结转日期将在软件重启后生效。")});
  EXPECT_EQ(stored(), QStringLiteral("2026-06-30"));

  setStored("2020-01-01");
  FDialogs.Clear();
  QString shown;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_data_carry*>(o);
    if (w) shown = w->dat_date->_Value().toString();
    return int(mrCancel);
  });
  OpenFromTree(*f, QStringLiteral("数据结转"));
  EXPECT_EQ(shown, QStringLiteral("2026-06-30"));
  EXPECT_EQ(stored(), QStringLiteral("2020-01-01"));
}

// The stand-in of an unfinished function shows the function's parameter
// text, or the general notice.
TEST_F(SystemFunctionsTest, DevelopingFunctionShowsItsNotice) {
  for (const char* parameter : {"", "盘点功能将在下一版提供。"}) {
    FDialogs.Clear();
    TVelParameters g;
    g.SetValue(QStringLiteral("功能信息.功能参数"), QString::fromUtf8(parameter));
    Tsys_developing_error function;
    function.SetGlobalParamstr(g.Str());
    function.Execute();
    EXPECT_EQ(FDialogs.Texts(), QStringList{*parameter ? QString::fromUtf8(parameter) : QStringLiteral("当前功能正在开发中。")});
  }
}

// The web site function opens http and https addresses only, in the
// desktop's browser; a file, a program or another scheme is refused.
TEST_F(SystemFunctionsTest, WebsiteOpensWebAddressesOnly) {
  const struct {
    const char* address;
    const char* opened;  // null: refused
  } cases[] = {
      {"https://www.velmor.example/support", "https://www.velmor.example/support"},
      {"http://velmor.example", "http://velmor.example"},
      {" www.velmor.example ", "http://www.velmor.example"},
      {"file:///etc/passwd", nullptr},
      {"/usr/bin/xterm", nullptr},
      {"ftp://velmor.example/x", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.address);
    FDialogs.Clear();
    TVelParameters g;
    g.SetValue(QStringLiteral("服务商信息.网址"), QString::fromUtf8(c.address));
    Tsys_website website;
    website.SetGlobalParamstr(g.Str());
    website.Execute();
    if (c.opened) {
      EXPECT_EQ(FDialogs.Urls(), QStringList{QString::fromUtf8(c.opened)});
      EXPECT_TRUE(FDialogs.Texts().isEmpty());
    } else {
      EXPECT_TRUE(FDialogs.Urls().isEmpty());
      EXPECT_EQ(FDialogs.Texts().size(), 1);
    }
  }
}

// 设置 → 修改密码: the server checks the old password; a confirmation that
// differs is refused before anything is sent; after the change the user
// logs on with the new password as typed and not with the old one. No
// password is ever part of a message.
TEST_F(SystemFunctionsTest, ChangeOwnPasswordFromTheMenu) {
  auto f = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(f);
  const struct {
    const char* oldPw;
    const char* newPw;
    const char* confirm;
    const char* message;
    bool closes;
  } cases[] = {
      {"nope99", "N3wPw7", "N3wPw7", "原密码错误。", false},
      {"demo01", "N3wPw7", "N3wPw8", "两次新密码输入不一致,请重新输入新密码", false},
      {"demo01", "", "", "新密码不能为空。", false},
      // Passwords are case-sensitive: the confirmation must match exactly.
      {"demo01", "N3wPw7", "n3wpw7", "两次新密码输入不一致,请重新输入新密码", false},
      {"demo01", "N3wPw7", "N3wPw7", "密码修改成功", true},
  };
  int modalResult = -1;
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_chgpw*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("修改密码"));
    for (QLineEdit* e : {w->edt_OldPassword, w->edt_NewPassword, w->edt_ConfirmPassword}) EXPECT_EQ(e->echoMode(), QLineEdit::Password);
    for (const auto& c : cases) {
      SCOPED_TRACE(c.message);
      FDialogs.Clear();
      w->edt_OldPassword->setText(QString::fromUtf8(c.oldPw));
      w->edt_NewPassword->setText(QString::fromUtf8(c.newPw));
      w->edt_ConfirmPassword->setText(QString::fromUtf8(c.confirm));
      w->btn_Ok->click();
      EXPECT_EQ(FDialogs.Texts(), QStringList{QString::fromUtf8(c.message)});
      EXPECT_EQ(w->result() == QDialog::Accepted, c.closes);
    }
    modalResult = w->result();
    return modalResult;
  });
  TriggerMenu(f->mnuSettings, QStringLiteral("修改密码"));
  EXPECT_EQ(modalResult, int(mrOk));
  for (const TVelMessageRequest& m : FDialogs.Messages())
    for (const char* secret : {"N3wPw7", "n3wpw7", "demo01", "nope99"}) EXPECT_FALSE(m.Text.contains(QLatin1String(secret)));

  EXPECT_FALSE(FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("demo01")).isValid());
  EXPECT_FALSE(FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("n3wpw7")).isValid());
  EXPECT_TRUE(FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("N3wPw7")).isValid());
  // The stored credential is a hash, not the password.
  EXPECT_TRUE(SuiteDb()->Query(QStringLiteral("SELECT 1 FROM sys_credential WHERE sHash LIKE '%N3wPw7%'"))->IsEmpty());

  // 取消 closes without a call.
  FDialogs.Clear();
  FDialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_chgpw*>(o);
    if (w) w->btn_Cancel->click();
    return w ? w->result() : int(mrCancel);
  });
  OpenFromTree(*f, QStringLiteral("修改密码"));
  EXPECT_EQ(FDialogs.ModalCount(), 1);
  EXPECT_TRUE(FDialogs.Texts().isEmpty());
  EXPECT_TRUE(FSuite.LogOn(QStringLiteral("demo"), QStringLiteral("N3wPw7")).isValid());
}

// 帮助 → 关于... and the tree's 关于系统 show the product from the suite's
// parameters; the web label opens the provider's site, the support number
// goes to the clipboard.
TEST_F(SystemFunctionsTest, AboutShowsTheProductAndOpensTheWebSite) {
  SuiteDb()->ExecuteNative(
      QStringLiteral("UPDATE sys_param SET sValue = 'https://www.velmor.example/' WHERE sSystem = '服务商信息' AND sName = '网址'"));
  SuiteDb()->ExecuteNative(QStringLiteral("UPDATE sys_param SET sValue = 'service@velmor.example' WHERE sSystem = '服务商信息' AND sName = '邮箱'"));
  TVelRecordsetPtr stored = SuiteDb()->Query(QStringLiteral("SELECT sValue FROM sys_param WHERE sSystem = '运行信息' AND sName = '帐套标识'"));
  ASSERT_FALSE(stored->IsEmpty());
  stored->First();
  const QString identity = stored->AsString(0);
  ASSERT_FALSE(identity.isEmpty());
  auto f = LogOn();
  ASSERT_TRUE(f);
  auto about = [&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_About*>(o);
    EXPECT_NE(w, nullptr);
    if (!w) return int(mrCancel);
    EXPECT_EQ(w->windowTitle(), QStringLiteral("关于"));
    EXPECT_EQ(w->lbl_ProductName->text(), QStringLiteral("Velmor 企业管理系统"));
    EXPECT_EQ(w->lbl_ProductVersion->text(), QStringLiteral("5.0"));
    EXPECT_EQ(w->lbl_ProgramVersion->text(), QStringLiteral("5.0.01"));
    EXPECT_FALSE(w->lbl_ReleaseDate->text().isEmpty());
    EXPECT_EQ(w->lbl_Web->text(), QStringLiteral("https://www.velmor.example/"));
    EXPECT_EQ(w->lbl_Mail->text(), QStringLiteral("service@velmor.example"));

    // The mouse over the web label: red and underlined; away: blue again.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w->lbl_Web, &enter);
    EXPECT_EQ(w->lbl_Web->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_TRUE(w->lbl_Web->font().underline());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(w->lbl_Web, &leave);
    EXPECT_EQ(w->lbl_Web->palette().color(QPalette::WindowText), QColor(Qt::blue));
    EXPECT_FALSE(w->lbl_Web->font().underline());

    for (QLabel* link : {w->lbl_Web, w->lbl_Mail}) {
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(link, &release);
    }
    // A mail text that is more than one address (a query with attachments
    // or further recipients) opens nothing.
    const QString mail = w->lbl_Mail->text();
    for (const char* bad : {"service@velmor.example?attach=/etc/passwd", "service@velmor.example&attach=~/.ssh/id_rsa",
                            "a@velmor.example,b@velmor.example", "service@velmor.example#x", "service@velmor.example%3Fattach=x"}) {
      w->lbl_Mail->setText(QString::fromUtf8(bad));
      QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
      QApplication::sendEvent(w->lbl_Mail, &release);
    }
    w->lbl_Mail->setText(mail);
    // The support number is the suite's identity.
    EXPECT_EQ(w->lbl_SupportNo->text(), identity);
    QApplication::clipboard()->clear();
    w->btn_CopySupportNo->click();
    EXPECT_EQ(QApplication::clipboard()->text(), identity);
    w->btn_Close->click();
    return w->result();
  };
  FDialogs.QueueModal(about);
  TriggerMenu(f->mnuHelp, QStringLiteral("关于..."));
  FDialogs.QueueModal(about);
  OpenFromTree(*f, QStringLiteral("关于系统"));
  EXPECT_EQ(FDialogs.ModalCount(), 2);
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  const QStringList once{QStringLiteral("https://www.velmor.example/"), QStringLiteral("mailto:service@velmor.example")};
  EXPECT_EQ(FDialogs.Urls(), once + once);
}

