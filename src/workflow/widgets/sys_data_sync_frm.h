#pragma once
// "数据同步": the records waiting to be exchanged with another system for
// one synchronisation definition. The user ticks some and 同步 takes each
// in (or hands it out, for a definition of the direction "反向") through
// Tcio_sys_sync, one call per record; records done leave the list, and
// records taken in join the opening function's grid.
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class IVelActionGrid;
class QAction;
class QLabel;
class QTimer;
class QToolBar;
class TVELDBGrids;
class TVelDBGrid;
class TVelGridInfo;
class TVelProgressIndicator;

enum TVelSyncDirection { sdSyncIn = 0, sdSyncOut = 1 };

class Tfrm_sys_data_sync : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_data_sync, TVelFunctionForm)

public:
  Tfrm_sys_data_sync(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_data_sync() override;

  // Borrowed: the opening function's schema and grid (the grid may be
  // absent).
  void SetSyncSchema(const TVelFunctionSchema* Schema) { FSyncSchema = Schema; }
  void SetTargetGrid(IVelActionGrid* Grid) { FDBGrid = Grid; }
  void SetSyncName(const QString& Value) { FSyncName = Value; }
  QString SyncName() const { return FSyncName; }

  // Reads the definition (GetSyncInfo) and builds the candidate grid; when
  // the definition cannot be read, 同步 stays disabled and nothing is
  // queried.
  bool FormInit() override;
  // The candidates afresh (SyncQuery).
  void QuerySyncData();
  // 同步: every ticked candidate in turn ("请勾选需要进行同步的记录" without one).
  void btnSyncClick();
  void btnExitClick();

  bool SyncInfoLoaded() const { return FSyncInfoLoaded; }
  TVelSyncDirection SyncDirection() const { return FSyncDirection; }
  TVELDBGrids* Grid() const { return grd_sys_data; }
  TVelDBGrid* DataGrid() const { return grdData.get(); }
  const TVelGridInfo* CandidateGridInfo() const { return GridInfo.get(); }
  QAction* SyncButton() const { return btnSync; }
  QLabel* StatusLabel() const { return FStatus; }
  QTimer* DelayTimer() const { return tmDelay; }

protected:
  void showEvent(QShowEvent* Event) override;

private:
  bool LoadSyncInfo();
  void InitSyncGrid();
  // One run over the ticked rows: "SyncIn" or "SyncOut" per row.
  void SyncSelected(TVelProgressIndicator* Progress, bool Outward);

  const TVelFunctionSchema* FSyncSchema = nullptr;
  IVelActionGrid* FDBGrid = nullptr;
  QString FSyncName;
  std::unique_ptr<TVelGridInfo> GridInfo;
  QVariant SyncInfo;
  std::unique_ptr<TVelDBGrid> grdData;
  TVelSyncDirection FSyncDirection = sdSyncIn;
  bool FSyncInfoLoaded = false;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

  QToolBar* tbButtons;
  QAction* btnSync;
  QAction* btnExit;
  TVELDBGrids* grd_sys_data;
  QLabel* FStatus;
  QTimer* tmDelay;
};
