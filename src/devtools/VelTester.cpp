/*
 * Drives a test run over one object. SelectClasses picks the classes and Prepare reads the
 * definition rows; Test then creates each chosen class afresh, passes it the shared parameters,
 * rows and callbacks, and runs it if its kind fits. For function tests the function's schema is
 * loaded first, since its parameters go to every test.
 */
#include "devtools/VelTester.h"

#include "base/VelError.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/VelTestRegistry.h"

#include <exception>

namespace {

TVelTestConfigDialogHook& ConfigDialogHook() {
  static TVelTestConfigDialogHook hook;
  return hook;
}

QString ErrorText(const std::exception& e) {
  if (const auto* v = dynamic_cast<const EVelError*>(&e)) return v->Message();
  return QString::fromUtf8(e.what());
}

}  // namespace

void SetVelTestConfigDialogHook(TVelTestConfigDialogHook Hook) { ConfigDialogHook() = std::move(Hook); }

TVelTester::TVelTester()
    : FGlobalParam(std::make_unique<TVelParameters>()),
      FRecordParam(std::make_unique<TVelParameters>()),
      FSessionParam(std::make_unique<TVelParameters>()),
      FAllFunctions(TVelRecordset::Create()),
      FAllDatas(TVelRecordset::Create()) {}

TVelTester::~TVelTester() = default;

bool TVelTester::ShowConfigDialog() {
  QStringList selected;
  // Without an installed hook this counts as cancelled, and the selection stays as it was.
  if (!ConfigDialogHook() || !ConfigDialogHook()(FGlobalParam->Str(), selected)) return false;
  SelectClasses(selected);
  return true;
}

void TVelTester::SelectClasses(const QStringList& ClassNames) {
  FValidTestClasses.clear();
  for (const QString& name : ClassNames)
    for (int i = 0; i < GetTestClassCount(); ++i)
      if (GetTestClass(i).ClassName.compare(name, Qt::CaseInsensitive) == 0) {
        // The selection follows the order of the names given; a name not registered is dropped
        // silently, and one given twice runs twice.
        FValidTestClasses.push_back(GetTestClass(i));
        break;
      }
}

void TVelTester::Prepare() {
  FAllDatas = VelTestQueryBySql(*FGlobalParam, *FRecordParam, QStringLiteral("SELECT * FROM sys_data"));
  FAllFunctions = VelTestQueryBySql(*FGlobalParam, *FRecordParam, QStringLiteral("SELECT * FROM sys_function"));
}

void TVelTester::SetAbort(bool Value) {
  FAbort = Value;
  // The flag alone only stops the loop between classes, so the running test is told as well.
  if (FActiveTest) FActiveTest->SetAbort(Value);
}

void TVelTester::Progress(const QString& Msg) {
  if (FOnProgress) FOnProgress(this, 0, 0, Msg);
}

void TVelTester::Test(const QString& TestObject, TVelTestKind TestKind) {
  FActiveTest = nullptr;
  // An abort applies to one run only; each new object starts with the flag down.
  FAbort = false;
  auto fail = [this](const QString& Reason) {
    if (FOnReport) FOnReport(this, QString(), QString(), QString(), trError, Reason, QString());
  };
  try {
    if (TestKind == tkFunction) {
      Progress(QStringLiteral("正在读取功能定义"));
      // Dropped before loading: if Initialize raises, no schema of an earlier function stays
      // behind, and the outer handler reports the error without running a class.
      FFunctionSchema.reset();
      FGlobalParam->SetValue(QStringLiteral("功能信息.功能名称"), TestObject);
      auto schema = std::make_unique<TVelFunctionSchema>();
      schema->SetGlobalParamstr(FGlobalParam->Str());
      schema->Initialize();
      // Merged back so that the string each test receives below includes what the schema added.
      FGlobalParam->AddParamstr(schema->GlobalParamstr());
      FFunctionSchema = std::move(schema);
    }
    for (const TVelTestClass& cls : FValidTestClasses) {
      if (FAbort) return;
      std::unique_ptr<TVelBaseTest> test = cls.Create();
      // The kind is known only from an instance, so a class of another kind is created and
      // discarded here.
      if (test->GetTestKind() != TestKind) continue;
      // Not owned: the pointer is good only while this pass of the loop holds the test, hence the
      // reset after the run.
      FActiveTest = test.get();
      test->SetGlobalParamstr(FGlobalParam->Str());
      test->SetAllDatas(FAllDatas);
      test->SetAllFunctions(FAllFunctions);
      test->SetFunctionSchema(FFunctionSchema.get());
      test->SetOnProgress(FOnProgress);
      test->SetOnReport(FOnReport);
      try {
        test->Test(TestObject);
      } catch (const std::exception& e) {
        // Caught inside the loop, so the error becomes one report line and the next class still
        // runs.
        fail(ErrorText(e));
      }
      FActiveTest = nullptr;
    }
    Progress(QString());
  } catch (const std::exception& e) {
    // Reached when setup raises, possibly after the pointer was set; the test is already destroyed
    // by then.
    FActiveTest = nullptr;
    fail(ErrorText(e));
  }
}
