#pragma once
// "数据分析": how one total of a function's data is shared among the values
// of one grouping field, as a pie or as bars. One grouped query ("统计")
// per grouping field, tree node or filter; a change of the result column
// only redraws. The tree shows the function's nodes below "查询"; a slice
// clicked while "本年" or "上年" is selected opens the period-on-period
// chart of that value. "筛选" asks the function's query form, "导出" writes
// the rows to a workbook, "打印" previews the chart.
#include "runtime/widgets/VelFunctionForm.h"
#include "statements/VelAnalysis.h"

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QRadioButton;
class QToolBar;
class QWidget;
class TVelAnalysisChart;
class TVelImageList;
class Tfrm_sys_gbf;

class Tfrm_sys_analyse : public TVelFunctionForm, public TVelCallResults {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_analyse, TVelFunctionForm)

public:
  explicit Tfrm_sys_analyse(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_analyse() override;

  // The window's own schema, the nodes below "查询", the node tree, the
  // two field lists; then the selected node runs (the analysis itself when
  // no node is selected).
  bool FormInit() override;
  // The selected node with the window's session and record; its output
  // (arParameter) becomes the session and the analysis runs again.
  void DoNodeClick(QObject* Sender) override;

  // The grouped query for the selected grouping field, then the chart.
  void RunAnalysis();
  // The chart from the last result and the selected result column.
  void FillChart();
  // A point of the chart clicked (see the header).
  void ChartPointClicked(int Index, Qt::MouseButton Button);
  // "筛选", "导出", "打印".
  void Filter();
  void Export();
  void Print();

  TVelAnalysisChart* Chart() const { return FChart; }
  QComboBox* GroupByList() const { return cboGroupBy; }
  QComboBox* ResultList() const { return cboResult; }
  QRadioButton* BarButton() const { return rdo_bar; }
  QRadioButton* PieButton() const { return rdo_pie; }
  QCheckBox* ThreeDBox() const { return chk_3d; }
  QCheckBox* LegendBox() const { return chkShowLegend; }
  QToolBar* ToolBar() const { return tbButtons; }
  QAction* FilterButton() const { return FFilterAction; }
  QAction* ExportButton() const { return FExportAction; }
  QAction* PrintButton() const { return FPrintAction; }
  QAction* CloseButton() const { return FCloseAction; }
  Tfrm_sys_gbf* FilterDlg() const { return FFilterDlg.get(); }
  const QString& FilterWhereStr() const { return FFilterWhereStr; }
  // The text of the selected tree node; empty without one.
  QString SelectedNodeText() const;
  // Set when the chosen result column is not in the result.
  bool ResultMissing() const { return FResultMissing; }

private:
  void FillFieldLists();
  void ApplyStyle();

  QWidget* pnl_main;
  QWidget* pnl_chart;
  QToolBar* tbButtons;
  QAction* FFilterAction;
  QAction* FExportAction;
  QAction* FPrintAction;
  QAction* FCloseAction;
  QComboBox* cboGroupBy;
  QComboBox* cboResult;
  QRadioButton* rdo_bar;
  QRadioButton* rdo_pie;
  QCheckBox* chk_3d;
  QCheckBox* chkShowLegend;
  TVelAnalysisChart* FChart;
  std::unique_ptr<TVelImageList> ImageList;
  std::unique_ptr<Tfrm_sys_gbf> FFilterDlg;
  QString FFilterWhereStr;
  bool FResultMissing = false;
  bool FFilling = false;
};
