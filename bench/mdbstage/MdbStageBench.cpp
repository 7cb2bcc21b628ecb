// Staging a 200,000-row, 8-column Access table into SQLite beside mdb-export
// writing the same table as CSV to nowhere, in the same run. Goal: staging
// takes at most twice mdb-export's time.
#include "BenchMedians.h"
#include "BenchSmoke.h"
#include "VelTestJetWriter.h"
#include "platform/ado/VelMdbStaging.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Times the staging of a generated Access file against an external program exporting the same
// table, and prints the ratio of the medians. Both benchmarks take the path from one function,
// which writes the file on its first call and returns the same path afterwards. The closing line
// adds the machine's load, as a hint of how far other work may have disturbed the figures.
const int Rows = VelBenchSize(200000, 2000);

const QString& SourceFile() {
  static QTemporaryDir dir;
  // The lambda runs once, on the first call. The directory is static as well, so the file stays in
  // place for later benchmarks.
  static const QString file = [] {
    TVelJetTable t;
    t.Name = QStringLiteral("orders");
    t.Columns = {{QStringLiteral("code"), TVelJetType::Text, 20},   {QStringLiteral("customer"), TVelJetType::Text, 40},
                 {QStringLiteral("qty"), TVelJetType::Long},        {QStringLiteral("price"), TVelJetType::Money},
                 {QStringLiteral("weight"), TVelJetType::Double},   {QStringLiteral("ordered"), TVelJetType::DateTime},
                 {QStringLiteral("paid"), TVelJetType::Bool},       {QStringLiteral("note"), TVelJetType::Memo}};
    const QDateTime day(QDate(2024, 1, 1), QTime(9, 0));
    t.Rows.reserve(Rows);
    // For i = 1234: code SO0001234, customer number 237, quantity 35, price text "234.34", weight
    // 308.5, ordered 75274 seconds after the start (2024-01-02 05:54:34), not paid.
    for (int i = 0; i < Rows; ++i)
      t.Rows.append({QStringLiteral("SO%1").arg(i, 7, 10, QChar(u'0')), QString::fromUtf8("客户%1").arg(i % 997), i % 50 + 1,
                     QStringLiteral("%1.%2").arg(i % 1000).arg(i % 100), i * 0.25, day.addSecs(qint64(i) * 61), i % 3 == 0,
                     QString::fromUtf8("备注%1").arg(i)});
    TVelTestJetWriter w;
    w.AddTable(std::move(t));
    const QString path = dir.filePath(QStringLiteral("orders.mdb"));
    QString error;
    if (!w.Write(path, &error)) std::fprintf(stderr, "writing the file: %s\n", qPrintable(error));
    return path;
  }();
  return file;
}

void Staging(benchmark::State& state) {
  // Fetched before the loop, so writing the file on the first call is not timed.
  const QString file = SourceFile();
  for (auto _ : state) {
    // A new object each pass; its construction and destruction are timed too.
    TVelMdbStaging staging;
    staging.Stage(file);
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

void MdbExport(benchmark::State& state) {
  const QString file = SourceFile();
  const QString program = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
  if (program.isEmpty()) {
    state.SkipWithError("mdb-export not installed");
    return;
  }
  for (auto _ : state) {
    QProcess p;
    // Sending the output to the null device keeps this process from having to read and buffer the
    // CSV.
    p.setStandardOutputFile(QProcess::nullDevice());
    p.start(program, {file, QStringLiteral("orders")});
    // -1 turns off the default 30-second timeout, so a slow export is measured to its end.
    p.waitForFinished(-1);
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

// Wall-clock time is needed here because the export's work happens in a child process, which this
// process's CPU time would not show.
BENCHMARK(Staging)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(VelBenchSize(3, 1))->UseRealTime();
BENCHMARK(MdbExport)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(VelBenchSize(3, 1))->UseRealTime();

QByteArray Load() {
  QFile f(QStringLiteral("/proc/loadavg"));
  // Gives "?" where the load file cannot be opened; trimming drops the trailing newline.
  return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray("?");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  // The reader program sits in the staged program folder.
  if (!qEnvironmentVariableIsSet("VELMOR_STAGE_DIR")) qputenv("VELMOR_STAGE_DIR", VELMOR_BENCH_STAGE_DIR);
  benchmark::Initialize(&argc, argv);
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double ours = reporter.Of("Staging").Seconds, base = reporter.Of("MdbExport").Seconds;
  // Without a positive baseline time, as when the export program is not installed, the ratio
  // prints as 0.00.
  std::printf("%d rows x 8 columns, medians of 3 runs: staging/mdb-export %.2f (goal <= 2); load %s\n", Rows,
              base > 0 ? ours / base : 0.0, Load().constData());
  benchmark::Shutdown();
  return 0;
}
