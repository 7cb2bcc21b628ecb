// The result lines of the test console 系统测试: a run of one test object
// whose test reports 5,000 lines (each line stored in sys_test_result,
// counted and listed in the result grid), beside the baseline of the same
// run: 5,000 plain inserts of the same rows through the data proxy with the
// result function's schema. Both go through the in-process business server
// on a copy of the staged SQLite demo suite, three times each. The summary
// prints console/plain from the medians (the goal is 1.5 or less: no extra
// call or schema load per line).
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "devtools/VelTestRegistry.h"
#include "devtools/VelTester.h"
#include "devtools/widgets/sys_test_console_frm.h"
#include "editors/widgets/VelDBGrid.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);
const int kLines = VelBenchSize(5000, 50);

// A layout test that reports kLines lines, one of each result in turn.
class TBenchTest : public TVelBaseTest {
  VEL_TEST_CLASS(TBenchTest)
public:
  TVelTestKind GetTestKind() const override { return tkDeploy; }
  QString GetTestName() const override { return U("性能测试"); }
  void Test(const QString& Object) override {
    for (int i = 0; i < kLines; ++i) DoReport(TVelTestResult(i % 4), U("项目"), Object, U("原因"));
  }
};

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_devtools_widgets";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return new QApplication(argc, argv);
  }();
  return *app;
}

struct TEnvironment {
  QTemporaryDir Dir;
  QVariant Global;
  QVariant ResultGlobal;

  TEnvironment() {
    App();
    const QString run = Dir.path() + QLatin1Char('/');
    VelBenchCopyStagedSuites(kStage, run);
    VelDorvane::InstallLocal(run);
    TVelParameters g(VelBenchLogOn(U("Admin"), U("admin1")));
    g.SetValue(U("帐套信息.帐套名称"), U("试用帐套"));
    g.SetValue(U("功能信息.功能名称"), U("系统设计-系统测试"));
    Global = g.Str();
    g.SetValue(U("功能信息.功能名称"), U("系统设计-系统测试-测试结果"));
    TVelFunctionSchema schema;
    schema.SetGlobalParamstr(g.Str());
    schema.Initialize();
    ResultGlobal = schema.GlobalParamstr();
    ClearTestClassesForTest();
    RegisterTestClass<TBenchTest>();
    SetVelTestConfigDialogHook([](const QVariant&, QStringList& Selected) {
      Selected = {TBenchTest::StaticClassName()};
      return true;
    });
  }
};

TEnvironment& Env() {
  static TEnvironment env;
  return env;
}

// The baseline: the same rows inserted one by one through the data proxy.
void BM_PlainInserts(benchmark::State& state) {
  Tcio_sys_data proxy{QString()};
  proxy.SetSilenceMode(true);
  const QVariant record = TVelParameters().Str();
  for (auto _ : state)
    for (int i = 0; i < kLines; ++i) {
      TVelParameters session;
      for (const auto& [name, value] : std::initializer_list<std::pair<const char*, QString>>{
               {"sSystem", U("销售管理")}, {"sKind", U("布局测试")}, {"sTestObject", U("销售管理")}, {"sTestName", U("性能测试")},
               {"sTestMethod", U("自动")}, {"sTestItem", U("项目")}, {"sTestContent", U("销售管理")},
               {"dTrxDate", U("2026-12-15")}, {"tTrxTime", U("12:00:00")}, {"sPerson", U("系统管理员")},
               {"sTestResult", TestResultName(TVelTestResult(i % 4))}, {"sErrorMessage", U("原因")},
               {"会话信息.操作名称", U("增加")}, {"会话信息.操作表名", U("sys_test_result")}})
        session.SetValue(U(name), value);
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      if (proxy.insert(Env().ResultGlobal, record, session.Str(), rstno, rststr, rstrs) != 1)
        state.SkipWithError(qPrintable(rststr));
    }
}
BENCHMARK(BM_PlainInserts)->Repetitions(VelBenchSize(3, 1))->Iterations(1)->Unit(benchmark::kMillisecond);

// The console: one run of the layout of 销售管理 whose test reports the lines.
void BM_ConsoleRun(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    Tfrm_sys_test_console console;
    console.SetGlobalParamstr(Env().Global);
    console.FormInit();
    for (int r = 0; r < console.tvItems->topLevelItemCount(); ++r) {
      QTreeWidgetItem* root = console.tvItems->topLevelItem(r);
      if (root->text(0) != U("销售管理")) continue;
      for (int c = 0; c < root->childCount(); ++c)
        if (root->child(c)->text(0) == U("布局设计")) root->child(c)->setCheckState(0, Qt::Checked);
    }
    state.ResumeTiming();
    console.btnStartClick();
    state.PauseTiming();
    if (console.grdTestResult()->RowCount() != kLines) state.SkipWithError("not every line was listed");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ConsoleRun)->Repetitions(VelBenchSize(3, 1))->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  Env();  // made before any timing
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.Of("BM_PlainInserts").Seconds;
  const double console = reporter.Of("BM_ConsoleRun").Seconds;
  if (plain > 0) std::printf("medians, %d result lines: console/plain inserts %.2f (goal 1.5 or less)\n", kLines, console / plain);
  benchmark::Shutdown();
  return 0;
}
