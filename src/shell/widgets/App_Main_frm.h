#pragma once
// The main window: the function tree on the left, the open functions in the
// host panel with their tabs, the menus and the status bar. It creates the
// long-lived runtime objects after log-on and frees them when it closes.
#include "core/VelParameters.h"
#include "shell/widgets/App_Manual_frm.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QLabel;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QTreeWidget;
class QWidget;
class TVelConfigurationManager;
class TVelFunctionManager;
class TVelFunctionProvider;
class TVelGlobalObjects;
class TVelGrantManager;
class TVelCommunicator;
class TVelSchemaProvider;
class TVelNotifyService;

class Tfrm_App_Main : public QMainWindow {
  Q_OBJECT

public:
  // Config is the configuration manager of the session; the window frees it.
  explicit Tfrm_App_Main(std::unique_ptr<TVelConfigurationManager> Config, QWidget* parent = nullptr);
  ~Tfrm_App_Main() override;

  QVariant GlobalParamstr() const { return GlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { GlobalParam.SetStr(Value); }
  void FormInit();

  TVelFunctionManager* FunctionManager() const { return FFunctionManager.get(); }
  TVelCommunicator* Communicator() const { return FCommunicator.get(); }
  TVelConfigurationManager* Configuration() const { return FConfig.get(); }

  QTreeWidget* tvFunctions;
  QWidget* pnl_tabs;
  QWidget* pnl_host;
  QLabel* StatusPanels[5];
  QMenu* mnuSettings;
  QMenu* mnuHelp;
  // The tray icon (none where the desktop has no tray; made but not shown,
  // as the design ships it) and its menu; the hidden tool panel.
  QSystemTrayIcon* RzTrayIcon1 = nullptr;
  QMenu* pm_tray = nullptr;
  QWidget* pnl_toolbar = nullptr;
  QToolBar* tb_tools = nullptr;
  QWidget* pnl_remind = nullptr;

  // Closes every function, saves the configuration and logs off; true when
  // the user confirmed (or Confirm is false).
  bool CloseSession(bool Confirm);
  // 帮助 → 操作手册: the manual of the Help folder, or a box saying it is missing.
  void ShowManual();
  Tfrm_App_Manual* Manual() const { return FManual; }
  // A notice of the chat service in the first status panel until the next
  // one or a click on it: "内部短信" with "<sender>：<subject>" reads
  // "收到<sender>的内部短信：<subject>".
  void ShowNotice(const QString& Kind, const QString& Text);

protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void InvokeMenuFunction(const QString& FunctionName);
  void CreateToolPanel();  // App_Main_tray.cpp
  void CreateTrayIcon();
  void ShowFromTray();
  void FreeObjects();

  TVelParameters GlobalParam;
  TVelParameters SessionParam;
  std::unique_ptr<TVelConfigurationManager> FConfig;
  std::unique_ptr<TVelGlobalObjects> FGlobalObjects;
  std::unique_ptr<TVelSchemaProvider> FSchemaProvider;
  std::unique_ptr<TVelCommunicator> FCommunicator;
  std::unique_ptr<TVelFunctionProvider> FFunctionProvider;
  std::unique_ptr<TVelGrantManager> FGrantManager;
  std::unique_ptr<TVelFunctionManager> FFunctionManager;
  std::unique_ptr<TVelNotifyService> FNotifyService;
  bool FClosed = false;
  QPointer<Tfrm_App_Manual> FManual;

public:
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
