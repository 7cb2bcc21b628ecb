#pragma once
// "查询": the plain statement. It lists what the function's data object
// answers in the "Default" grid, narrowed by the filter panel and the quick
// filter, with the schema's toolbar actions and tree nodes. It starts with
// the initial action of its navigation parameters ("功能信息.初始功能"), if
// any; "刷新" queries.
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "statements/widgets/VelBaseStatementForm.h"

#include <memory>

class TVelDBGrid;

class Tfrm_sys_statement : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_statement, TVelFunctionForm)

public:
  explicit Tfrm_sys_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_statement() override;

  bool FormInit() override;
  // The query with the filter panel's where and having joined for this one
  // call; the session's "wherestr"/"havingstr" are put back afterwards,
  // also after an error. False when it failed.
  bool RunQuery();
  bool Refresh() override { return RunQuery(); }
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void DoNodeClick(QObject* Sender) override;
  void DoFilterChanged(int Kinds);

  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVELDBGrids* Grid() const { return FLayout.grd_sys_statement; }
  QToolBar* ToolBar() const { return FLayout.tbButtons; }
  QAction* RefreshButton() const { return tbRefresh; }
  QLabel* CountLabel() const { return FLayout.Status; }

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

protected:
  void keyReleaseEvent(QKeyEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  TVelStatementHooks Hooks();
  void ShowRows(const QVariant& Rows);

  TVelStatementLayout FLayout;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  QAction* tbRefresh;
  QAction* tbOption;
  QAction* tbClose;
};
