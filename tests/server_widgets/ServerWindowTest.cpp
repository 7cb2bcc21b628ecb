// velmor-server's window on a copy of the demo suite, offscreen: caption,
// status bar, menus, the log view, the settings dialog with real TCP on the
// ports it sets, the close question, the account-suite choice and the
// autostart entry.
#include "ServerFolder.h"
#include "VelTestDialogs.h"
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "platform/com/VelBusinessServer.h"
#include "server/VelRemoteService.h"
#include "server/VelServerConfiguration.h"
#include "server/VelServerLog.h"
#include "server/VelService.h"
#include "server/startup/VelServerStartup.h"
#include "server/widgets/VelServerAccountSelectForm.h"
#include "server/widgets/VelServerConfigForm.h"
#include "server/widgets/VelServerMainForm.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QSettings>
#include <QStatusBar>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace VelServer;

namespace {

// A bare TCP connect, given up to two seconds. True says that something accepts connections on the
// port, not that it is this server; the tests use it for ports that should have gone quiet.
bool Answers(quint16 port) {
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), port);
  return s.waitForConnected(2000);
}

// CheckSystem through the server on that port.
bool CallsThrough(quint16 port) {
  TVelParameters g;
  // The location is given twice: to the session that CheckSystem receives, and to the proxy, which
  // needs it to reach the server.
  g.SetValue(QStringLiteral("帐套信息.帐套位置"), QStringLiteral("127.0.0.1:%1").arg(port));
  Tcio_sys_system proxy(QStringLiteral("127.0.0.1:%1").arg(port));
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Zero is the failure value. The error number and text are dropped here, so a false tells
  // nothing of the cause.
  return proxy.CheckSystem(g.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) != 0;
}

// CheckSystem and Login as Admin through the server, as the desktop's
// log-on dialog does; true when both succeed.
bool LogOnThrough(quint16 port) {
  const QString location = QStringLiteral("127.0.0.1:%1").arg(port);
  TVelParameters g;
  g.SetValue(QStringLiteral("帐套信息.帐套位置"), location);
  g.SetValue(QStringLiteral("帐套信息.帐套名称"), QStringLiteral("试用帐套"));
  Tcio_sys_system proxy(location);
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.CheckSystem(g.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) return false;
  // What CheckSystem handed back in rstrs joins the session before Login gets it, so the two calls
  // cannot change places, and a failed CheckSystem ends the log-on early.
  g.AddParamstr(rstrs);
  TVelParameters s;
  s.SetValue(QStringLiteral("UserCode"), QStringLiteral("Admin"));
  s.SetValue(QStringLiteral("Password"), QStringLiteral("admin1"));
  return proxy.Login(g.Str(), QVariant(), s.Str(), rstno, rststr, rstrs) != 0;
}

// The demo suite served by a window, as the program starts it.
class ServerWindow : public ::testing::Test {
protected:
  // The user settings and XDG_CONFIG_HOME are moved into FHome before anything else, so that the
  // autostart entry lands there and not in the home of whoever runs the tests. The port is written
  // to the folder's configuration before the start-up object is made on that folder; FPort is
  // therefore the number the tests expect in the status bar.
  void SetUp() override {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FHome.path());
    qputenv("XDG_CONFIG_HOME", FHome.path().toUtf8() + "/config");
    ASSERT_TRUE(FFolder.IsValid() && FFolder.AddDemo()) << "the staged program folder is missing";
    FPort = VelTestUnusedPort();
    FFolder.WriteConfig(QString(), FPort);
    FStartup = std::make_unique<TVelServerStartup>(TVelServerOptions{}, FFolder.Path());
    // Prepare gets no suite chooser: the folder holds the demo suite alone, so there is nothing to
    // ask. On a failure the recorded messages are printed as the reason.
    ASSERT_EQ(FStartup->Prepare({}), kExitOk) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  }
  // The window goes before the start-up object, since it was built on that object's configuration.
  // The local factory, the settings path and the environment variable belong to the whole process
  // and would otherwise reach into the next test.
  void TearDown() override {
    FWindow.reset();
    FStartup.reset();
    VelBusinessServer::SetLocalFactory({});
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString());
    qunsetenv("XDG_CONFIG_HOME");
  }
  // Built on first use and kept. After FWindow.reset() the next call makes a new window on the
  // same start-up object, which is how Autostart plays a restart. The global parameters have to be
  // set before FormInit.
  TfrmMain& Window() {
    if (!FWindow) {
      FWindow = std::make_unique<TfrmMain>(FStartup->Configuration());
      FWindow->SetGlobalParamstr(FStartup->Global().Str());
      FWindow->FormInit();
      FWindow->show();
    }
    return *FWindow;
  }
  // Goes through Window(), so asking for the service also builds the window when there is none
  // yet.
  TVelRemoteService& Remote() { return *Window().ServiceManager()->RemoteService(); }
  // Reads the list box the user sees. Events are processed first, so that lines still on their way
  // to it are counted in.
  QStringList ViewLines() {
    QApplication::processEvents();
    QStringList l;
    for (int i = 0; i < Window().ListBox1->count(); ++i) l << Window().ListBox1->item(i)->text();
    return l;
  }
  // Counts lines of the log itself, not of the list box, so it also finds lines written while the
  // display is off. A line holding the text twice counts once.
  int Count(const QString& text) {
    int n = 0;
    for (const QString& l : Window().Log().Lines()) n += l.contains(text) ? 1 : 0;
    return n;
  }
  // Opens 设置 and lets Drive fill the dialog; Drive's answer closes it.
  void Configure(const std::function<int(TfrmConfig&)>& drive) {
    // The answer has to be queued first, because trigger() runs the dialog and returns when it is
    // over. That is also why holding drive by reference works.
    FDialogs.QueueModal([&drive](QObject* o) { return drive(*qobject_cast<TfrmConfig*>(o)); });
    Window().mmi_config->trigger();
  }

  // Members are destroyed in reverse order: the folders and the dialog recorder outlast the
  // start-up object and the window.
  QTemporaryDir FHome;
  TVelDialogRecorder FDialogs;
  TServerFolder FFolder;
  quint16 FPort = 0;
  std::unique_ptr<TVelServerStartup> FStartup;
  std::unique_ptr<TfrmMain> FWindow;
};

// The OK button of the settings dialog: accepted or kept open.
int ClickOk(TfrmConfig& d) {
  // click() runs the handler before it returns. A refused value leaves the dialog without the
  // Accepted result; the caller then sees mrCancel, and the same answer ends the dialog.
  d.btn_ok->click();
  return d.result() == QDialog::Accepted ? mrOk : mrCancel;
}

}  // namespace

// ServerCaption is called without a window, so no fixture is needed. The third product has two
// opening brackets and gets 服务器 twice; the first has none and gets it once, at the end.
TEST(ServerCaption, ServerGoesAtTheEndOrBeforeEveryBracket) {
  const struct {
    const char* product;
    const char* caption;
  } cases[] = {
      {"Velmor 企业管理系统", "Velmor 企业管理系统服务器"},
      {"Velmor(试用版)", "Velmor服务器(试用版)"},
      {"Velmor(甲)管理(乙)", "Velmor服务器(甲)管理服务器(乙)"},
  };
  for (const auto& k : cases)
    EXPECT_EQ(TfrmMain::ServerCaption(QString::fromUtf8(k.product)), QString::fromUtf8(k.caption)) << k.product;
}

TEST_F(ServerWindow, ShowsTheSuiteThePortAndTheMenus) {
  TfrmMain& w = Window();
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Velmor 企业管理系统服务器"));
  EXPECT_EQ(w.Panels[0]->text(), QStringLiteral("账套: 试用帐套"));
  EXPECT_EQ(w.Panels[1]->text(), QStringLiteral("远程端口:%1[开启]").arg(FPort));
  EXPECT_EQ(w.Panels[2]->text(), QString());
  // The last panel is only required to show something; its text is not fixed here.
  EXPECT_FALSE(w.Panels[3]->text().isEmpty());
  // A real call backs up the [开启] shown in the second panel.
  EXPECT_TRUE(CallsThrough(FPort));
  EXPECT_TRUE(ViewLines().join(QLatin1Char('\n')).contains(QStringLiteral("服务器路径：") + FFolder.Path()));

  // The menu bar is flattened into one list: menu titles as they are, entries with two blanks in
  // front, and [v] after those that can be ticked. One comparison thus settles names, order and
  // ticks; a separator would show up as a line of two blanks.
  QStringList menus;
  for (QAction* m : w.menuBar()->actions()) {
    menus << m->text();
    for (QAction* a : m->menu()->actions()) menus << QStringLiteral("  ") + a->text() + (a->isCheckable() ? QStringLiteral(" [v]") : QString());
  }
  EXPECT_EQ(menus, (QStringList{QStringLiteral("文件(&F)"), QStringLiteral("  日志另存为..."), QStringLiteral("  退出(&X)"),
                                QStringLiteral("工具(&T)"), QStringLiteral("  设置(&O)..."), QStringLiteral("  显示系统日志 [v]"),
                                QStringLiteral("  开机自动运行(&A) [v]")}));
  EXPECT_EQ(w.pmi_exit->text(), QStringLiteral("退出Velmor 企业管理系统服务器"));

  // The three right-hand panels keep 120, 120 and 100, together 340, and the first takes what is
  // left: a status bar 500 wide leaves it 160.
  for (const int width : {500, 800, 1200}) {
    w.resize(width, 400);
    // The new layout is worked out in the event loop, so the widths are right only after this.
    QApplication::processEvents();
    EXPECT_EQ(w.Panels[1]->width(), 120) << width;
    EXPECT_EQ(w.Panels[2]->width(), 120) << width;
    EXPECT_EQ(w.Panels[3]->width(), 100) << width;
    EXPECT_EQ(w.Panels[0]->width(), w.statusBar()->width() - 340) << width;
  }
}

TEST_F(ServerWindow, TheLogView) {
  TfrmMain& w = Window();
  // setChecked does not count as a user's click, while trigger() below toggles the entry and runs
  // its command. Starting from off makes that click switch the log on, whatever the configuration
  // held.
  w.mmi_ShowLog->setChecked(false);
  w.Log().Write(QStringLiteral("第一行"));
  w.mmi_ShowLog->trigger();
  EXPECT_TRUE(FStartup->Configuration().ApplicationSettings().ShowLog());
  w.Log().Write(QStringLiteral("第二行"));
  QString view = ViewLines().join(QLatin1Char('\n'));
  // Switching the display on does not bring back lines written while it was off.
  EXPECT_FALSE(view.contains(QStringLiteral("第一行")));
  EXPECT_TRUE(view.contains(QStringLiteral("第二行")));

  // A log-on through the server with the log on.
  ASSERT_TRUE(LogOnThrough(FPort));
  // Each of the two calls (CheckSystem, Login) ends its lines once its
  // answer has gone out, which can be after the client has read it: the
  // view is still until both have come.
  EXPECT_TRUE(QTest::qWaitFor([&] {
    // The view is read anew on each poll, so the checks below work on the text that met the
    // condition.
    view = ViewLines().join(QLatin1Char('\n'));
    return view.count(QStringLiteral("End send result")) >= 2;
  }, 10000));
  for (const char* l : {"Begin Invoke: Tcio_sys_system.CheckSystem", "Begin Invoke: Tcio_sys_system.Login", "End Invoke",
                        "End send result"})
    EXPECT_TRUE(view.contains(QString::fromUtf8(l))) << l;
  // Under a real display (xvfb-run with QT_QPA_PLATFORM=xcb) the window can
  // be kept as a picture for the documentation.
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  if (!shots.isEmpty()) {
    w.resize(760, 420);
    QTest::qWait(300);
    EXPECT_TRUE(w.grab().save(shots + QStringLiteral("/velmor-server.png")));
  }

  // The list keeps 100 lines. With 101 new ones, everything older and 行 1 are pushed out, so it
  // begins at 行 2. Lines are compared by their end, as the part before the four blanks varies.
  for (int i = 1; i <= 101; ++i) w.Log().Write(QStringLiteral("行 %1").arg(i));
  const QStringList lines = ViewLines();
  ASSERT_EQ(lines.size(), 100);
  EXPECT_TRUE(lines.first().endsWith(QStringLiteral("    行 2")));
  EXPECT_TRUE(lines.last().endsWith(QStringLiteral("    行 101")));

  const QString file = FHome.filePath(QStringLiteral("服务器日志.txt"));
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<QFileDialog*>(o);
    EXPECT_EQ(d->nameFilters(), QStringList{QStringLiteral("文本文件 (*.txt)")});
    EXPECT_EQ(d->defaultSuffix(), QStringLiteral("txt"));
    d->selectFile(file);
    return int(mrOk);
  });
  w.mmi_SaveLog->trigger();
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The log is saved in GB18030, and each line, the last one too, ends in a single line feed.
  QStringDecoder gb("GB18030");
  // The file holds the view as it was saved: the save dialog runs the event
  // loop, where a late line of the log-on above can still arrive.
  EXPECT_EQ(QString(gb.decode(f.readAll())), ViewLines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST_F(ServerWindow, TheSettingsDialog) {
  TfrmMain& w = Window();
  w.mmi_ShowLog->setChecked(true);
  // The remote service logs this line on each successful start, so counting it shows whether a
  // restart took place.
  const QString started = QStringLiteral("远程连接  [日志] 启动成功");

  // The remote switch enables the port.
  Configure([](TfrmConfig& d) {
    EXPECT_TRUE(d.edt_remote_port->isEnabled());
    // The chat, mail and SMS services run in this server: their settings show.
    EXPECT_TRUE(d.edt_comm_port->isVisibleTo(&d));
    EXPECT_TRUE(d.PageControl1->isTabVisible(1));
    EXPECT_TRUE(d.PageControl1->isTabVisible(2));
    // Label and field follow the switch at once, before OK. The dialog is then cancelled, and the
    // check further down that the service is still enabled shows that this change was dropped.
    d.chk_remote->setChecked(false);
    EXPECT_FALSE(d.lbl_remote_port->isEnabled());
    EXPECT_FALSE(d.edt_remote_port->isEnabled());
    return int(mrCancel);
  });
  // 取消, or a wrong value: nothing changes and nothing restarts.
  const int starts = Count(started);
  // One value above the range, one below it, one that is not a number and one that is empty; all
  // four get the same message.
  for (const char* bad : {"70000", "0", "88x", ""}) {
    // Cleared on each pass, so that the comparison below allows exactly one message per bad value.
    FDialogs.Clear();
    Configure([bad](TfrmConfig& d) {
      d.edt_remote_port->setText(QString::fromUtf8(bad));
      const int r = ClickOk(d);
      EXPECT_EQ(r, mrCancel) << bad;
      return r;
    });
    EXPECT_EQ(FDialogs.Texts(), QStringList{QStringLiteral("远程服务端口号必须是 1 到 65535 之间的整数。")}) << bad;
  }
  // The refusal is checked at each level: the stored port and switch, the number of starts in the
  // log, and the port the service really listens on.
  EXPECT_EQ(FStartup->Configuration().RemoteServiceSettings().Port(), FPort);
  EXPECT_TRUE(FStartup->Configuration().RemoteServiceSettings().Enabled());
  EXPECT_EQ(Count(started), starts);
  EXPECT_EQ(Remote().ListeningPort(), FPort);

  // A new port: the service answers there and no longer on the old one.
  const quint16 next = VelTestUnusedPort();
  Configure([next](TfrmConfig& d) {
    d.edt_remote_port->setText(QString::number(next));
    return ClickOk(d);
  });
  EXPECT_EQ(w.Panels[1]->text(), QStringLiteral("远程端口:%1[开启]").arg(next));
  EXPECT_TRUE(CallsThrough(next));
  EXPECT_FALSE(Answers(FPort));

  // A taken port: the important line and [关闭]; the dialog mends it.
  QTcpServer taken;
  // Port 0 lets the system pick a free one. The listener lives until the end of the test, so the
  // port stays taken while the service tries it.
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  // With the display off, the error line below must still be in the log.
  w.mmi_ShowLog->setChecked(false);
  Configure([&](TfrmConfig& d) {
    d.edt_remote_port->setText(QString::number(taken.serverPort()));
    return ClickOk(d);
  });
  // The dialog accepts the number, since it lies in the range. That the port is taken shows only
  // when the service starts, and the new number is displayed all the same.
  EXPECT_EQ(w.Panels[1]->text(), QStringLiteral("远程端口:%1[关闭]").arg(taken.serverPort()));
  EXPECT_EQ(Count(QStringLiteral("远程连接  [异常] 启动时发生错误：端口 %1 已被其他程序占用").arg(taken.serverPort())), 1);
  Configure([next](TfrmConfig& d) {
    d.edt_remote_port->setText(QString::number(next));
    return ClickOk(d);
  });
  EXPECT_EQ(w.Panels[1]->text(), QStringLiteral("远程端口:%1[开启]").arg(next));
  EXPECT_TRUE(CallsThrough(next));
}

TEST_F(ServerWindow, TheCloseQuestion) {
  TfrmMain& w = Window();
  // 否 makes close() return false; the window stays up and the service goes on answering.
  FDialogs.QueueAnswer(mrNo);
  EXPECT_FALSE(w.close());
  ASSERT_EQ(FDialogs.Messages().size(), 1u);
  EXPECT_EQ(FDialogs.Messages()[0].Text, QStringLiteral("是否确定需要退出Velmor 企业管理系统服务器？"));
  EXPECT_EQ(FDialogs.Messages()[0].Title, QStringLiteral("信息"));
  EXPECT_TRUE(w.isVisible());
  EXPECT_TRUE(Remote().Enabled());
  EXPECT_TRUE(CallsThrough(FPort));

  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(w.close());
  // The service has stopped by the time close() returns; there is no wait before this check.
  EXPECT_FALSE(Remote().Enabled());
  EXPECT_FALSE(Answers(FPort));
  // Closing also writes the configuration, with the name of the served suite in it.
  EXPECT_TRUE(FFolder.ReadConfig().contains(QStringLiteral("AccountName=\"试用帐套\"")));
}

TEST_F(ServerWindow, AConfigurationThatCannotBeWrittenIsShownAtClose) {
  TfrmMain& w = Window();
  // Stands in for the real save and always fails. The window must close all the same, having shown
  // the error after the close question and logged it once.
  w.SetSaveHandler([] { throw EVelError(QStringLiteral("无法写入配置文件 /x：拒绝访问")); });
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(w.close());
  ASSERT_EQ(FDialogs.Texts().size(), 2);
  EXPECT_EQ(FDialogs.Texts()[1], QStringLiteral("无法写入配置文件 /x：拒绝访问"));
  EXPECT_EQ(Count(QStringLiteral("无法写入配置文件 /x：拒绝访问")), 1);
}

TEST_F(ServerWindow, Autostart) {
  // The entry's file name is the window caption, so it follows the product name; no entry may
  // appear under the program's own name.
  const QString entry = FHome.path() + QStringLiteral("/config/autostart/Velmor 企业管理系统服务器.desktop");
  const QString own = FHome.path() + QStringLiteral("/config/autostart/velmor-server.desktop");
  EXPECT_FALSE(Window().mmi_AutoRun->isChecked());
  Window().mmi_AutoRun->trigger();
  QFile f(entry);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(f.readAll());
  f.close();
  // The program path stands in double quotes on a line of its own.
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"%1\"\n").arg(QCoreApplication::applicationFilePath()))) << text.toStdString();
  EXPECT_TRUE(Window().IsAutoRun());
  EXPECT_FALSE(QFile::exists(own));

  // A restart reads it back.
  FDialogs.QueueAnswer(mrYes);
  FWindow->close();
  // Dropping the window makes the next Window() build a new one, whose tick can then no longer
  // come from the old menu entry.
  FWindow.reset();
  EXPECT_TRUE(Window().mmi_AutoRun->isChecked());
  Window().mmi_AutoRun->trigger();
  // Switching off deletes the entry instead of marking it as disabled.
  EXPECT_FALSE(QFile::exists(entry));

  // An entry whose program is gone reads as off.
  ASSERT_TRUE(VelWriteAutostart(QFileInfo(entry).fileName(), QStringLiteral("x"), true, FHome.path() + QStringLiteral("/gone")));
  EXPECT_FALSE(Window().IsAutoRun());
  // Quoting: a path with blanks and quotes comes back as it was.
  const QString odd = FHome.path() + QStringLiteral("/a \"b\" $c\\d");
  // The program has to exist, because an entry for a missing one reads as off and would hide a
  // quoting error.
  QFile(odd).open(QIODevice::WriteOnly);
  ASSERT_TRUE(VelWriteAutostart(QStringLiteral("odd.desktop"), QStringLiteral("x"), true, odd));
  EXPECT_TRUE(VelReadAutostart(QStringLiteral("odd.desktop"), odd));
}

TEST(AccountSelect, ChoosesOnlyASelectedRow) {
  TfrmAccountSelect d;
  d.Add(QStringLiteral("甲"));
  d.Add(QStringLiteral("乙"));
  d.show();
  EXPECT_EQ(d.windowTitle(), QStringLiteral("帐套选择"));
  EXPECT_EQ(d.Label1->text(), QStringLiteral("请选择当前服务器监控的帐套"));
  EXPECT_TRUE(d.lvAccounts->isHeaderHidden());
  // Showing the list selects nothing, so OK stays disabled until a row is made current.
  EXPECT_FALSE(d.btn_ok->isEnabled());
  QTreeWidgetItem* second = d.lvAccounts->topLevelItem(1);
  d.lvAccounts->setCurrentItem(second);
  EXPECT_TRUE(d.btn_ok->isEnabled());
  // The signal is sent by hand; it accepts the dialog without OK being pressed.
  emit d.lvAccounts->itemDoubleClicked(second, 0);
  EXPECT_EQ(d.result(), QDialog::Accepted);
  EXPECT_EQ(d.SelectedName(), QStringLiteral("乙"));
}

TEST(AccountSelect, TheStartUpAsksAndCancelEndsIt) {
  TServerFolder folder;
  ASSERT_TRUE(folder.IsValid() && folder.AddLocal(QStringLiteral("甲")) && folder.AddLocal(QStringLiteral("乙")));
  // drive plays the user in the dialog, status is what Prepare must return and served the suite
  // name it must leave behind, empty after a cancel.
  struct Case {
    const char* name;
    std::function<int(TfrmAccountSelect&)> drive;
    int status;
    QString served;
  } cases[] = {
      {"cancel", [](TfrmAccountSelect& d) { d.BitBtn2->click(); return d.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel); },
       kStartCancelled, QString()},
      {"double-click",
       [](TfrmAccountSelect& d) {
         EXPECT_EQ(d.lvAccounts->topLevelItemCount(), 2);
         QTreeWidgetItem* item = d.lvAccounts->findItems(QStringLiteral("甲"), Qt::MatchExactly).value(0);
         // A real double click makes the row current by itself; the bare signal does not, so that
         // is done first.
         d.lvAccounts->setCurrentItem(item);
         emit d.lvAccounts->itemDoubleClicked(item, 0);
         return d.result() == QDialog::Accepted ? int(mrOk) : int(mrCancel);
       },
       kExitOk, QStringLiteral("甲")},
  };
  for (const Case& k : cases) {
    // A new recorder for each case, so that one dialog and no message are counted for this start
    // alone.
    TVelDialogRecorder dialogs;
    dialogs.QueueModal([&k](QObject* o) { return k.drive(*qobject_cast<TfrmAccountSelect*>(o)); });
    TVelServerStartup startup(TVelServerOptions{}, folder.Path());
    startup.Configuration().SetUseAutoRun(false);
    EXPECT_EQ(startup.Prepare(ChooseSuiteInDialog), k.status) << k.name;
    // Clears the process-wide factory while the start-up object still exists, so nothing of this
    // pass is left for the next one.
    VelBusinessServer::SetLocalFactory({});
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << k.name;
    EXPECT_EQ(dialogs.ModalCount(), 1) << k.name;
    EXPECT_EQ(startup.SuiteName(), k.served) << k.name;
  }
}
