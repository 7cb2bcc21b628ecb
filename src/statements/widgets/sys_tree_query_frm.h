#pragma once
// "查询" as a tree: the function's query tree (its parameter "查询树定义"),
// read level by level as the user expands it. The top level is read 100 ms
// after the window is made, so that it is painted first; a missing or
// malformed definition is said in a box and leaves the tree empty.
#include "runtime/widgets/VelFunctionForm.h"

#include <memory>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class QTreeWidget;
class TVelQueryTreeView;

class Tfrm_sys_tree_query : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_tree_query, TVelFunctionForm)

public:
  explicit Tfrm_sys_tree_query(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_tree_query() override;

  bool FormInit() override;
  // The tree read again from its top level.
  bool Refresh() override;
  void tm_delayTimer();

  TVelQueryTreeView* QueryTreeView() const { return FQueryTreeView.get(); }
  QTreeWidget* TreeView() const { return tv_query; }
  QTimer* DelayTimer() const { return tm_delay; }
  QLabel* StatusPanel(int Index) const { return stb_Bottom[Index]; }

private:
  QToolBar* tbButtons;
  QWidget* pnl_button;
  QAction* tbClose;
  QWidget* pnl_filter;
  QTreeWidget* tv_query;
  QWidget* pnl_client;
  QLabel* stb_Bottom[2];
  QTimer* tm_delay;
  std::unique_ptr<TVelQueryTreeView> FQueryTreeView;
};
