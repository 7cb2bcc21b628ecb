/*
 * Runs the server's window from start-up to shutdown around one service manager. The caller sets
 * the global values before FormInit, which builds the caption from them and creates the manager.
 * Showing the window then refreshes the services, as does accepting the settings dialog. Every way
 * out leads to FormDestroy, which stops the services before the configuration is written; FClosed
 * makes a second pass through it harmless. Log lines travel from FLog by signal to AddLines and
 * into the list box.
 */
#include "server/widgets/VelServerMainForm.h"

#include "base/VelError.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "server/VelChatService.h"
#include "server/VelRemoteService.h"
#include "server/VelServerConfiguration.h"
#include "server/VelServerLog.h"
#include "server/VelService.h"
#include "server/widgets/VelServerConfigForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QNetworkInterface>
#include <QStatusBar>
#include <QSystemTrayIcon>

QString VelLocalIPAddress() {
  for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
    if (!(i.flags() & QNetworkInterface::IsUp) || (i.flags() & QNetworkInterface::IsLoopBack)) continue;
    for (const QNetworkAddressEntry& e : i.addressEntries())
      if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) return e.ip().toString();
  }
  // Reached when no interface that is up, other than the loopback, has an IPv4 address, as on a
  // machine without a network.
  return QStringLiteral("127.0.0.1");
}

TfrmMain::TfrmMain(VelServer::TVelConfigurationManager& Configuration, QWidget* Parent)
    : QMainWindow(Parent), FConfiguration(Configuration) {
  setWindowTitle(QStringLiteral("VELMOR_SERVER"));
  resize(640, 420);
  ListBox1 = new QListWidget(this);
  ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
  setCentralWidget(ListBox1);
  for (int i = 0; i < 4; ++i) {
    Panels[i] = new QLabel(this);
    Panels[i]->setFixedWidth(kPanelWidths[i]);
    statusBar()->addWidget(Panels[i]);
  }
  statusBar()->setSizeGripEnabled(false);

  QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
  mmi_SaveLog = file->addAction(QStringLiteral("日志另存为..."), this, &TfrmMain::mmi_SaveLogClick);
  mmi_exit = file->addAction(QStringLiteral("退出(&X)"), this, &QWidget::close);
  QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
  mmi_config = tools->addAction(QStringLiteral("设置(&O)..."), this, &TfrmMain::mmi_configClick);
  mmi_ShowLog = tools->addAction(QStringLiteral("显示系统日志"));
  mmi_ShowLog->setCheckable(true);
  mmi_AutoRun = tools->addAction(QStringLiteral("开机自动运行(&A)"));
  mmi_AutoRun->setCheckable(true);
  // Connected before setChecked below, so a stored "on" is written back once with the same value;
  // a stored "off" changes nothing and emits no signal.
  connect(mmi_ShowLog, &QAction::toggled, this,
          [this](bool on) { FConfiguration.ApplicationSettings().SetShowLog(on); });
  // Uses triggered, which setChecked does not emit: FormInit can tick the item from the present
  // state without rewriting the autostart entry.
  connect(mmi_AutoRun, &QAction::triggered, this, [this](bool on) { SetAutoRun(on); });

  // FormCreate.
  RegisterProxyClasses();
  QGuiApplication::setApplicationDisplayName(windowTitle());
  mmi_ShowLog->setChecked(FConfiguration.ApplicationSettings().ShowLog());
  // The log is made and connected here so that the lines FormInit writes already reach the list
  // box.
  FLog = std::make_unique<TVelLog>(&FConfiguration.ApplicationSettings());
  connect(FLog.get(), &TVelLog::LinesAdded, this, &TfrmMain::AddLines);

  FTrayMenu = std::make_unique<QMenu>();
  // The exit action exists even without a tray, so its text can be set here and in FormInit
  // without a null check.
  pmi_exit = FTrayMenu->addAction(QString(), this, &QWidget::close);
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    RzTrayIcon1 = new QSystemTrayIcon(QApplication::windowIcon(), this);
    RzTrayIcon1->setContextMenu(FTrayMenu.get());
    connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
      if (r != QSystemTrayIcon::Trigger && r != QSystemTrayIcon::DoubleClick) return;
      showNormal();
      raise();
      activateWindow();
    });
    RzTrayIcon1->show();
  }
  pmi_exit->setText(QStringLiteral("退出") + windowTitle());
}

TfrmMain::~TfrmMain() { FormDestroy(); }

void TfrmMain::SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(ExpandConnectionString(Value)); }

// Only the ASCII "(" counts: "ABC" becomes "ABC服务器" and "ABC(X)" becomes "ABC服务器(X)", while a
// full-width "（" leaves the suffix at the end.
QString TfrmMain::ServerCaption(const QString& ProductName) {
  QString caption = ProductName;
  if (!caption.contains(QLatin1Char('(')))
    caption += QStringLiteral("服务器");
  else
    caption.replace(QLatin1Char('('), QStringLiteral("服务器("));
  return caption;
}

// Needs the global values from SetGlobalParamstr first. The title comes before everything else
// because the exit text, the tooltip and the autostart entry's name are all taken from
// windowTitle().
void TfrmMain::FormInit() {
  // The database dialect was chosen by the start-up with the system check.
  setWindowTitle(ServerCaption(FGlobalParam.GetValue(QStringLiteral("产品信息.产品名称")).toString()));
  QGuiApplication::setApplicationDisplayName(windowTitle());
  pmi_exit->setText(QStringLiteral("退出") + windowTitle());
  if (RzTrayIcon1) RzTrayIcon1->setToolTip(windowTitle());
  const QString suite = FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套名称")).toString();
  FLog->Write(QStringLiteral("账套名称：") + suite);
  FLog->Write(QStringLiteral("服务器路径：") + FConfiguration.ApplicationPath(), true);
  if (!FConfiguration.ReadError().isEmpty())
    FLog->Write(QStringLiteral("配置文件无法读取，关闭时将写入新的配置文件：") + FConfiguration.ReadError(), true);
  mmi_AutoRun->setChecked(IsAutoRun());
  FServiceManager = std::make_unique<TVelServiceManager>(&FConfiguration, FLog.get());
  // The manager receives the global values before Initialize, and the chat service is added only
  // after that.
  FServiceManager->SetGlobalParamstr(GlobalParamstr());
  FServiceManager->Initialize();
  FServiceManager->AddService<TVelChatService>();
  Panels[0]->setText(QStringLiteral("账套: ") + suite);
  Panels[3]->setText(VelLocalIPAddress());
  ShowServiceState();
}

// Does nothing before FormInit has made the manager, so an earlier show is harmless.
void TfrmMain::RestartServices() {
  if (FServiceManager) FServiceManager->Refresh();
}

// Without a manager or a remote service the panel keeps its previous text.
void TfrmMain::ShowServiceState() {
  if (FServiceManager && FServiceManager->RemoteService())
    Panels[1]->setText(FServiceManager->RemoteService()->Description());
}

// A status bar 640 wide leaves 640 - 120 - 120 - 100 = 300 for panel 0. A bar narrower than the
// other three gives 0 rather than a negative width.
void TfrmMain::FormResize() {
  int rest = statusBar()->width();
  for (int i = 1; i < 4; ++i) rest -= Panels[i]->width();
  Panels[0]->setFixedWidth(qMax(0, rest));
}

void TfrmMain::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  // Shown by the program, not restored by the window manager.
  if (Event->spontaneous()) return;
  RestartServices();
  ShowServiceState();
}

void TfrmMain::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  FormResize();
}

// FClosed means the shutdown work is already done, so a repeated close is accepted without a
// second question.
void TfrmMain::closeEvent(QCloseEvent* Event) {
  if (FClosed) {
    Event->accept();
    return;
  }
  const int answer = VelDialogs::MessageBox(QStringLiteral("是否确定需要退出") + windowTitle() + QStringLiteral("？"),
                                            QStringLiteral("信息"), TVelMsgIcon::Warning, mbYes | mbNo);
  // Any answer but yes, including a dismissed box, keeps the window and its services running.
  if (answer != mrYes) {
    Event->ignore();
    return;
  }
  // Stopping and writing happen while the window is still there, so a
  // failure to write can be shown.
  FormDestroy();
  // FormDestroy returns early without setting the flag when there is no service manager, so it is
  // set here as well.
  FClosed = true;
  if (RzTrayIcon1) RzTrayIcon1->hide();
  Event->accept();
}

// Once FormInit has run, FormDestroy leaves FClosed set, and the closeEvent raised by close() then
// accepts at once.
void TfrmMain::CloseWithoutQuestion() {
  FormDestroy();
  if (RzTrayIcon1) RzTrayIcon1->hide();
  close();
}

// Does its work at most once, and only after FormInit: without a manager nothing is stopped or
// saved. The destructor calls it too, as a last resort when the window was never closed.
void TfrmMain::FormDestroy() {
  if (FClosed || !FServiceManager) return;
  FServiceManager->Stop();
  ShowServiceState();
  try {
    // A save handler replaces both default steps, so it has to set the account name itself if that
    // is wanted.
    if (FSaveHandler) {
      FSaveHandler();
    } else {
      FConfiguration.ApplicationSettings().SetAccountName(
          FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套名称")).toString());
      FConfiguration.Save();
    }
  } catch (const EVelError& e) {
    // The error is reported here and goes no further, because an exception leaving the destructor
    // would end the program. FClosed is still set below, so a failed save is not tried again.
    FLog->Write(e.Message(), true);
    VelDialogs::ShowWarning(e.Message());
  }
  FClosed = true;
}

void TfrmMain::AddLines(const QStringList& Lines) {
  // New lines go to the end, so trimming takes the oldest from the top. takeItem hands over
  // ownership, hence the delete.
  ListBox1->addItems(Lines);
  while (ListBox1->count() > TVelLog::kMaxLines) delete ListBox1->takeItem(0);
  ListBox1->scrollToBottom();
}

void TfrmMain::mmi_configClick() {
  TfrmConfig dialog(FConfiguration, this);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  RestartServices();
  ShowServiceState();
}

void TfrmMain::mmi_SaveLogClick() {
  QFileDialog dialog(this, QStringLiteral("日志另存为"));
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilter(QStringLiteral("文本文件 (*.txt)"));
  // A name typed without an extension, such as "log", is saved as "log.txt".
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  if (VelDialogs::ExecModal(&dialog) != mrOk || dialog.selectedFiles().isEmpty()) return;
  try {
    FLog->Save(dialog.selectedFiles().first());
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
  }
}

// A "/" would act as a path separator in the file name: "A/B" becomes "A_B.desktop".
QString TfrmMain::AutoRunEntryName(const QString& Title) {
  QString name = Title;
  name.replace(QLatin1Char('/'), QLatin1Char('_'));
  return name + QStringLiteral(".desktop");
}

bool TfrmMain::IsAutoRun() const {
  return VelServer::VelReadAutostart(AutoRunEntryName(windowTitle()), QCoreApplication::applicationFilePath());
}

void TfrmMain::SetAutoRun(bool On) {
  const QString entry = AutoRunEntryName(windowTitle());
  // Unticking removes the entry only when it starts this program.
  if (!On && !VelServer::VelReadAutostart(entry, QCoreApplication::applicationFilePath())) return;
  VelServer::VelWriteAutostart(entry, windowTitle(), On, QCoreApplication::applicationFilePath());
}
