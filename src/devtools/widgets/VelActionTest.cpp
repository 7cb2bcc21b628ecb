/*
 * Runs the self-tests of a function's buttons or nodes on one hidden grid, and enters the built-in
 * test classes in the test registry. The button and node tests first call the shared Test, which
 * runs the base class's Test and builds the grid from the layout named Default. They then pass the
 * schema's entries one by one to TestAction, which turns the outcome of VelTestAction into a
 * report.
 */
#include "devtools/widgets/VelActionTest.h"
#include "devtools/widgets/VelFunctionTester.h"

#include "core/VelClassRegistry.h"
#include "definitions/VelBaseAction.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/VelDataDefineTest.h"
#include "devtools/VelDataDicTest.h"
#include "devtools/VelDeployTest.h"
#include "devtools/VelNavigateHtmlTest.h"
#include "devtools/VelSqlStringTest.h"
#include "devtools/VelTestRegistry.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/VelTestable.h"
#include "runtime/widgets/VelGridActionAdapter.h"

#include <QWidget>

TVelActionTest::TVelActionTest() = default;

TVelActionTest::~TVelActionTest() {
  // The adapter is built over the grid and the grid is created on the host widget, so they are
  // released in the reverse order of their making.
  FGridAdapter.reset();
  FGrid.reset();
  FGridHost.reset();
}

void TVelActionTest::Test(const QString& TestObject) {
  TVelFunctionTest::Test(TestObject);
  // Without a schema or a layout named Default no grid is made. FGridAdapter then stays null, and
  // TestAction hands that null on.
  if (FGrid || !FFunctionSchema || FFunctionSchema->Grids().Count() == 0 || !FFunctionSchema->Grids().Exists(QStringLiteral("Default")))
    return;
  FGridHost = std::make_unique<QWidget>();
  FGridHost->hide();
  FGrid = TVelDBGrid::CreateOnParent(FGridHost.get());
  FGrid->SetGlobalParamstr(FGlobalParam->Str());
  FGrid->Initialize(FFunctionSchema->Grids().Default());
  FGridAdapter = std::make_unique<TVelGridActionAdapter>(FGrid->DBGrid());
}

void TVelActionTest::TestAction(const TVelActionInfo& Info) {
  const QString name = GetTestName(), caption = Info.Caption();
  const TVelActionTestOutcome outcome = VelTestAction(Info, FGlobalParam->Str(), FFunctionSchema, FGridAdapter.get());
  // A skipped entry leaves no line in the report. The other outcomes of VelTestAction are success,
  // hint or error, so the last branch below receives errors only.
  if (outcome.Skipped) return;
  if (outcome.Result == trSuccess)
    ReportSuccess(name);
  else if (outcome.Result == trHint)
    ReportHint(name, caption, outcome.Reason);
  else
    ReportError(name, caption, outcome.Reason);
}

void TVelButtonTest::Test(const QString& TestObject) {
  TVelActionTest::Test(TestObject);
  if (!FFunctionSchema) return;
  // FAbort is read before each button, so an abort takes effect between two actions and not inside
  // one.
  for (int i = 0; i < FFunctionSchema->Buttons().Count() && !FAbort; ++i) TestAction(*FFunctionSchema->Buttons().GetItem(i));
}

void TVelNodeTest::Test(const QString& TestObject) {
  TVelActionTest::Test(TestObject);
  if (!FFunctionSchema) return;
  for (int i = 0; i < FFunctionSchema->Nodes().Count() && !FAbort; ++i) TestAction(*FFunctionSchema->Nodes().GetItem(i));
}

namespace {

template <class T>
void RegisterOnce() {
  for (int i = 0; i < GetTestClassCount(); ++i)
    if (GetTestClass(i).ClassName == T::StaticClassName()) return;
  RegisterTestClass<T>();
}

}  // namespace

void RegisterTestClasses() {
  RegisterOnce<TVelDeployTest>();
  RegisterOnce<TVelNavigateHtmlTest>();
  RegisterOnce<TVelDataDefineTest>();
  RegisterOnce<TVelSqlStringTest>();
  RegisterOnce<TVelDataDicTest>();
  RegisterOnce<TVelSequenceNoTest>();
  RegisterOnce<TVelButtonTest>();
  RegisterOnce<TVelNodeTest>();
  RegisterOnce<TVelReportTest>();
  RegisterOnce<TVelIconTest>();
}
