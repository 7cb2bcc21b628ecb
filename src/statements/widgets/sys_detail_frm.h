#pragma once
// A read-only view of a function's records, opened modally by other
// windows' actions (the detail view action, module actions). It queries
// each time it shows, with the navigation parameters it was handed (their
// query-form fields become conditions); "分组" groups the records by the
// fields the user ticks and then shows the aggregates of each group
// ("统计"); the grouping is kept as the function parameter
// "默认分组条件". The schema's related functions show below the grid for
// the current row.
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "statements/widgets/VelBaseStatementForm.h"

#include <memory>

class QAction;
class QSplitter;
class QTimer;
class TVelDBGrid;
class TVelRelFunctionManager;

class Tfrm_sys_detail : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_detail, TVelFunctionForm)

public:
  explicit Tfrm_sys_detail(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  // Saves the function parameters (the grouping) without a message: below
  // the administrator level the server keeps them unchanged.
  ~Tfrm_sys_detail() override;

  // What the timer does after the window shows: the navigation
  // parameters into the session, the one-time initialisation, the query.
  void ShowNavigation();
  // The one-time initialisation (schema, grid, related functions, the
  // grouping setting). False after an error (shown).
  bool InitializeOnce();
  // "统计" with the grouping, "查询" without; the rows replace the grid's.
  // False when it failed.
  bool Query();
  // "分组": the grouping fields in "分组字段"; OK stores them and queries.
  void ChooseGroupFields();
  bool Refresh() override { return Query(); }

  // The grouped query's texts for the present grouping.
  QString SummaryFields() const;
  QString GroupByFieldsText() const;

  const QStringList& GroupByFields() const { return FGroupByFields; }
  void SetGroupByFields(const QStringList& Value) { FGroupByFields = Value; }
  bool HasInit() const { return FHasInit; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVELDBGrids* Grid() const { return FLayout.grd_sys_statement; }
  TVelRelFunctionManager* RelFunctions() const { return FRelFunctions.get(); }
  QTimer* DelayTimer() const { return tm_delay; }
  QAction* GroupButton() const { return tbGroup; }
  QAction* CloseButton() const { return tbClose; }

protected:
  void showEvent(QShowEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void FollowRow();
  QString GroupSettingName() const;

  TVelStatementLayout FLayout;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  std::unique_ptr<TVelRelFunctionManager> FRelFunctions;
  QStringList FGroupByFields;
  QString FTableName;
  QString FBaseWhere;  // the session's own condition, before the navigation's
  bool FHasInit = false;
  bool FRequireRefreshGrid = false;
  QSplitter* sp_childs;
  QWidget* pnl_childs;
  QTimer* tm_delay;
  QAction* tbGroup;
  QAction* tbClose;
};
