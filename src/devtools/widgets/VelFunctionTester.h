#pragma once
// The function tester: checks the definitions of one function after
// another in named steps (dictionaries, numbering rules, forms against the
// data elements, toolbar buttons, icons, lookups, tree nodes, reports and
// their fields). Each finding is reported as one line; the steps to run and
// the scope come from the option dialog.
#include "devtools/VelTestUtils.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QWidget;
class TVelActionInfo;
class TVelDBGrid;
class TVelFunctionSchema;
class TVelGridActionAdapter;
class TVelParameters;

// "错误", "警告", "提示", "通过"; any other text (compared exactly) gives
// trHint.
TVelTestResult FunctionTestResultFromName(const QString& Name);
QString FunctionTestResultName(TVelTestResult Result);

// (Sender, Msg, Position, Max).
using TVelFunctionTestProgressEvent = std::function<void(void* Sender, const QString& Msg, int Position, int Max)>;
// (Sender, TestName, TestItem, TestResult, Reason, Solution).
using TVelFunctionTestReportEvent = std::function<void(void* Sender, const QString& TestName, const QString& TestItem,
                                                       TVelTestResult TestResult, const QString& Reason, const QString& Solution)>;

// The outcome of one action's self-test: skipped (an invisible action or a
// separator), or a result with its reason.
struct TVelActionTestOutcome {
  bool Skipped = false;
  TVelTestResult Result = trSuccess;
  QString Reason;
};
// Runs the self-test of the action Info names, set up with Global, Schema
// and Grid as a window would set it up.
TVelActionTestOutcome VelTestAction(const TVelActionInfo& Info, const QVariant& Global, TVelFunctionSchema* Schema,
                                    TVelGridActionAdapter* Grid);

class TVelFunctionTester {
public:
  TVelFunctionTester();
  ~TVelFunctionTester();
  TVelFunctionTester(const TVelFunctionTester&) = delete;
  TVelFunctionTester& operator=(const TVelFunctionTester&) = delete;

  // The option dialog: the ticked steps and the scope; false when cancelled
  // (nothing changes).
  bool ShowConfigDialog();
  // Tests one function: its definition, its dependency, then each chosen
  // step in order.
  void Test(const QString& FunctionName);

  // The step names in order (the dialog's list and the run's order).
  QStringList StepNames() const;
  const QStringList& TestItems() const { return FTestItems; }
  void SetTestItems(const QStringList& Value) { FTestItems = Value; }
  TVelTestScope TestScope() const { return FTestScope; }
  bool Abort() const { return FAbort; }
  void SetAbort(bool Value) { FAbort = Value; }
  void SetOnProgress(TVelFunctionTestProgressEvent Value) { FOnProgress = std::move(Value); }
  void SetOnReport(TVelFunctionTestReportEvent Value) { FOnReport = std::move(Value); }
  QVariant GlobalParamstr() const;
  void SetGlobalParamstr(const QVariant& Value);
  TVelFunctionSchema* Schema() const { return FSchema.get(); }

private:
  struct TVelTestStepInfo {
    QString Name;
    void (TVelFunctionTester::*TestRoutine)(const QString& TestItem);
  };
  void TestDataDic(const QString& TestItem);
  void TestSequenceNo(const QString& TestItem);
  void TestForms(const QString& TestItem);
  void TestButtons(const QString& TestItem);
  void TestIcons(const QString& TestItem);
  void TestLookups(const QString& TestItem);
  void TestNodes(const QString& TestItem);
  void TestReports(const QString& TestItem);
  void TestReportContent(const QString& TestItem);
  void TestMapping(const QString& TestItem);
  void TestAction(const QString& TestItem, const TVelActionInfo& Info);
  QString ActionImageName(const TVelActionInfo& Info);
  void DoProgress(const QString& Msg, int Position, int Max);
  void DoReport(const QString& TestName, const QString& TestItem, TVelTestResult Result, const QString& Reason);
  void FreeFunction();

  std::unique_ptr<TVelParameters> FGlobalParam;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  std::vector<TVelTestStepInfo> FTestSteps;
  QStringList FTestItems;
  TVelTestScope FTestScope = tsAll;
  bool FAbort = false;
  QString FIconFolder;
  std::unique_ptr<QWidget> FGridHost;
  std::unique_ptr<TVelDBGrid> FGrid;
  std::unique_ptr<TVelGridActionAdapter> FGridAdapter;
  std::unique_ptr<TVelFunctionSchema> FSchema;
  TVelFunctionTestProgressEvent FOnProgress;
  TVelFunctionTestReportEvent FOnReport;
};
