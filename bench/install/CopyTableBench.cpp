// Initial data copied by the install builder (one SELECT on a read-only
// source file into an existing table of another file, columns by name, one
// transaction) beside sqlite3 copying the same 200,000 rows x 12 columns
// itself (ATTACH + INSERT INTO … SELECT), in the same run. Goal: at most 3
// times sqlite3's time.
#include "BenchMedians.h"
#include "BenchSmoke.h"
#include "devtools/VelInstallBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

// Times two ways of filling the same table and prints their ratio. One source file is built once
// and shared by both benchmarks, and each pass starts with a newly created, empty table in the
// destination file. One benchmark copies through two separate connections, the other has the
// destination connection attach the source file and copy within SQL. The main function runs both
// and divides their median times.
const int Rows = VelBenchSize(200000, 2000);
const QString kJet = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=");
// Used for both src and t. The SELECT * insert in the baseline matches columns by position, so the
// two tables must keep the same column order.
const QString kColumns = QStringLiteral(
    "(rid INTEGER NOT NULL, sCode TEXT(20) NOT NULL, sName TEXT(60) NOT NULL, sCustomer TEXT(60) NOT NULL, iQty INTEGER NOT NULL, "
    "nPrice DECIMAL(28, 12) NOT NULL, nAmount DECIMAL(28, 12) NOT NULL, dDate TEXT(10) NOT NULL, sNote TEXT(255) NOT NULL, "
    "bPaid BIT NOT NULL, iLevel INTEGER NOT NULL, sRemark TEXT(255) NOT NULL)");

// Dir comes first because the constructor builds both paths from it; the files live as long as
// this object.
struct TFiles {
  QTemporaryDir Dir;
  QString Source, Dest;
  TFiles() {
    Source = Dir.filePath(QStringLiteral("src.db"));
    Dest = Dir.filePath(QStringLiteral("dest.db"));
    TVelOpenOptions create;
    create.CreateFile = true;
    auto src = TVelConnection::Open(kJet + Source, create);
    src->ExecuteNative(QStringLiteral("CREATE TABLE src ") + kColumns);
    // One transaction around the whole fill, since otherwise each INSERT would commit on its own.
    src->BeginTrans();
    // For i = 1234 the row gets rid 1235, code YP0001234, customer number 237 (1234 % 997),
    // quantity 34, price 42.5, amount 3085, bPaid 0 and iLevel 4.
    for (int i = 0; i < Rows; ++i)
      src->ExecuteNative(QStringLiteral("INSERT INTO src VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                         {i + 1, QStringLiteral("YP%1").arg(i, 7, 10, QChar(u'0')), QString::fromUtf8("样品%1").arg(i),
                          QString::fromUtf8("客户%1").arg(i % 997), i % 50, 1.25 * (i % 100), 2.5 * i, QStringLiteral("2024-01-01"),
                          QString::fromUtf8("备注%1").arg(i), i % 2, i % 5, QString()});
    src->CommitTrans();
    TVelConnection::Open(kJet + Dest, create);
  }
};

TFiles& Files() {
  static TFiles files;
  return files;
}

// A destination with an empty table t.
std::unique_ptr<TVelConnection> FreshDest() {
  auto dest = TVelConnection::Open(kJet + Files().Dest);
  // IF EXISTS matters on the first call, when the new file has no t yet.
  dest->ExecuteNative(QStringLiteral("DROP TABLE IF EXISTS t"));
  dest->ExecuteNative(QStringLiteral("CREATE TABLE t ") + kColumns);
  return dest;
}

void BuilderCopy(benchmark::State& state) {
  TVelOpenOptions readOnly;
  readOnly.ReadOnly = true;
  for (auto _ : state) {
    // Recreating t and opening connections stay off the clock; releasing them at the end of the
    // pass is on it.
    state.PauseTiming();
    auto dest = FreshDest();
    auto source = TVelConnection::Open(kJet + Files().Source, readOnly);
    state.ResumeTiming();
    TVelInstallBuilder::CopyTableData(*source, QStringLiteral("SELECT * FROM src"), *dest, QStringLiteral("t"));
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

void SqliteAttach(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    auto dest = FreshDest();
    state.ResumeTiming();
    // The path is bound as a parameter, so quotes in it need no escaping. Attaching and detaching
    // count towards the baseline's time.
    dest->ExecuteNative(QStringLiteral("ATTACH DATABASE ? AS s"), {Files().Source});
    dest->ExecuteNative(QStringLiteral("INSERT INTO t SELECT * FROM s.src"));
    dest->ExecuteNative(QStringLiteral("DETACH DATABASE s"));
  }
  state.SetItemsProcessed(state.iterations() * Rows);
}

BENCHMARK(BuilderCopy)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(VelBenchSize(3, 1))->UseRealTime();
BENCHMARK(SqliteAttach)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(VelBenchSize(3, 1))->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  Files();  // made before any timing
  TVelMedianReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // Results are looked up by benchmark function name, so a renamed function must be renamed here
  // too.
  const double ours = reporter.Of("BuilderCopy").Seconds, base = reporter.Of("SqliteAttach").Seconds;
  std::printf("%d rows x 12 columns, medians of 3 runs: builder copy/sqlite3 ATTACH %.2f (goal <= 3)\n", Rows,
              base > 0 ? ours / base : 0.0);
  benchmark::Shutdown();
  return 0;
}
