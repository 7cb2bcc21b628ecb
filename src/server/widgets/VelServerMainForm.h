#pragma once
// velmor-server's window: the served suite, the remote port's state and the
// local address in the status bar, the latest log lines, the menus for the
// log, the settings and the start with the desktop session, and a tray icon
// where the session offers a tray.
//
// Its life follows the server's start-up: the constructor (FormCreate)
// registers the proxy classes and makes the log; FormInit takes the global
// values and makes the service manager; every show (FormShow) restarts the
// services; closing asks first, then stops the services and writes the
// configuration while the window is still visible.
#include "core/VelParameters.h"

#include <QMainWindow>
#include <functional>
#include <memory>

class QAction;
class QCloseEvent;
class QLabel;
class QListWidget;
class QMenu;
class QShowEvent;
class QSystemTrayIcon;
class TVelLog;
class TVelServiceManager;

namespace VelServer {
class TVelConfigurationManager;
}

class TfrmMain : public QMainWindow {
  Q_OBJECT

public:
  explicit TfrmMain(VelServer::TVelConfigurationManager& Configuration, QWidget* Parent = nullptr);
  ~TfrmMain() override;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  // Stores the value with its connection strings expanded.
  void SetGlobalParamstr(const QVariant& Value);
  void FormInit();

  void RestartServices();
  void ShowServiceState();
  // The status bar's panels 1-3 keep their widths; panel 0 takes the rest.
  void FormResize();

  // The start with the desktop session: an autostart entry named by the
  // application title that runs this program.
  bool IsAutoRun() const;
  void SetAutoRun(bool On);
  static QString AutoRunEntryName(const QString& Title);

  // "产品信息.产品名称" with "服务器" appended, or put before every "(".
  static QString ServerCaption(const QString& ProductName);

  // Stops the services, writes the configuration and closes without the
  // question (SIGTERM from the system).
  void CloseWithoutQuestion();

  // Writes the configuration at close (default: AccountName, then Save).
  void SetSaveHandler(std::function<void()> Handler) { FSaveHandler = std::move(Handler); }

  TVelLog& Log() const { return *FLog; }
  TVelServiceManager* ServiceManager() const { return FServiceManager.get(); }

  QListWidget* ListBox1 = nullptr;
  QLabel* Panels[4] = {};
  QAction* mmi_SaveLog = nullptr;
  QAction* mmi_exit = nullptr;
  QAction* mmi_config = nullptr;
  QAction* mmi_ShowLog = nullptr;
  QAction* mmi_AutoRun = nullptr;
  QSystemTrayIcon* RzTrayIcon1 = nullptr;
  QAction* pmi_exit = nullptr;

  // The status bar's panel widths at creation.
  static constexpr int kPanelWidths[4] = {50, 120, 120, 100};

protected:
  void showEvent(QShowEvent* Event) override;
  void closeEvent(QCloseEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

private:
  void AddLines(const QStringList& Lines);
  void mmi_configClick();
  void mmi_SaveLogClick();
  void FormDestroy();

  VelServer::TVelConfigurationManager& FConfiguration;
  std::unique_ptr<TVelLog> FLog;
  TVelParameters FGlobalParam;
  std::unique_ptr<TVelServiceManager> FServiceManager;
  std::unique_ptr<QMenu> FTrayMenu;
  std::function<void()> FSaveHandler;
  bool FClosed = false;
};

// The local address for the status bar: the first IPv4 address of an
// interface that is up and not the loopback.
QString VelLocalIPAddress();
