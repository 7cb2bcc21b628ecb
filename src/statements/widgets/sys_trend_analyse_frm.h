#pragma once
// "趋势分析": the key figures of a function over time. The range between two
// dates is cut into days, months, quarters, half-years or years; the
// business server's data-mining query runs once per period; each figure
// becomes a line of a TVelLineChart (a small figure drawn scaled, its
// factor in the legend) and a column of the list, which gathers the rows of
// every analysis since the window opened. Clicking a point opens the
// records behind it: the figure's data in the data viewer with that
// period's dates and the figure's parameters.
#include "runtime/widgets/VelFunctionForm.h"
#include "statements/VelTrendPeriods.h"

#include <memory>

class QAction;
class QChartView;
class QComboBox;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class QXYSeries;
class Tcio_sys_query;
class TVelDBGrid;
class TVELDBGrids;
class TVelDataMiningInfo;
class TVelDateTimeEdit;
class TVelGridInfo;
class TVelLineChart;

class Tfrm_sys_trend_analyse : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_trend_analyse, TVelFunctionForm)

public:
  explicit Tfrm_sys_trend_analyse(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_trend_analyse() override;

  bool FormInit() override;
  // "分析": checks the dates, asks before more than 20 periods, then runs
  // the periods in the progress window and adjusts the display scale.
  void AnalyseClick();
  // "打印": the chart's print preview.
  void PrintClick();
  // A "日期选择" entry ("本年" … "上周"): the dates from "时间信息.<entry>开始"
  // and "…结束"; by month for years and quarters, else by day.
  void ApplyDatePreset(const QString& Caption);
  // "图形" shows the chart, "列表" the list.
  void ApplyDisplayMode();
  // One period: the data-mining query from Begin to End, a row of the list
  // and a point per figure. False when the call failed.
  bool AnalysePeriod(const QDate& Begin, const QDate& End, const QString& Label, Tcio_sys_query& Proxy);
  // A clicked point: the data viewer over the figure's data with the
  // period's values. False when no figure has that name.
  bool DrillDown(const QString& SeriesName, const QString& LabelName);
  // What DrillDown hands to the viewer: the figure's data name and the
  // session values. False when no figure has that name.
  bool DrillDownParams(const QString& SeriesName, const QString& LabelName, QString& DataName, TVelParameters& Params) const;

  TVelTrendMeans Means() const;
  QComboBox* MeansList() const { return cbo_means; }
  TVelDateTimeEdit* BeginEdit() const { return dat_begdate; }
  TVelDateTimeEdit* EndEdit() const { return dat_enddate; }
  QMenu* DateRangeMenu() const { return pm_dates; }
  QPushButton* AnalyseButton() const { return btn_analyse; }
  QPushButton* PrintButton() const { return btn_print; }
  QPushButton* ExitButton() const { return btn_exit; }
  QChartView* Chart1() const { return FChart1; }
  TVelLineChart* LineChart() const { return FLineChart.get(); }
  const TVelRecordsetPtr& AnalyseResults() const { return FAnalyseResults; }
  TVelParameters& AnalyseParams() { return *FAnalyseParams; }
  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  QRadioButton* ChartModeButton() const { return rb_chart; }
  QRadioButton* ListModeButton() const { return rb_list; }
  QWidget* ChartPanel() const { return pnl_chart; }
  QWidget* ListPanel() const { return pnl_list; }

private:
  void CreateResults();
  void CreateGrid();
  const TVelDataMiningInfo* FindItem(const QString& Caption) const;

  std::unique_ptr<TVelLineChart> FLineChart;
  TVelRecordsetPtr FAnalyseResults;
  std::unique_ptr<TVelGridInfo> FDBGridInfo;
  std::unique_ptr<TVelDBGrid> FDBGrid;
  std::unique_ptr<TVelParameters> FAnalyseParams;
  QComboBox* cbo_means;
  TVelDateTimeEdit* dat_begdate;
  TVelDateTimeEdit* dat_enddate;
  QToolButton* btn_dates;
  QMenu* pm_dates;
  QPushButton* btn_analyse;
  QPushButton* btn_print;
  QPushButton* btn_exit;
  QWidget* pnl_mode;
  QRadioButton* rb_chart;
  QRadioButton* rb_list;
  QWidget* pnl_chart;
  QWidget* pnl_list;
  QChartView* FChart1;
  TVELDBGrids* grd_list;
};
