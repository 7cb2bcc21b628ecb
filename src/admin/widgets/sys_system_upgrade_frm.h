#pragma once
// "系统升级": moves the system tables of an older database into the
// logged-on suite by one upgrade scheme. 连接 names the old database (a
// suite file, a legacy Access file or a PostgreSQL database); its system
// table version picks the scheme "<old version>-<this version>", whose
// items fill the 升级项目 grid, all ticked. 升级 runs the ticked items in
// grid order: the keyed system tables merge their rows by key, the others
// take rows after their largest record id; each item's outcome shows in
// its 进度 column and every step in the 升级日志 grid, which 保存 writes as
// a workbook. Works on the suite's database itself, so only where the
// suite is reached without a server location. 升级 runs on a worker thread
// with connections of its own; the window goes on (取消 reaches the run)
// and shows the log and progress as they come.
#include "core/utl_public.h"
#include "core/widgets/VelForm.h"
#include "dorvane/VelSuiteLocator.h"
#include "platform/ado/VelConnection.h"

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QWidget;
class TVELDBGrids;
class TVelDBGrid;
class TVelDataUpgrader;
class TVelFunctionSchema;
class TVelGridInfo;
class TVelSystemMigration;
namespace VelUpgradeWindows {
class TVelUpgradeWorker;
}

class Tfrm_sys_system_upgrade : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_system_upgrade, TVelForm)

public:
  explicit Tfrm_sys_system_upgrade(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_system_upgrade() override;
  bool FormInit() override;

  QPushButton* btn_connect;
  QPushButton* btn_upgrade;
  QPushButton* btn_cancel;
  QPushButton* btn_savelog;
  QPushButton* btn_exit;
  QLabel* lblHint;
  QTabWidget* pgcMain;
  QWidget* pnlItems;
  QWidget* pnlLog;
  QComboBox* cboUpgradeSchema;
  TVELDBGrids* grd_sys_item;
  TVELDBGrids* grd_sys_log;
  QLabel* lblStatus;
  QProgressBar* prbMain;

  // Connects the old database (what 连接 does after its dialog); false
  // with the reason in a message.
  bool ConnectTo(const QString& AConnectionString, const TVelOpenOptions& Options = {});
  const QString& OldVersion() const { return FOldVersion; }
  const QString& NewVersion() const { return FNewVersion; }
  // Fills the item grid with the selected scheme's items, all ticked.
  void cboUpgradeSchemaChange();
  void btn_upgradeClick();
  void btn_cancelClick();

  // Called on the run's thread before each ticked item runs (tests stop a
  // run with it).
  std::function<void(const QString& Table)> OnItemStart;
  // True while an upgrade runs.
  bool Running() const;

private:
  void btn_connectClick();
  void btn_savelogClick();
  void LoadUpgradeSchemes();
  void InitGrids();
  void AddLog(const QString& Text, TVelLogLevel Level = llCommon);
  void ShowProgress(const QString& Text, int Position, int Max);
  void SetRunning(bool Running);
  // 连接 under way: only 取消 and the window's events go on.
  void SetConnecting(bool Connecting);

  std::unique_ptr<TVelFunctionSchema> FunctionSchema;
  std::unique_ptr<TVelGridInfo> FItemGridInfo, FLogGridInfo;
  std::unique_ptr<TVelDBGrid> grdItems, grdLog;
  std::unique_ptr<TVelDataUpgrader> FDatabases;
  QString FOldVersion, FNewVersion, ConnectionString;
  TVelSuiteInfo FSuite;
  QString FItemFunction, FItemTable;  // the running item, for the log rows
  std::atomic<bool> FCancelUpgrade{false};
  std::unique_ptr<TVelDataUpgrader> FRunDatabases;     // the running one's
  std::unique_ptr<TVelSystemMigration> FRunMigration;  // over them
  std::unique_ptr<VelUpgradeWindows::TVelUpgradeWorker> FWorker;  // last: ends first
};
