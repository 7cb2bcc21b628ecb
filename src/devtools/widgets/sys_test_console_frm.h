#pragma once
// Tfrm_sys_test_console "系统测试": the systems of the suite in a tree with
// their four categories (layout, navigation, data objects, functions); the
// ticked test objects become rows of a progress grid, the chosen test
// classes run on each through the tester, and every result line is stored
// in sys_test_result and listed, coloured and filterable by result.
#include "core/widgets/VelForm.h"
#include "devtools/VelTestUtils.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TVelDBGrid;
class TVelFunctionSchema;
class TVelParameters;
class TVelTester;

enum TVelTestStatus { tstWaiting, tstTesting, tstDone, tstFailed };
// "等待测试", "正在测试", "测试完成", "测试异常"; no status name gives tstDone.
TVelTestStatus TestStatusFromName(const QString& Name);
QString TestStatusName(TVelTestStatus Status);

class Tfrm_sys_test_console : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_test_console, TVelForm)

public:
  explicit Tfrm_sys_test_console(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_test_console() override;

  bool FormInit() override;

  // 开始: the dialog, then the ticked objects tested one after another.
  void btnStartClick();
  // 停止: no further object starts.
  void btnStopClick() { AbortTest = true; }
  // The children of a data or function category, loaded once.
  void ExpandNode(QTreeWidgetItem* Node);
  // The progress rows of the ticked tree (the grid on its first row).
  void CollectTestObjects();
  // The popup item of a category toggled: that category under all systems.
  void ToggleCategory(const QString& Caption);
  // Marks the popup items whose category is ticked somewhere.
  void pmTreeViewPopup();
  // The result filter of the four boxes.
  QString ResultFilter() const;
  void ApplyResultFilter();
  QColor ResultColor(TVelTestResult Result) const;

  void DoProgress(int Position, int Max, const QString& Msg);
  void DoReport(const QString& TestName, const QString& TestItem, const QString& TestContent, TVelTestResult TestResult,
                const QString& Reason);

  TVelTester& Tester() { return *FTester; }
  TVelDBGrid* grdTestObject() const { return FGrdTestObject.get(); }
  TVelDBGrid* grdTestResult() const { return FGrdTestResult.get(); }
  // The progress rows (fields of the "-测试对象" grid).
  const TVelRecordsetPtr& TestObjects() const { return FTestObjects; }
  // The kind of a category node (-1 for any other node).
  int NodeKind(QTreeWidgetItem* Node) const;

  QPushButton* btnStart;
  QPushButton* btnStop;
  QPushButton* btnExport;
  QPushButton* btnExit;
  QTreeWidget* tvItems;
  QTabWidget* RzPageControl1;
  QWidget* pnlTestObject;
  QWidget* pnlTestResult;
  QCheckBox* chkShowSuccess;
  QCheckBox* chkShowError;
  QCheckBox* chkShowWarning;
  QCheckBox* chkShowHint;
  QLabel* spSuccess;
  QLabel* spError;
  QLabel* spWarning;
  QLabel* spHint;
  QStatusBar* stbMain;
  QLabel* stbPanel0;
  QLabel* stbPanel1;
  QProgressBar* prbMain;
  QMenu* pmTreeView;
  bool AbortTest = false;

  // Asked before a run whose classes store sample records ("是否继续？");
  // by default the question box.
  static void SetConfirmHook(std::function<bool(const QString&)> Hook);

private:
  void BuildTree();
  void BuildPopup();
  void SetRunning(bool Running);
  void SetStatus(TVelTestStatus Status);
  void PlatformError(const QString& Message);
  std::unique_ptr<TVelFunctionSchema> LoadCompanion(const QString& Suffix);
  TVelRecordsetPtr Query(const QString& Sql);

  std::unique_ptr<TVelParameters> RecordParam;
  std::unique_ptr<TVelParameters> SessionParam;
  TVelRecordsetPtr DataItems;
  TVelRecordsetPtr FunctionItems;
  QHash<QTreeWidgetItem*, TVelTestKind> NodeTestKindMappings;
  std::unique_ptr<TVelFunctionSchema> TestObjectSchema;
  std::unique_ptr<TVelFunctionSchema> TestResultSchema;
  std::unique_ptr<TVelDBGrid> FGrdTestObject;
  std::unique_ptr<TVelDBGrid> FGrdTestResult;
  std::unique_ptr<TVelTester> FTester;
  TVelRecordsetPtr FTestObjects;
  int FCurrentRow = -1;
};
