// Opening "字典维护" on a three-level dictionary of 20,000 values (the
// values already in the window's cache, as the opener hands it over):
// FormInit builds the tree, beside filling a plain QTreeWidget with the
// same paths (each level found through a hash, as a careful hand-written
// fill would). Goal: within 3 times the plain tree.
// Run: bench_editors --benchmark_filter=DataDicEditor
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "dorvane/VelDorvane.h"
#include "controls/VelCheckBoxTreeView.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/sys_datadic_editor_frm.h"
#include "platform/ado/VelConnection.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <vector>

namespace DataDicEditorBench {

// Paths() can give at most 20 × (1 + 20 × 51) = 20,420 values, so a larger size would fail the
// count check in BM_DataDicEditorOpen.
const int Values = VelBenchSize(20000, 500);
const int Repetitions = VelBenchSize(5, 1);
const char* const Dictionary = "大字典";

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Takes its own copy, so sorting leaves the caller's order alone. With an even count it averages
// the two middle values; v must not be empty.
double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QApplication& App() {
  // QApplication keeps a reference to argc and the argv pointers for its whole life, so they are
  // static rather than locals.
  static int argc = 1;
  static char name[] = "bench_editors";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    // Must be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin; it lets the benchmark run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
  }();
  return *app;
}

// 20 regions × 20 provinces × 50 cities: every path of the three levels,
// the levels above each leaf first, as the server keeps them.
QStringList Paths() {
  QStringList out;
  // Each loop also stops at Values, so the list is cut in mid-region. With 20,000, nineteen full
  // regions give 19 × 1,021 = 19,399 paths and the twentieth supplies the remaining 601.
  for (int a = 0; a < 20 && out.size() < Values; ++a) {
    const QString l1 = QStringLiteral("大区%1").arg(a);
    out << l1;
    for (int b = 0; b < 20 && out.size() < Values; ++b) {
      const QString l2 = l1 + QStringLiteral("\\省%1").arg(b);
      out << l2;
      for (int c = 0; c < 50 && out.size() < Values; ++c) out << l2 + QStringLiteral("\\城市%1").arg(c);
    }
  }
  return out;
}

// A copy of the staged demo suite with the dictionary, logged on as Admin.
struct TSuite {
  QTemporaryDir Dir;
  QVariant Global;
  TSuite() {
    const QString run = Dir.path() + QLatin1Char('/');
    const QString from = QStringLiteral(VELMOR_BENCH_STAGE_DIR) + QStringLiteral("/Account");
    QString suiteFile;
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
      const QString file = it.next();
      const QString to = run + QStringLiteral("Account/") + QDir(from).relativeFilePath(file);
      // QFile::copy does not create missing directories, so the target's folder is made first.
      QDir().mkpath(QFileInfo(to).path());
      QFile::copy(file, to);
      // Remembers the copied database, not the staged one, so the inserts below leave the staged
      // suite untouched. If several files match, the last one visited wins.
      if (to.endsWith(QLatin1String(".mdb"))) suiteFile = to;
    }
    if (suiteFile.isEmpty()) qFatal("no staged demo suite in %s", qPrintable(from));
    {
      // The block ends the transaction and lets go of this connection before InstallLocal is
      // pointed at the same folder.
      auto c = TVelConnection::Open(QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + suiteFile);
      TVelTransaction tr(*c);
      c->ExecuteNative(QStringLiteral("INSERT INTO sys_datadic (sName, sNew, sTree) VALUES (?, ?, ?)"),
                       {QString::fromUtf8(Dictionary), QStringLiteral("是"), QStringLiteral("是")});
      int order = 0;
      for (const QString& p : Paths())
        c->ExecuteNative(QStringLiteral("INSERT INTO sys_datadic_desc (sDataDicName, sValue, orderno) VALUES (?, ?, ?)"),
                         {QString::fromUtf8(Dictionary), p, ++order});
      tr.Commit();
    }
    VelDorvane::InstallLocal(run);
    TVelParameters g, session;
    g.SetValue(QStringLiteral("帐套信息.帐套名称"), QStringLiteral("试用帐套"));
    g.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
    session.SetValue(QStringLiteral("UserCode"), QStringLiteral("Admin"));
    session.SetValue(QStringLiteral("Password"), QStringLiteral("admin1"));
    Tcio_sys_system proxy{QString()};
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.Login(g.Str(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1)
      qFatal("log-on failed: %s", qPrintable(rststr));
    // What the log-on returned is merged in before Global is taken, so each form and the cache
    // receive the logged-on parameters.
    g.AddParamstr(rstrs);
    Global = g.Str();
  }
};

double EditorRun(const QVariant& Global, TVelDataDicManager& Cache) {
  const auto start = Clock::now();
  Tfrm_sys_datadic_editor form;
  form.SetGlobalParamstr(Global);
  form.SetDataDicName(QString::fromUtf8(Dictionary));
  form.SetDataDicManager(&Cache);
  form.FormInit();
  // The time is taken before the check below and before the form is destroyed, so neither counts.
  const double s = Seconds(start);
  // 1 + 20 × (1 + 50) values a region, at most 20 regions.
  const int regions = std::min(20, (Values + 1020) / 1021);
  if (form.RootNode->Count() != regions) qFatal("the tree has %d regions", form.RootNode->Count());
  return s;
}

// Values here is the list passed in and hides the constant of that name. The result is computed
// before the tree is destroyed, so teardown is untimed, as in EditorRun.
double PlainRun(const QStringList& Values) {
  const auto start = Clock::now();
  QTreeWidget tree;
  tree.setHeaderHidden(true);
  auto* root = new QTreeWidgetItem(&tree, QStringList{QString::fromUtf8(Dictionary)});
  QHash<QString, QTreeWidgetItem*> nodes;
  for (const QString& v : Values) {
    QTreeWidgetItem* parent = root;
    QString path;
    for (const QString& part : v.split(QLatin1Char('\\'))) {
      path = path.isEmpty() ? part : path + QLatin1Char('\\') + part;
      // A reference into the hash, so storing the new item also records it for later paths. As
      // parents come first, a path such as 大区0\省1\城市2 finds two levels and creates only the last.
      // Nothing may be inserted into nodes while the reference is in use.
      QTreeWidgetItem*& node = nodes[path];
      if (!node) node = new QTreeWidgetItem(parent, QStringList{part});
      parent = node;
    }
  }
  root->setExpanded(true);
  return Seconds(start);
}

void BM_DataDicEditorOpen(benchmark::State& state) {
  // The application must exist before any widget is built.
  App();
  // Static, so the copying, inserts and log-on happen once even if the function is called again.
  static TSuite suite;
  TVelDataDicManager cache;
  cache.SetGlobalParamstr(suite.Global);
  const QStringList values = cache.GetItem(QString::fromUtf8(Dictionary)).Values();
  if (values.size() != Values) qFatal("the dictionary has %d values", int(values.size()));
  PlainRun(values);  // Qt's first tree loads the style and fonts
  for (auto _ : state) {
    std::vector<double> editor, plain;
    for (int r = 0; r < Repetitions; ++r) {
      // The two sides alternate, so a load that changes during the run falls on both.
      plain.push_back(PlainRun(values));
      editor.push_back(EditorRun(suite.Global, cache));
    }
    const double ratio = MedianOf(editor) / MedianOf(plain);
    std::printf("\nmedians of %d runs (ms): 字典维护 on %d three-level values %.2f, plain QTreeWidget %.2f\n"
                "editor / plain tree = %.2f (goal <= 3)\n\n",
                Repetitions, Values, MedianOf(editor) * 1e3, MedianOf(plain) * 1e3, ratio);
    state.counters["editor_over_plain"] = ratio;
  }
}

}  // namespace DataDicEditorBench

// One iteration is enough because the body repeats the runs itself. The time the library reports
// covers both sides together; the figure to read is editor_over_plain.
BENCHMARK(DataDicEditorBench::BM_DataDicEditorOpen)->Unit(benchmark::kMillisecond)->Iterations(1);
