#pragma once
// "查询": the plain statement. It lists what the function's data object
// answers in the "Default" grid, narrowed by the filter panel and the quick
// filter, with the schema's toolbar actions and tree nodes. It starts with
// the initial action of its navigation parameters ("功能信息.初始功能"), if
// any; "刷新" queries. The look-ahead and related statements build on it.
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "statements/widgets/VelBaseStatementForm.h"

#include <memory>

class TVelDBGrid;

class Tfrm_sys_statement : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_statement, TVelFunctionForm)

public:
  explicit Tfrm_sys_statement(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_statement() override;

  bool FormInit() override;
  // The query with the filter panel's where and having joined for this one
  // call; the session's "wherestr"/"havingstr" are put back afterwards,
  // also after an error. False when it failed.
  virtual bool RunQuery();
  bool Refresh() override { return RunQuery(); }
  void DoButtonClick(QObject* Sender, const QString& ActionPath) override;
  void DoNodeClick(QObject* Sender) override;
  void DoFilterChanged(int Kinds);

  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVELDBGrids* Grid() const { return FLayout.grd_sys_statement; }
  QToolBar* ToolBar() const { return FLayout.tbButtons; }
  QAction* RefreshButton() const { return tbRefresh; }
  QAction* OptionButton() const { return tbOption; }
  QAction* ExitButton() const { return tbClose; }
  QLabel* CountLabel() const { return FLayout.Status; }

protected:
  // How the statement applies an action's result.
  virtual TVelStatementKind Kind() const { return TVelStatementKind::skPlain; }
  // The remote query with the merged session values.
  virtual int CallQuery(const QVariant& Session);
  // The toolbar and node managers, the quick filter and the filter panel.
  virtual void CreateManagers();
  // What follows FormInit: the initial action, if any.
  virtual void StartQuery();
  // A successful query's rows in the grid.
  virtual void ShowRows(const QVariant& Rows);
  TVelStatementHooks Hooks();
  bool eventFilter(QObject* watched, QEvent* e) override;

  TVelStatementLayout FLayout;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  QAction* tbRefresh;
  QAction* tbOption;
  QAction* tbClose;
};
