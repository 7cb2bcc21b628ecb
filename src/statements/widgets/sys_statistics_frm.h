#pragma once
// "数据统计": a function's data grouped by the grouping fields of its
// statistics definition, with the aggregates of its result fields and the
// row count of each group ("笔数"). "分组" chooses the grouping fields,
// "筛选" narrows the data with the function's query dialog, the tree
// offers the function's "查询" nodes, "明细" lists the records behind the
// current group row and "导出" writes the grid to a spreadsheet file. The
// window works on a schema instance of its own: the grouping choice and
// the count column change it, never the shared one.
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"
#include "statements/widgets/VelBaseStatementForm.h"

#include <memory>

class QAction;
class Tfrm_sys_gbf;
class TVelDBGrid;

class Tfrm_sys_statistics : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_statistics, TVelFunctionForm)

public:
  explicit Tfrm_sys_statistics(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_statistics() override;

  // The own schema, its "查询" nodes, the count column, the grid, the node
  // tree and the quick filter; then the selected node runs (without "查询"
  // nodes the statistics run at once). The function form's own
  // initialisation does not run.
  bool FormInit() override;
  // The grouped query ("统计") with the session's condition and the query
  // dialog's; the rows replace the grid's. False when it failed (the grid
  // keeps its rows).
  bool RunStatistics();
  bool Refresh() override { return RunStatistics(); }
  // "分组": the grouping fields in "分组字段"; OK regroups.
  void ChooseGroupFields();
  // "筛选": the query dialog; OK queries with its condition.
  void ChooseFilter();
  // "明细": the records of the current group row in "明细". False when no
  // viewer opened.
  bool ShowDetail();
  // "导出": the grid to a spreadsheet file, proposed as
  // product-function-time; "数据保存完毕" when written.
  bool Export();
  QString ProposedFileName() const;
  void DoNodeClick(QObject* Sender) override;
  // "明细" is enabled exactly when the grid has a current row.
  void UpdateButtonState() override;

  // The texts of the grouped query with the present choice.
  QString SummaryFields() const;
  QString GroupByFields() const;
  // The condition of the current group row.
  QString GroupCondition() const;

  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVELDBGrids* Grid() const { return FLayout.grd_sys_statement; }
  QAction* RefreshButton() const { return tbRefresh; }
  QAction* GroupButton() const { return tbGroup; }
  QAction* FilterButton() const { return tbFilter; }
  QAction* DetailButton() const { return tbDetail; }
  QAction* ExportButton() const { return tbExport; }
  QAction* CloseButton() const { return tbClose; }
  Tfrm_sys_gbf* FilterDlg() const { return FFilterDlg.get(); }
  bool NeedRefreshGrid() const { return FNeedRefreshGrid; }
  QString FilterWhereStr() const { return FFilterWhereStr; }
  void SetFilterWhereStr(const QString& Value) { FFilterWhereStr = Value; }

private:
  TVelStatementLayout FLayout;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  std::unique_ptr<Tfrm_sys_gbf> FFilterDlg;
  bool FNeedRefreshGrid = false;
  QString FFilterWhereStr;
  QAction* tbRefresh;
  QAction* tbGroup;
  QAction* tbFilter;
  QAction* tbDetail;
  QAction* tbExport;
  QAction* tbClose;
};
