#pragma once
// The list window of the voucher status actions (审核, 反审核, 结案, 反结案):
// the function's tree nodes at the left (hand-over nodes left out), the
// heads of the vouchers in the action's starting status with a tick each,
// the quick filter over them and, when the function has line elements, the
// lines of the clicked head below a splitter. The OK button carries the
// action's name; it moves each ticked voucher through OnAction and takes
// the ones that moved out of the list.
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <functional>
#include <memory>

class QAction;
class QSplitter;
class QTabWidget;
class QToolBar;
class TVELDBGrids;
class TVelDBGrid;
class TVelDataInfo;
class TVelElementInfo;
class TVelGridInfo;

// The section an element belongs to: its section, else its group ("基本",
// "明细", …).
QString VelElementSection(const TVelElementInfo& Element);
// True when an element of the data is a line element (section "明细").
bool VelHasLineElements(const TVelDataInfo* Data);
// The grid a voucher window shows: the schema's "Default" grid when it has
// columns, else one column per element of the default data (input-only ones
// left out, hidden ones hidden). Null without either.
std::unique_ptr<TVelGridInfo> VelVoucherGridInfo(const TVelFunctionSchema& Schema);

class Tfrm_sys_voucher_status_change : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_voucher_status_change, TVelFunctionForm)

public:
  // Moves one voucher: the window's session holds its values; true when the
  // server stored the change.
  using TVelAction = std::function<bool(Tfrm_sys_voucher_status_change* Sender)>;

  explicit Tfrm_sys_voucher_status_change(QWidget* AOwner = nullptr);
  ~Tfrm_sys_voucher_status_change() override;

  // The parameter sets, the schema of the function, the node tree, the
  // grids and the quick filter.
  bool FormInit() override;

  const TVelAction& OnAction() const { return FOnAction; }
  void SetOnAction(TVelAction Value) { FOnAction = std::move(Value); }
  // A fixed condition of every list query (the action's starting status).
  QString AppendWhereStr() const { return FAppendWhereStr; }
  void SetAppendWhereStr(const QString& Value) { FAppendWhereStr = Value; }
  QString TableName() const { return FTableName; }
  void SetTableName(const QString& Value) { FTableName = Value; }

  // Runs the selected tree node (what showing the window and a node click
  // do); a function without nodes lists its vouchers at once.
  void RunNode();
  // The vouchers of the session's conditions, AppendWhereStr and the
  // node's, through the voucher object's head list. False when it failed.
  bool QueryList();
  // The condition finding the voucher of a head row: " WHERE <table>.vid = n"
  // for a row with a vid, else one term per head column.
  QString KeyCondition(int Row) const;
  // The lines of the current head in the line grid.
  void QueryDetail();
  // The OK button: every ticked voucher moved, the moved ones removed.
  void btn_okClick();
  void btn_exitClick();

  QAction* OkButton() const { return btn_ok; }
  QAction* ExitButton() const { return btn_exit; }
  TVELDBGrids* HeadGrid() const { return grd_head; }
  TVELDBGrids* DetailGrid() const { return grd_detail; }
  TVelDBGrid* HeadDBGrid() const { return FHeadGrid.get(); }
  bool HasDetail() const { return FHasDetail; }
  QWidget* DetailPanel() const { return pnl_detail; }
  QWidget* HeadPanel() const { return pnl_head; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  void DoNodeClick(QObject* Sender) override;
  void showEvent(QShowEvent* e) override;

private:
  void ShowHead(const QVariant& Rows);

  QToolBar* tbButtons;
  QAction* btn_ok;
  QAction* btn_exit;
  QWidget* pnl_main;
  QSplitter* spl_detail;
  QWidget* pnl_head;
  QWidget* pnl_detail;
  QWidget* pnl_filter;
  QTabWidget* pgc_head;
  QTabWidget* pgc_detail;
  TVELDBGrids* grd_head;
  TVELDBGrids* grd_detail;
  std::unique_ptr<TVelDBGrid> FHeadGrid;
  std::unique_ptr<TVelDBGrid> FDetailGrid;
  TVelGridActionAdapter FActionGrid;
  std::unique_ptr<TVelGridInfo> FGridInfo;
  TVelAction FOnAction;
  QString FAppendWhereStr;
  QString FTableName;
  bool FHasDetail = false;
};
