#pragma once
// Tfrm_sys_function_test "功能测试": the function list of its own function
// definition (node tree, quick filter), and the function tester run over
// the selected or all listed functions; each finding is one row of the
// result grid "测试结果", coloured and filterable by result, which can be
// saved as a workbook.
#include "devtools/widgets/VelFunctionTester.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class TVelDBGrid;
class TVelResultFilterBar;

class Tfrm_sys_function_test : public TVelFunctionForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_function_test, TVelFunctionForm)

public:
  explicit Tfrm_sys_function_test(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_function_test() override;

  bool FormInit() override;
  // The function list queried again with the session's conditions.
  bool QueryData();
  bool Refresh() override { return QueryData(); }
  void DoNodeClick(QObject* Sender) override;

  // 开始: the option dialog, then the functions of the chosen scope.
  void btnStartClick();
  // 停止: the tester ends after its current step.
  void btnStopClick();
  // 保存: the result grid written to a workbook.
  void btnExportClick();

  TVelDBGrid* DBGrid() const { return FDBGrid.get(); }
  TVelDBGrid* grdResult() const { return FGrdResult.get(); }
  TVelFunctionTester* Tester() const { return FTester.get(); }
  QString ResultFilter() const;
  QColor ResultColor(TVelTestResult Result) const;

  QPushButton* btn_start;
  QPushButton* btn_stop;
  QPushButton* btn_export;
  QPushButton* btn_exit;
  QTabWidget* RzPageControl1;
  QWidget* TabSheet1;
  QWidget* TabSheet2;
  QWidget* pnl_frm;
  QWidget* pnl_filter;
  TVELDBGrids* grd_sys_data;
  QWidget* grd_sys_result;
  QWidget* pnl_progress;
  QLabel* lbl_message;
  QProgressBar* ProgressBar1;
  TVelResultFilterBar* Panel2;
  QStatusBar* stb_Bottom;

  // Called with each new tester before its option dialog (tests stop a run
  // through it).
  static void SetTesterHook(std::function<void(TVelFunctionTester&)> Hook);

private:
  static QStringList ResultNames();
  void ApplyResultFilter();
  void DoProgress(const QString& Msg);
  void DoReport(const QString& TestName, const QString& TestItem, TVelTestResult Result, const QString& Reason);
  void TestRow();

  std::unique_ptr<TVelDBGrid> FDBGrid;
  TVelGridActionAdapter FActionGrid;
  std::unique_ptr<TVelDBGrid> FGrdResult;
  std::unique_ptr<TVelFunctionTester> FTester;
};
