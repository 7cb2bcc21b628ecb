// The main window's tray icon and its hidden tool panel, kept apart from the
// window's layout and start-up.
#include "shell/widgets/App_Main_frm.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QVBoxLayout>

void Tfrm_App_Main::CreateToolPanel() {
  // The tool panel of the design: 36 pixels at the top, with the tool bar
  // and the reminder panel (129 pixels, right) in its body. The window
  // keeps it hidden; the function manager's tool bars live in the function
  // windows.
  pnl_toolbar = new QWidget(this);
  pnl_toolbar->setObjectName(QStringLiteral("pnl_toolbar"));
  pnl_toolbar->setFixedHeight(36);
  auto* column = new QVBoxLayout(pnl_toolbar);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* top = new QWidget(pnl_toolbar);
  top->setObjectName(QStringLiteral("pnl_toolbar_top"));
  auto* body = new QWidget(pnl_toolbar);
  body->setObjectName(QStringLiteral("pnl_toolbar_body"));
  auto* bottom = new QWidget(pnl_toolbar);
  bottom->setObjectName(QStringLiteral("pnl_toolbar_button"));
  column->addWidget(top);
  column->addWidget(body, 1);
  column->addWidget(bottom);
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  tb_tools = new QToolBar(body);
  tb_tools->setObjectName(QStringLiteral("tb_tools"));
  pnl_remind = new QWidget(body);
  pnl_remind->setObjectName(QStringLiteral("pnl_remind"));
  pnl_remind->setFixedWidth(129);
  row->addWidget(tb_tools, 1);
  row->addWidget(pnl_remind);
  pnl_toolbar->setVisible(false);
}

void Tfrm_App_Main::CreateTrayIcon() {
  // The tray menu: bring the window back, the two settings of the main
  // menu, and closing (which asks, as closing the window does).
  pm_tray = new QMenu(this);
  pm_tray->setObjectName(QStringLiteral("pm_tray"));
  connect(pm_tray->addAction(QStringLiteral("显示主窗口")), &QAction::triggered, this, [this] { ShowFromTray(); });
  pm_tray->addSeparator();
  connect(pm_tray->addAction(QStringLiteral("修改密码")), &QAction::triggered, this,
          [this] { InvokeMenuFunction(QStringLiteral("系统管理-修改密码")); });
  connect(pm_tray->addAction(QStringLiteral("个人设置")), &QAction::triggered, this,
          [this] { InvokeMenuFunction(QStringLiteral("系统管理-个人设置")); });
  pm_tray->addSeparator();
  connect(pm_tray->addAction(QStringLiteral("退出")), &QAction::triggered, this, [this] { close(); });
  // Where the desktop has no tray there is no icon, and nothing is said.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) return;
  RzTrayIcon1 = new QSystemTrayIcon(QApplication::windowIcon(), this);
  RzTrayIcon1->setObjectName(QStringLiteral("RzTrayIcon1"));
  RzTrayIcon1->setContextMenu(pm_tray);
  connect(RzTrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger) ShowFromTray();
  });
  // The design ships the icon disabled: made and wired, not shown.
  RzTrayIcon1->setVisible(false);
}

void Tfrm_App_Main::ShowFromTray() {
  showNormal();
  raise();
  activateWindow();
}
