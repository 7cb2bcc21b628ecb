// A record form of 150 edits: Initialize (controls made and placed), Reset
// and one SessionParamstr read, beside making and placing 150 plain line
// edits with their labels in the same place. After an untimed run of each,
// the two take turns at going first (VelBenchTakeTurns), and the ratio is
// of the medians. Goal: within 4 times the plain widgets.
// Run: bench_editors --benchmark_filter=EditorForm
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelInputEditor.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

#include <memory>
#include <vector>

namespace EditorFormBench {

constexpr int Edits = 150;
const int Rounds = VelBenchSize(21, 1);
using Clock = std::chrono::steady_clock;

QApplication& App() {
  static int argc = 1;
  static char name[] = "bench_editors";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    return QApplication::instance() ? static_cast<QApplication*>(QApplication::instance()) : new QApplication(argc, argv);
  }();
  return *app;
}

double Seconds(Clock::time_point Start) { return std::chrono::duration<double>(Clock::now() - Start).count(); }

// 150 edits of the common kinds in five groups.
std::unique_ptr<TVelFormInfo> Form() {
  auto form = std::make_unique<TVelFormInfo>();
  const char* types[] = {"字符串", "整数", "浮点", "日期", "文本", "金额"};
  for (int i = 0; i < Edits; ++i) {
    auto e = std::make_unique<TVelEditInfo>();
    e->SetName(QStringLiteral("f%1").arg(i));
    e->SetFieldName(e->Name());
    e->SetCaption(QStringLiteral("字段%1").arg(i));
    e->SetDataType(QString::fromUtf8(types[i % 6]));
    e->SetGroup(QStringLiteral("组%1").arg(i / 30));
    e->SetColSpan(1);
    e->SetRowSpan(1);
    e->SetEnabled(true);
    e->SetVisible(true);
    e->SetAllowEmpty(true);
    form->AddEdit(std::move(e));
  }
  return form;
}

// The editor: Initialize, Reset and one read of the values.
double EditorRun(TVelFormInfo& Form) {
  const auto start = Clock::now();
  QWidget host;
  TVelInputEditor editor(&host, &Form);
  editor.Initialize();
  editor.Reset();
  const QVariant values = editor.SessionParamstr();
  const double s = Seconds(start);
  benchmark::DoNotOptimize(values);
  return s;
}

// The same number of plain line edits with labels, in group boxes.
double PlainRun() {
  const auto start = Clock::now();
  QWidget host;
  std::vector<QGroupBox*> boxes;
  for (int g = 0; g < 5; ++g) boxes.push_back(new QGroupBox(QStringLiteral("组%1").arg(g), &host));
  for (int i = 0; i < Edits; ++i) {
    QGroupBox* box = boxes[size_t(i / 30)];
    auto* label = new QLabel(QStringLiteral("字段%1").arg(i), box);
    auto* edit = new QLineEdit(box);
    const int row = (i % 30) / 3, col = i % 3;
    label->setGeometry(8 + col * 213, 20 + row * 25, 65, 20);
    edit->setGeometry(73 + col * 213, 20 + row * 25, 140, 20);
    edit->setText(QString());
  }
  for (int g = 0; g < 5; ++g) boxes[size_t(g)]->setGeometry(8, 8 + g * 280, 650, 275);
  host.resize(666, 1416);
  return Seconds(start);
}

TVelManualTimes gTimes;

void BM_EditorForm(benchmark::State& state) {
  App();
  const std::unique_ptr<TVelFormInfo> form = Form();
  // Qt's first widgets of each kind load the style, fonts and their
  // classes' statics: a run of each first, untimed.
  PlainRun();
  EditorRun(*form);
  VelBenchTakeTurns(state, gTimes, "plain", PlainRun, "editor", [&] { return EditorRun(*form); });
  const double editor = gTimes.Median("editor"), plain = gTimes.Median("plain");
  const double ratio = plain > 0 ? editor / plain : 0;
  std::printf("\nmedians of %d runs (ms): 150-edit form (Initialize + Reset + SessionParamstr) %.2f, "
              "150 plain edits with labels %.2f\neditor form / plain widgets = %.2f (goal <= 4)\n\n",
              Rounds, editor * 1e3, plain * 1e3, ratio);
  state.counters["editor_over_plain"] = ratio;
}

}  // namespace EditorFormBench

BENCHMARK(EditorFormBench::BM_EditorForm)->Unit(benchmark::kMillisecond)->Iterations(EditorFormBench::Rounds)->UseManualTime();
