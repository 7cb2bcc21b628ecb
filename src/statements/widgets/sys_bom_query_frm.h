#pragma once
// "查询" of a bill of materials: the multi-level structure of one record as
// an expanded tree with columns, indented by level and coloured by the
// rows' colour fields, with the record itself read-only above it when the
// structure's function has the form "GAF". The window queries 100 ms after
// it shows, so that it is painted first.
#include "runtime/widgets/VelFunctionForm.h"
#include "statements/VelLevelTree.h"

#include <memory>

class QAction;
class QLabel;
class QTimer;
class QToolBar;
class TVelInfoViewer;
class TVelTreeListView;

class Tfrm_sys_bom_query : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_bom_query, TVelFunctionForm)

public:
  explicit Tfrm_sys_bom_query(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_bom_query() override;

  // The schema of the function named by the global "功能信息.功能名称", the
  // caption, the info viewer and the tree's header (a function without a
  // grid raises "未找到当前功能的GRID定义信息。").
  bool FormInit() override;
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  // Replaces the session and shows it in the info viewer.
  void SetSessionParamstr(const QVariant& Value);
  QVariant SessionParamstr() const { return TVelFunctionForm::SessionParamstr(); }
  // The structure of the session's record: the recursive query "查询".
  void RunQuery();
  void tm_delayTimer();

  TVelTreeListView* TreeListView() const { return FTreeListView.get(); }
  TVelInfoViewer* InfoViewer() const { return FInfoViewer.get(); }
  QWidget* InfoPanel() const { return pnl_info; }
  QTimer* DelayTimer() const { return tm_delay; }
  QLabel* StatusPanel(int Index) const { return stb_Bottom[Index]; }
  const QStringList& DataFieldNames() const { return FTree.DataFieldNames; }
  const QStringList& ColorFieldNames() const { return FTree.ColorFieldNames; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  void showEvent(QShowEvent* e) override;

private:
  QWidget* pnl_info;
  QToolBar* tbButtons;
  QWidget* pnl_button;
  QAction* tbClose;
  QWidget* pnl_filter;
  QWidget* pnl_frm;
  QLabel* stb_Bottom[2];
  QTimer* tm_delay;
  std::unique_ptr<TVelInfoViewer> FInfoViewer;
  std::unique_ptr<TVelTreeListView> FTreeListView;
  TVelLevelTree FTree;
};
