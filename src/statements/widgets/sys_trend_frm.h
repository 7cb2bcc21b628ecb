#pragma once
// "查询": the trend statement. It shows in a grid what the function's query
// answers for a trend interval chosen in "查询条件" (by day within a month,
// by month, quarter or half-year within a year, or by year over a range of
// years). The interval and the years go to the server with every query as
// "TrendInterval", "TrendBeginYear", "TrendEndYear" and "TrendMonth". The
// condition dialog opens as soon as the window is shown; "过滤" adds the
// function's query form "GBF" when it has one.
#include "runtime/widgets/VelFunctionForm.h"
#include "statements/widgets/VelBaseStatementForm.h"

#include <memory>

class QAction;
class QLabel;
class QTimer;
class TVelDBGrid;
class Tfrm_sys_gbf;
class Tfrm_sys_trend_option;

class Tfrm_sys_trend : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_trend, TVelFunctionForm)

public:
  explicit Tfrm_sys_trend(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_trend() override;

  bool FormInit() override;
  void SetEmbededForm(bool Value) override;
  // "查询": the condition dialog, then the query on OK.
  void QueryClick();
  // "过滤": the query-condition dialog (made once), then the query on OK.
  void FilterClick();
  // The query with the trend values; false when it failed.
  bool RunQuery();
  bool Refresh() override { return RunQuery(); }

  QString TrendInterval = QStringLiteral("月");
  QString TrendBeginYear;
  QString TrendEndYear;
  QString TrendMonth;

  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVELDBGrids* Grid() const { return FLayout.grd_sys_statement; }
  QAction* QueryButton() const { return tbQuery; }
  QAction* FilterButton() const { return tbFilter; }
  QAction* RefreshButton() const { return tbRefresh; }
  QAction* ExitButton() const { return tbClose; }
  QTimer* DelayTimer() const { return tm_delay; }
  Tfrm_sys_gbf* QueryDialog() const { return FQueryDialog.get(); }
  QLabel* StatusPanel() const { return FLayout.Status; }

private:
  TVelStatementLayout FLayout;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  std::unique_ptr<Tfrm_sys_gbf> FQueryDialog;
  QAction* tbQuery;
  QAction* tbFilter;
  QAction* tbRefresh;
  QAction* tbClose;
  QTimer* tm_delay;
};
