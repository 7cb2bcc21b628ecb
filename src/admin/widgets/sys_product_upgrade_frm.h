#pragma once
// "产品升级": moves the data of an older database into the logged-on suite.
// 连接 names the old database (a suite file, a legacy Access file or a
// PostgreSQL database); the suite's upgrade items show as a tree, system
// products under 系统表升级 and business products under 业务表升级, the
// product matching the old database's version ticked. 检查 checks the
// ticked items against their tables, 升级 checks and then runs them, each
// item whole or not at all, with a log list and a log database. Works on
// the suite's database itself, so only where the suite is reached without
// a server location. 检查 and 升级 run on a worker thread with connections
// of their own; the window goes on (取消 reaches the run) and shows the
// log and progress as they come.
#include "core/utl_public.h"
#include "core/widgets/VelForm.h"
#include "dorvane/VelSuiteLocator.h"
#include "platform/ado/VelConnection.h"

#include <QHash>
#include <QList>
#include <atomic>
#include <functional>
#include <memory>

class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TVelDataUpgrader;
namespace VelUpgradeWindows {
class TVelUpgradeWorker;
}

class Tfrm_sys_product_upgrade : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_product_upgrade, TVelForm)

public:
  explicit Tfrm_sys_product_upgrade(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_product_upgrade() override;
  bool FormInit() override;

  // The log list's columns (the level's name last, without a header).
  enum { colTime, colItem, colText, colLevel };

  QPushButton* btn_connect;
  QPushButton* btn_check;
  QPushButton* btn_upgrade;
  QPushButton* btn_cancel;
  QPushButton* btn_savelog;
  QPushButton* btn_exit;
  QLabel* pnlHint;
  QWidget* pnlWorkArea;
  QTreeWidget* tvItems;
  QTreeWidget* lvLog;
  QMenu* pmLog;
  QAction* pmiCopy;
  QLabel* lblStatus;
  QProgressBar* prbMain;

  // Connects the old database (what 连接 does after its dialog); false
  // with the reason in a message.
  bool ConnectTo(const QString& AConnectionString, const TVelOpenOptions& Options = {});
  // The two roots.
  QTreeWidgetItem* SystemRootNode = nullptr;
  QTreeWidgetItem* CustomRootNode = nullptr;
  // Opens a product node: its systems and items replace the placeholder.
  void ExpandProduct(QTreeWidgetItem* Node);
  // The three lines 复制 puts on the clipboard for a log row.
  static QString CopyText(const QTreeWidgetItem* Row);
  // Writes the log list as 保存 does.
  bool SaveLog(const QString& FileName) const;
  void btn_checkClick();
  void btn_upgradeClick();

  // Called on the run's thread before each item is upgraded (tests stop a
  // run with it).
  std::function<void(const QString& Item)> OnItemStart;
  // True while a check or an upgrade runs.
  bool Running() const;

private:
  // A ticked item node as the run takes it: its text, its rid, its place
  // among the tree's nodes.
  struct TRunItem {
    QString Text;
    int Rid = 0;
    int Index = 0;
  };
  void btn_connectClick();
  void btn_savelogClick();
  void BuildItemTree();
  void AddProductNodes(QTreeWidgetItem* Root, bool IsSystemTable);
  bool IsSelectedItemNode(QTreeWidgetItem* Node) const;
  QList<QTreeWidgetItem*> ItemNodes() const;
  QList<TRunItem> SelectedItems() const;
  // On the run's thread: checks the items with the run's upgrader.
  bool CheckSelectedItems(TVelDataUpgrader& Upgrader, const QList<TRunItem>& Items, int NodeCount);
  // Runs Work on the worker with an upgrader of its own (connected there).
  void RunUpgrader(const std::function<void(TVelDataUpgrader&)>& Work);
  void LogVersions();
  void AddLogRow(const QString& Item, const QString& Text, TVelLogLevel Level);
  void UpgraderProgress(int Position, int Max, const QString& Text);
  void SetRunning(bool Running);
  // 连接 under way: only 取消 and the window's events go on.
  void SetConnecting(bool Connecting);

  std::atomic<bool> CancelUpgrade{false};
  QString OldSysVersion, NewSysVersion, OldProductVersion, NewProductVersion;
  QString ConnectionString;
  TVelSuiteInfo FSuite;
  std::unique_ptr<TVelDataUpgrader> DataUpgrader;
  QHash<QTreeWidgetItem*, int> NodeMappings;
  std::unique_ptr<TVelDataUpgrader> FRunUpgrader;  // the running one's
  std::unique_ptr<VelUpgradeWindows::TVelUpgradeWorker> FWorker;  // last: ends first
};
