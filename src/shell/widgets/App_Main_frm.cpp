/*
 * Builds the application's main window, creates the service objects of a logged-on session and
 * ends that session again. The constructor publishes the configuration, registers the function
 * classes and lays out the widgets. FormInit needs the global parameters set and creates the
 * services in order of dependence, publishing them, except the communicator, through process-wide
 * setters. Closing the window goes through CloseSession, which closes the functions, saves the
 * settings and logs off. The destructor calls FreeObjects, which withdraws the published pointers
 * and destroys the services.
 */
#include "shell/widgets/App_Main_frm.h"
#include "controls/VelWindowBehaviour.h"
#include "shell/widgets/Acc_Switch_frm.h"
#include "shell/widgets/App_Manual_frm.h"

#include "admin/widgets/sys_functions.h"
#include "base/VelClock.h"
#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/VelNotifyService.h"
#include "runtime/VelSchemaProvider.h"
#include "shell/VelCommunicator.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "actions/widgets/VelInsertActions.h"
#include "reports/widgets/VelReportClasses.h"
#include "workflow/widgets/VelWorkflowClasses.h"
#include "statements/widgets/VelStatementClasses.h"
#include "runtime/widgets/VelLookupProvider.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "shell/App_Classes.h"
#include "shell/App_Classes_MEK.h"
#include "shell/App_Classes_VOD.h"
#include "shell/VelTimeParameters.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "modules/production/widgets/VelProductionClasses.h"
#include "modules/trade/widgets/VelTradeClasses.h"
#include "devtools/widgets/VelDevtoolsClasses.h"
#include "devtools/widgets/VelActionTest.h"
#include "platform/devices/widgets/VelDeviceForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLabel>
#include <QMenuBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTreeWidget>
#include <QVBoxLayout>

// Config may be null; later uses test for that, and the window then works without saved settings
// or auto-run functions.
Tfrm_App_Main::Tfrm_App_Main(std::unique_ptr<TVelConfigurationManager> Config, QWidget* parent)
    : QMainWindow(parent), FConfig(std::move(Config)) {
  setWindowTitle(QStringLiteral("Velmor"));
  resize(1024, 700);
  // Number edits select their text on focus, windows open on their parent's screen.
  VelInstallWindowBehaviour();

  // Published before the registrations and widgets below, so that code they run can already reach
  // the configuration.
  if (FConfig) SetVelConfiguration(FConfig.get());
  RegisterRuntimeClasses();
  RegisterActionClasses();
  RegisterWorkflowClasses();
  RegisterReportClasses();
  RegisterDevtoolsClasses();
  RegisterStatementClasses();
  // Record editors made from now on look records up in the selection windows.
  VelInstallLookupProvider();
  RegisterBusinessClasses();
  RegisterSystemClasses();
  RegisterDatabaseSwitchClass();
  RegisterVodClasses();
  RegisterMekClasses();
  RegisterProductionClasses();
  RegisterTradeClasses();
  RegisterHrClasses();
  // The definition test classes come last.
  RegisterTestClasses();

  auto* splitter = new QSplitter(Qt::Horizontal, this);
  tvFunctions = new QTreeWidget(splitter);
  tvFunctions->setHeaderHidden(true);
  auto* right = new QWidget(splitter);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->setSpacing(0);
  pnl_tabs = new QWidget(right);
  pnl_tabs->setVisible(false);
  pnl_host = new QWidget(right);
  pnl_host->setAutoFillBackground(true);
  pnl_host->setBackgroundRole(QPalette::Dark);
  rightLayout->addWidget(pnl_tabs);
  rightLayout->addWidget(pnl_host, 1);
  // 241 + 783 = 1024, the initial window width. With the stretch factor on the right side, extra
  // width goes to the function windows and not to the tree.
  splitter->setSizes({241, 783});
  splitter->setStretchFactor(1, 1);
  setCentralWidget(splitter);

  // Width 0 marks the notice panel: it has no minimum and takes the stretch. The other four need
  // 300 + 150 + 120 + 120 = 690 pixels, which leaves it roughly 330 of 1024. Only this panel gets
  // the event filter, for clearing it by a click.
  const int widths[] = {0, 300, 150, 120, 120};
  for (int i = 0; i < 5; ++i) {
    StatusPanels[i] = new QLabel(this);
    if (widths[i]) StatusPanels[i]->setMinimumWidth(widths[i]);
    statusBar()->addWidget(StatusPanels[i], i == 0 ? 1 : 0);
    if (i == 0) StatusPanels[i]->installEventFilter(this);
  }

  mnuSettings = menuBar()->addMenu(QStringLiteral("设置(&S)"));
  // The function is looked up by name at the moment of the click, so these entries can be built
  // before FormInit has created the function manager.
  connect(mnuSettings->addAction(QStringLiteral("修改密码")), &QAction::triggered, this,
          [this] { InvokeMenuFunction(QStringLiteral("系统管理-修改密码")); });
  connect(mnuSettings->addAction(QStringLiteral("个人设置")), &QAction::triggered, this,
          [this] { InvokeMenuFunction(QStringLiteral("系统管理-个人设置")); });
  // This till's devices: a local setting of the machine, no function of the suite.
  connect(mnuSettings->addAction(QStringLiteral("收银设备")), &QAction::triggered, this, [this] {
    Tfrm_dev_settings dialog(this);
    VelDialogs::ExecModal(&dialog);
  });
  connect(mnuSettings->addAction(QStringLiteral("模拟设备")), &QAction::triggered, this,
          [this] { Tfrm_dev_simulator::ShowSimulator(this); });
  mnuHelp = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
  connect(mnuHelp->addAction(QStringLiteral("操作手册")), &QAction::triggered, this, &Tfrm_App_Main::ShowManual);
  connect(mnuHelp->addAction(QStringLiteral("关于...")), &QAction::triggered, this,
          [this] { InvokeMenuFunction(QStringLiteral("系统管理-关于系统")); });
  CreateToolPanel();
  CreateTrayIcon();
}

// FreeObjects runs while the child widgets still exist; the function manager was given the menu
// bar, tabs, host and tree and has to go before them.
Tfrm_App_Main::~Tfrm_App_Main() { FreeObjects(); }

// The function manager holds a plain pointer to the global objects and therefore goes before them.
// Each global pointer is cleared only if it still refers to this window's object, so one set by
// somebody else survives. The configuration is just withdrawn here; the member itself is destroyed
// later with the window.
void Tfrm_App_Main::FreeObjects() {
  // Every process-wide reference is cleared before its object goes; the
  // message service goes first.
  if (VelNotifyService() == FNotifyService.get()) SetVelNotifyService(nullptr);
  FNotifyService.reset();
  FCommunicator.reset();
  if (VelFunctionManager() == FFunctionManager.get()) SetVelFunctionManager(nullptr);
  FFunctionManager.reset();
  if (VelFunctionProvider() == FFunctionProvider.get()) SetVelFunctionProvider(nullptr);
  FFunctionProvider.reset();
  if (VelGrantManager() == FGrantManager.get()) SetVelGrantManager(nullptr);
  FGrantManager.reset();
  if (VelSchemaProvider() == FSchemaProvider.get()) SetVelSchemaProvider(nullptr);
  FSchemaProvider.reset();
  if (VelGlobalObjects() == FGlobalObjects.get()) SetVelGlobalObjects(nullptr);
  FGlobalObjects.reset();
  if (VelConfiguration() == FConfig.get()) SetVelConfiguration(nullptr);
}

// Does nothing until FormInit has created the function manager.
void Tfrm_App_Main::InvokeMenuFunction(const QString& FunctionName) {
  if (FFunctionManager) FFunctionManager->Invoke(FunctionName);
}

void Tfrm_App_Main::ShowManual() {
  // An open manual is brought to the front instead of being opened a second time.
  if (FManual) {
    FManual->show();
    FManual->raise();
    FManual->activateWindow();
    return;
  }
  FManual = Tfrm_App_Manual::Open(this, GlobalParam.GetValue(QStringLiteral("运行信息.Help目录")).toString());
}

void Tfrm_App_Main::FormInit() {
  // The time parameters come first, because the objects below are handed GlobalParam.Str() as it
  // is at that moment.
  VelFillTimeParameters(GlobalParam, VelToday());
  const QString product = GlobalParam.GetValue(QStringLiteral("产品信息.产品名称")).toString();
  // The caption stands as given: an application display name would make
  // the platform append it to every window title.
  QString caption = product + QStringLiteral(" - ") + GlobalParam.GetValue(QStringLiteral("用户单位.中文名称")).toString();
  if (GlobalParam.GetValue(QStringLiteral("运行信息.调试模式")).toString() == QStringLiteral("是"))
    caption += QStringLiteral(" [调试模式]");
  setWindowTitle(caption);

  if (FConfig) {
    FConfig->SetGlobalParamstr(GlobalParam.Str());
    FConfig->Read();
  }

  FGlobalObjects = std::make_unique<TVelGlobalObjects>();
  // Published before Initialize, so that code running inside it can find the object through the
  // global pointer.
  SetVelGlobalObjects(FGlobalObjects.get());
  FGlobalObjects->SetGlobalParamstr(GlobalParam.Str());
  FGlobalObjects->Initialize();

  FSchemaProvider = std::make_unique<TVelSchemaProvider>();
  SetVelSchemaProvider(FSchemaProvider.get());
  FSchemaProvider->SetGlobalParamstr(GlobalParam.Str());

  FCommunicator = std::make_unique<TVelCommunicator>();
  FCommunicator->SetGlobalParamstr(GlobalParam.Str());
  // The callback uses this window, so the communicator must not outlive it; FreeObjects destroys
  // it in time.
  FCommunicator->SetOnNotice([this](const QString& kind, const QString& text) { ShowNotice(kind, text); });
  FCommunicator->Initialize();

  FFunctionProvider = std::make_unique<TVelFunctionProvider>();
  SetVelFunctionProvider(FFunctionProvider.get());
  FFunctionProvider->SetGlobalParamstr(GlobalParam.Str());
  // The function list comes from the global objects, so their Initialize must have run before
  // this.
  FFunctionProvider->SetFunctions(FGlobalObjects->Functions());

  FGrantManager = std::make_unique<TVelGrantManager>();
  SetVelGrantManager(FGrantManager.get());
  FGrantManager->SetGlobalParamstr(GlobalParam.Str());
  FGrantManager->Initialize();

  FFunctionManager = std::make_unique<TVelFunctionManager>(FGlobalObjects.get());
  SetVelFunctionManager(FFunctionManager.get());
  FFunctionManager->SetGlobalParamstr(GlobalParam.Str());
  // The menu, tabs, host and tree are handed over before Initialize, which follows once they are
  // all in place.
  FFunctionManager->SetMainMenu(menuBar());
  FFunctionManager->SetTabsContainer(pnl_tabs);
  FFunctionManager->SetFormHost(pnl_host);
  FFunctionManager->SetFunctionTree(tvFunctions);
  FFunctionManager->Initialize();

  // The message service of the log-on (the message centre's delete and
  // "不再提醒"); it takes the schema of 系统管理-系统消息 on first use.
  FNotifyService = std::make_unique<TVelNotifyService>();
  FNotifyService->SetGlobalParamstr(GlobalParam.Str());
  SetVelNotifyService(FNotifyService.get());

  QString suite = QStringLiteral("账套:") + GlobalParam.GetValue(QStringLiteral("帐套信息.帐套名称")).toString();
  const QString location = GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString();
  // Only a suite on a server shows its location: suite "A" on "srv1" reads "账套:A [服务器:srv1]", a
  // local one just "账套:A".
  if (!location.trimmed().isEmpty()) suite += QStringLiteral(" [服务器:") + location + QStringLiteral("]");
  StatusPanels[1]->setText(suite);
  StatusPanels[2]->setText(QStringLiteral("机器:") + GetLocalComputerName());
  StatusPanels[3]->setText(QStringLiteral("日期:") + VelToday().toString(QStringLiteral("yyyy-MM-dd")));
  StatusPanels[4]->setText(QStringLiteral("用户:") + GlobalParam.GetValue(QStringLiteral("用户信息.用户姓名")).toString());
  // Handles pending events, so that the window can be painted before the auto-run functions start.
  QApplication::processEvents();
  QApplication::processEvents();

  // Comes last because the functions rely on the services above. Blank names in the setting are
  // skipped.
  if (FConfig)
    for (const QString& name : FConfig->AppSettings().AutoRunFunctions())
      if (!name.trimmed().isEmpty()) FFunctionManager->Invoke(name);
}

// Answers false only when the user declines; nothing has been changed by then. Once the session is
// closed, further calls answer true without asking or logging off again.
bool Tfrm_App_Main::CloseSession(bool Confirm) {
  if (FClosed) return true;
  if (Confirm && VelDialogs::MessageBox(QStringLiteral("是否确定需要退出") +
                                            GlobalParam.GetValue(QStringLiteral("产品信息.产品名称")).toString() +
                                            QStringLiteral("？"),
                                        QStringLiteral("信息"), TVelMsgIcon::Question, mbYes | mbNo) != mrYes)
    return false;
  // Set before any work is done, so that a call arriving while the functions are being closed
  // returns at once.
  FClosed = true;
  if (FFunctionManager) FFunctionManager->CloseAll();
  if (FConfig) {
    // A failed save is shown as a warning, and logging off still follows.
    try {
      FConfig->Save();
    } catch (const EVelError& e) {
      VelDialogs::ShowWarning(e.Message());
    }
  }
  try {
    Tcio_sys_system proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
    proxy.SetSilenceMode(true);
    // The user's face, trends and settings travel with the log-off call, so they must be in
    // SessionParam before Logout reads it.
    if (FConfig) {
      SessionParam.SetValue(QStringLiteral("sFace"), FConfig->UserInfo().Face);
      SessionParam.SetValue(QStringLiteral("sTrends"), FConfig->UserInfo().Trends);
      SessionParam.SetValue(QStringLiteral("sConfig"), FConfig->RemoteXml());
    }
    proxy.Logout(GlobalParam.Str(), QVariant(), SessionParam.Str(), rstno, rststr, rstrs);
  } catch (...) {
    // Logging off never keeps the window from closing.
  }
  return true;
}

void Tfrm_App_Main::closeEvent(QCloseEvent* e) {
  // After an earlier CloseSession this answers true immediately, so the user is not asked a second
  // time.
  if (!CloseSession(true)) {
    e->ignore();
    return;
  }
  e->accept();
}

// Text of an internal message has the form sender, full-width colon, message. For "甲：你好" the colon
// is at 1, so left(1) gives "甲" and mid(2) gives "你好". With no colon, or nothing before it, the
// notice takes the general form of kind and text. Both values go into one arg call, so a "%2"
// inside the sender is not replaced.
void Tfrm_App_Main::ShowNotice(const QString& Kind, const QString& Text) {
  const qsizetype colon = Text.indexOf(QStringLiteral("："));
  if (Kind == QStringLiteral("内部短信") && colon > 0)
    StatusPanels[0]->setText(QStringLiteral("收到%1的内部短信：%2").arg(Text.left(colon), Text.mid(colon + 1)));
  else
    StatusPanels[0]->setText(Kind.isEmpty() ? Text : Kind + QStringLiteral("：") + Text);
}

// A click on the notice panel clears it. The event is passed on and not swallowed, so the label
// still handles it as usual.
bool Tfrm_App_Main::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == StatusPanels[0] && Event->type() == QEvent::MouseButtonPress) StatusPanels[0]->clear();
  return QMainWindow::eventFilter(Watched, Event);
}
