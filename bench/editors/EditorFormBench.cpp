// A record form of 150 edits: Initialize (controls made and placed), Reset
// and one SessionParamstr read, beside making and placing 150 plain line
// edits with their labels in the same place. Goal: within 4 times the
// plain widgets. Run: bench_editors --benchmark_filter=EditorForm
#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelInputEditor.h"
#include "../BenchSmoke.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>

#include <memory>
#include <vector>

namespace EditorFormBench {

constexpr int Edits = 150;
const int Repetitions = VelBenchSize(5, 1);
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

double MedianOf(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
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

void BM_EditorForm(benchmark::State& state) {
  App();
  const std::unique_ptr<TVelFormInfo> form = Form();
  PlainRun();  // Qt's first widgets load the style and fonts
  for (auto _ : state) {
    std::vector<double> editor, plain;
    for (int r = 0; r < Repetitions; ++r) {
      plain.push_back(PlainRun());
      editor.push_back(EditorRun(*form));
    }
    const double ratio = MedianOf(editor) / MedianOf(plain);
    std::printf("\nmedians of %d runs (ms): 150-edit form (Initialize + Reset + SessionParamstr) %.2f, "
                "150 plain edits with labels %.2f\neditor form / plain widgets = %.2f (goal <= 4)\n\n",
                Repetitions, MedianOf(editor) * 1e3, MedianOf(plain) * 1e3, ratio);
    state.counters["editor_over_plain"] = ratio;
  }
}

}  // namespace EditorFormBench

BENCHMARK(EditorFormBench::BM_EditorForm)->Unit(benchmark::kMillisecond)->Iterations(1);
