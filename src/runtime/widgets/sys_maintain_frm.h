#pragma once
// "数据维护": the standard window of an entity function. It lists the
// records of the function's default grid, lets the schema's toolbar buttons
// and tree nodes act on the current row, and runs its first query from a
// 200 ms timer so that the empty window is painted first.
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <memory>

class QLabel;
class QSplitter;
class QTimer;
class QToolBar;
class QWidget;
class TVELDBGrids;
class TVelDBGrid;
class TVelGridInfo;
class TVelRelFunctionManager;
class TVelSidebarManager;

class Tfrm_sys_maintain : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_maintain, TVelFunctionForm)

public:
  Tfrm_sys_maintain(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_maintain() override;

  bool FormInit() override;
  // "功能调用.初始操作" runs that action; "功能调用.RefId" > 0 queries that
  // record; otherwise false.
  bool PerformInvokeRefresh() override;
  bool Refresh() override;
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void DoNodeClick(QObject* Sender) override;
  void UpdateButtonState() override;

  // Runs the query with the session's where and having texts joined by the
  // filter panel's and the user's data slice for this one query; the rows
  // replace the grid's on success. False when it failed.
  bool QueryData();
  // The filter panel's where and having texts (joined to the next queries);
  // "$Table" in them stands for the function's table.
  void SetFilterConditions(const QString& Where, const QString& Having);
  // A click in the filter panel: its client filter goes to the grid, a
  // changed where or having text queries again (Kinds: TVelFilterChangedKind).
  void FilterChanged(int Kinds);

  TVELDBGrids* Grid() const { return FGrid; }
  // The schema-driven grid over Grid(), built from the schema's "Default"
  // grid.
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  IVelActionGrid* ActionGrid() { return &FActionGrid; }
  QToolBar* ToolBar() const { return tbButtons; }
  QTimer* DelayTimer() const { return tmDelay; }
  QString TableName() const { return FTableName; }
  // The record-count strip below the grid.
  QLabel* CountLabel() const { return FStatus; }

  // The related functions below the list (nullptr without any).
  TVelRelFunctionManager* RelFunctions() const { return FRelFunctions.get(); }
  QWidget* ChildPanel() const { return pnl_childs; }
  // The splitter between the list and the related functions (its handle
  // shows with them).
  QSplitter* ChildSplitter() const { return Splitter1; }
  // The side panel at the right of the list, fed with the current row,
  // enabled with it and freed with the window; nullptr without one.
  // FormInit makes one when the function parameter "侧边栏" names related
  // functions of the schema (they leave the tabs below the list) or when
  // the record windows "Tfrm_sys_attachment" / "Tfrm_sys_function_flow"
  // exist. SetSidebarManager replaces it (made on SidePanelParent()).
  TVelSidebarManager* SidebarManager() const { return FSidebarManager.get(); }
  void SetSidebarManager(std::unique_ptr<TVelSidebarManager> Value);
  QSplitter* SidePanelParent() const { return spl_side; }
  // "关联维护" of the current row (a right click on the related tabs): a
  // window of its own showing the record above the same tabs. Null without
  // a current row or without related functions.
  QWidget* OpenRelatedMaintain();

  // What the grid's events do (public so that tests drive them).
  // The current row goes to the related functions under its full field
  // names and under the names without "<table>_".
  void GridCellClick();
  virtual void GridDblClick();
  void GridKeyUp(int Key);

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  // What form kinds on this window change: the schema shown (the
  // session's cached one), the grid it lists ("Default"), the query of one
  // record ("<table>.rid = n", "查询"), the remote query and its default
  // operation name and the table a node's session names.
  virtual std::shared_ptr<TVelFunctionSchema> MakeFunctionSchema();
  virtual TVelGridInfo* ListGridInfo() const;
  virtual void SetRecordQuery(qint64 RefId);
  virtual int RemoteQuery(const QVariant& Session);
  virtual QString DefaultQueryOperation() const;
  virtual QString NodeOperationTable() const { return FTableName; }
  // The related functions below the list: disabled until a row is current
  // (false) or always usable and refreshed at once (true); the panel's
  // first height.
  virtual bool RelFunctionsAlwaysEnabled() const { return false; }
  virtual int ChildPanelHeight() const { return 252; }
  const TVelGridActionAdapter& ActionGridAdapter() const { return FActionGrid; }

  void keyReleaseEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void tmDelayTimer();
  void ApplyFilterPanel();
  QString WithTableName(QString Text) const;
  void ShowRows(const QVariant& Rows);
  void CreateRelFunctions();
  void CreateSidebar();

  QWidget* pnl_frm;
  QToolBar* tbButtons;
  QAction* tbOption;
  QAction* tbClose;
  QWidget* pnl_body;
  QWidget* pnl_workarea;
  QWidget* Panel2;
  QWidget* pnl_quick_filter;
  QWidget* pnl_filter;
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  QLabel* FStatus;
  QSplitter* spl_side;
  QSplitter* Splitter1;
  QWidget* pnl_childs;
  QTimer* tmDelay;
  TVelGridActionAdapter FActionGrid;
  QString FTableName;
  QString FFilterWhere;
  QString FFilterHaving;
  std::unique_ptr<TVelRelFunctionManager> FRelFunctions;
  std::unique_ptr<TVelSidebarManager> FSidebarManager;
};
