#pragma once
// The tester: runs the test classes chosen in the configuration dialog on
// one test object after another. A class that raises gives one error line
// and the next class runs.
#include "devtools/VelBaseTest.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TVelFunctionSchema;

// The selection dialog, set by the widgets library: shown with the global
// string, true on OK with the chosen class names in list order.
using TVelTestConfigDialogHook = std::function<bool(const QVariant& GlobalParamstr, QStringList& SelectedClassNames)>;
void SetVelTestConfigDialogHook(TVelTestConfigDialogHook Hook);

class TVelTester {
public:
  TVelTester();
  ~TVelTester();
  TVelTester(const TVelTester&) = delete;
  TVelTester& operator=(const TVelTester&) = delete;

  // The dialog; on OK the chosen classes replace the selection.
  bool ShowConfigDialog();
  // The selection by class names (first registered class of each name).
  void SelectClasses(const QStringList& ClassNames);
  const std::vector<TVelTestClass>& ValidTestClasses() const { return FValidTestClasses; }
  // All rows of sys_data and sys_function, read again.
  void Prepare();
  void Test(const QString& TestObject, TVelTestKind TestKind);

  bool Abort() const { return FAbort; }
  void SetAbort(bool Value);
  void SetOnProgress(TVelTestProgressEvent Value) { FOnProgress = std::move(Value); }
  void SetOnReport(TVelTestReportEvent Value) { FOnReport = std::move(Value); }
  QVariant GlobalParamstr() const { return FGlobalParam->Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam->SetStr(Value); }
  TVelBaseTest* ActiveTest() const { return FActiveTest; }
  const TVelRecordsetPtr& AllDatas() const { return FAllDatas; }
  const TVelRecordsetPtr& AllFunctions() const { return FAllFunctions; }

private:
  void Progress(const QString& Msg);

  std::unique_ptr<TVelParameters> FGlobalParam;
  std::unique_ptr<TVelParameters> FRecordParam;
  std::unique_ptr<TVelParameters> FSessionParam;
  bool FAbort = false;
  std::vector<TVelTestClass> FValidTestClasses;
  TVelRecordsetPtr FAllFunctions;
  TVelRecordsetPtr FAllDatas;
  TVelTestProgressEvent FOnProgress;
  TVelTestReportEvent FOnReport;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  TVelBaseTest* FActiveTest = nullptr;
};
