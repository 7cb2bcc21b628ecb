#pragma once
// The bill-of-materials pane below a list: the multi-level structure of the
// parent's current row as an expanded tree with coloured rows, from the
// related function's recursive query.
#include "runtime/widgets/VelRelChildForm.h"
#include "statements/VelLevelTree.h"

#include <memory>

class QAction;
class QLabel;
class QToolBar;
class TVelTreeListView;

class Tfrm_sys_child_bom_query : public TVelRelChildForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_child_bom_query, TVelRelChildForm)

public:
  explicit Tfrm_sys_child_bom_query(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_child_bom_query() override;

  bool FormInit() override;
  // The key values go into the session, "wherestr" = Where; the recursive
  // query "查询" fills the tree.
  void RefreshByWhere(const QString& Where) override;
  // The selected row's cells under their field names reach the action.
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;

  TVelTreeListView* TreeListView() const { return FTreeListView.get(); }
  const QStringList& DataFieldNames() const { return FTree.DataFieldNames; }
  const QStringList& ColorFieldNames() const { return FTree.ColorFieldNames; }
  QLabel* NoteLabel() const { return FNote; }
  QAction* RefreshButton() const { return tbRefresh; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  QToolBar* tbButtons;
  QAction* tbRefresh;
  QAction* tbClose;
  QWidget* pnl_button;
  QWidget* pnl_frm;
  QLabel* FNote;
  std::unique_ptr<TVelTreeListView> FTreeListView;
  TVelLevelTree FTree;
};
