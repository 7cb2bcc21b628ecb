#pragma once
// "数据维护" below a list: the editable pane of a related function. It lists
// the child records of the parent's current row (the key condition joined
// with the function's data slice and the filter panel's conditions), and
// its toolbar runs the child function's buttons on them, handing the
// actions the parent's row and the key values.
#include "runtime/widgets/VelGridActionAdapter.h"
#include "runtime/widgets/VelRelChildForm.h"

#include <memory>

class QAction;
class QToolBar;
class TVELDBGrids;
class TVelDBGrid;

class Tfrm_sys_child_maintain : public TVelRelChildForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_child_maintain, TVelRelChildForm)

public:
  explicit Tfrm_sys_child_maintain(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_child_maintain() override;

  bool FormInit() override;
  void RefreshByWhere(const QString& Where) override;
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  // A click in the filter panel: its client filter goes to the grid, a
  // changed where or having text queries again (Kinds: TVelFilterChangedKind).
  void DoFilterChanged(int Kinds);
  // The toolbar follows the grid; a pane that cannot be used has every
  // toolbar control, "刷新" included, disabled.
  void UpdateButtonState() override;
  void SetCanUse(bool Value) override;
  void SetIsModal(bool Value) override;

  // The session condition of a refresh: Where, the data slice
  // "<table>.hSheet = '<slice>'" and the filter panel's condition, merged.
  QString WhereOf(const QString& Where) const;
  // What the actions get when they ask for parameters: the parent's row
  // and the key values.
  QVariant ActionParameters() const;

  // What the grid's events do (public so that tests drive them): a double
  // click runs "增加" on an empty grid, else "修改"; Delete runs "删除".
  void GridDblClick();
  void GridKeyUp(int Key);

  QString TableName() const { return FTableName; }
  TVELDBGrids* Grid() const { return FGrid; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  QToolBar* ToolBar() const { return tbButtons; }
  QAction* RefreshButton() const { return tbRefresh; }
  QAction* CloseButton() const { return tbClose; }

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QWidget* pnl_frm;
  QToolBar* tbButtons;
  QAction* tbRefresh;
  QAction* tbClose;
  QWidget* pnl_filter;
  TVELDBGrids* FGrid;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  QString FTableName;
};
