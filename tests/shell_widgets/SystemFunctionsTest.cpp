#include "DemoSuite.h"
#include "MainWindowDriver.h"
#include "VelTestDialogs.h"
#include "admin/widgets/sys_backup_frm.h"
#include "admin/widgets/sys_functions.h"
#include "core/VelClock.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "shell/widgets/App_Main_frm.h"

#include <QDesktopServices>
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

// Stands in for the desktop's browser: records what it is asked to open.
class TUrlCatcher : public QObject {
  Q_OBJECT

public:
  QList<QUrl> Urls;
public slots:
  void Open(const QUrl& url) { Urls << url; }
};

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
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("请指定备份路径"), QStringLiteral("数据备份完成")}));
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

// 个人设置 in the tree and in the 设置 menu names a registered function.
TEST_F(SystemFunctionsTest, PersonalSettingsIsAFunctionOfTheCatalogue) {
  auto f = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  ASSERT_TRUE(f);
  OpenFromTree(*f, QStringLiteral("个人设置"));
  for (QAction* a : f->mnuSettings->actions())
    if (a->text() == QStringLiteral("个人设置")) a->trigger();
  for (const QString& text : FDialogs.Texts()) EXPECT_FALSE(text.startsWith(QStringLiteral("无法找到指定的类"))) << text.toStdString();
  EXPECT_EQ(FDialogs.Texts(), (QStringList{QStringLiteral("当前功能正在开发中。"), QStringLiteral("当前功能正在开发中。")}));
}

// The web site function opens http and https addresses only, in the
// desktop's browser; a file, a program or another scheme is refused.
TEST_F(SystemFunctionsTest, WebsiteOpensWebAddressesOnly) {
  TUrlCatcher browser;
  for (const char* scheme : {"http", "https", "file", "mailto", "ftp"})
    QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &browser, "Open");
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
    browser.Urls.clear();
    FDialogs.Clear();
    TVelParameters g;
    g.SetValue(QStringLiteral("服务商信息.网址"), QString::fromUtf8(c.address));
    Tsys_website website;
    website.SetGlobalParamstr(g.Str());
    website.Execute();
    if (c.opened) {
      EXPECT_EQ(browser.Urls, QList<QUrl>{QUrl(QString::fromUtf8(c.opened))});
      EXPECT_TRUE(FDialogs.Texts().isEmpty());
    } else {
      EXPECT_TRUE(browser.Urls.isEmpty());
      EXPECT_EQ(FDialogs.Texts().size(), 1);
    }
  }
  for (const char* scheme : {"http", "https", "file", "mailto", "ftp"}) QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
}

#include "SystemFunctionsTest.moc"
