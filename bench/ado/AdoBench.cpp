// Inserting and scanning 200,000 rows through our connection layer beside
// the raw sqlite3 C API, on the same table in the same run. Seven rounds,
// each a pass of both sides taking turns at going first (so a load that
// changes over the run falls on both); the summary prints layer/raw from
// the median times. Each insert pass starts from an empty table with the
// log checkpointed (outside the timing), so neither side pays for the
// other's rows.
#include "../BenchMedians.h"
#include "platform/ado/VelConnection.h"
#include "../BenchSmoke.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <sqlite3.h>

namespace {

const int Rows = VelBenchSize(200000, 2000);
const int RoundCount = VelBenchSize(7, 1);
TVelManualTimes gTimes;  // seconds of each side's passes

const char* const CreateSql =
    "CREATE TABLE t (id INTEGER NOT NULL, code TEXT(20) COLLATE NOCASE, name TEXT(60) COLLATE NOCASE, "
    "amount DECIMAL(28, 12), qty DOUBLE, day TEXT(10) COLLATE NOCASE)";
const char* const InsertSql = "INSERT INTO t (id, code, name, amount, qty, day) VALUES (?, ?, ?, ?, ?, ?)";

struct Suite {
  QTemporaryDir dir;
  QString file = dir.filePath("bench.mdb");
  QString connectionString = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file + ";Persist Security Info=False";
  Suite() {
    TVelOpenOptions o;
    o.CreateFile = true;
    TVelConnection::Open(connectionString, o)->ExecuteNative(CreateSql);
  }
};

Suite& TheSuite() {
  static Suite s;
  return s;
}

sqlite3* OpenRaw() {
  sqlite3* db = nullptr;
  sqlite3_open_v2(TheSuite().file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return db;
}

// One pass of each side; the seconds it took (not inlined: callgrind
// --toggle-collect can count one side alone).
[[gnu::noinline]] double RawInsertPass(sqlite3* db) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, InsertSql, -1, &st, nullptr);
  for (int i = 0; i < Rows; ++i) {
    const QByteArray code = QByteArray::number(100000 + i);
    const QByteArray name = "物料名称 " + QByteArray::number(i);
    sqlite3_bind_int64(st, 1, i);
    sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, "12.5", 4, SQLITE_STATIC);
    sqlite3_bind_double(st, 5, i * 0.5);
    sqlite3_bind_text(st, 6, "2013-02-27", 10, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  return VelSecondsSince(start);
}

[[gnu::noinline]] double LayerInsertPass(TVelConnection& c) {
  const auto start = std::chrono::steady_clock::now();
  TVelTransaction tr(c);
  const QString sql = QString::fromLatin1(InsertSql);
  for (int i = 0; i < Rows; ++i)
    c.Execute(sql, {i, QString::number(100000 + i), QStringLiteral("物料名称 ") + QString::number(i), QStringLiteral("12.5"), i * 0.5,
                    QStringLiteral("2013-02-27")});
  tr.Commit();
  return VelSecondsSince(start);
}

[[gnu::noinline]] double RawScanPass(sqlite3* db) {
  const auto start = std::chrono::steady_clock::now();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT id, code, name, amount, qty, day FROM t", -1, &st, nullptr);
  qint64 sum = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    sum += sqlite3_column_int64(st, 0);
    sum += sqlite3_column_bytes(st, 1) + sqlite3_column_bytes(st, 2);
    sum += qint64(sqlite3_column_double(st, 3) + sqlite3_column_double(st, 4));
    sum += sqlite3_column_bytes(st, 5);
  }
  sqlite3_finalize(st);
  benchmark::DoNotOptimize(sum);
  return VelSecondsSince(start);
}

[[gnu::noinline]] double LayerScanPass(TVelConnection& c) {
  const auto start = std::chrono::steady_clock::now();
  TVelRecordsetPtr rs = c.Query("SELECT id, code, name, amount, qty, day FROM t");
  benchmark::DoNotOptimize(rs->RecordCount());
  const double seconds = VelSecondsSince(start);
  rs.reset();  // freeing the rows is not part of the scan
  return seconds;
}

// Each round runs a pass of both sides (VelBenchTakeTurns). Inserts start
// from an empty table with the log checkpointed (untimed).
void Rounds(benchmark::State& state, bool insert) {
  sqlite3* db = OpenRaw();
  auto c = TVelConnection::Open(TheSuite().connectionString);
  const std::string what = insert ? "Insert" : "Scan";
  const auto empty = [&] {
    if (insert) sqlite3_exec(db, "DELETE FROM t; PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, nullptr);
  };
  VelBenchTakeTurns(
      state, gTimes, "Raw" + what,
      [&] {
        empty();
        return insert ? RawInsertPass(db) : RawScanPass(db);
      },
      "Layer" + what,
      [&] {
        empty();
        return insert ? LayerInsertPass(*c) : LayerScanPass(*c);
      });
  c.reset();
  sqlite3_close(db);
  state.counters["layer_ms"] = gTimes.Median("Layer" + what) * 1000;
  state.counters["raw_ms"] = gTimes.Median("Raw" + what) * 1000;
  state.SetItemsProcessed(state.iterations() * Rows * 2);
}

void Insert(benchmark::State& state) { Rounds(state, true); }
void Scan(benchmark::State& state) { Rounds(state, false); }

}  // namespace

// Insert first: the scan reads the rows it left.
BENCHMARK(Insert)->Unit(benchmark::kMillisecond)->Iterations(RoundCount)->UseManualTime();
BENCHMARK(Scan)->Unit(benchmark::kMillisecond)->Iterations(RoundCount)->UseManualTime();

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  const auto ratio = [&](const char* ours, const char* raw) {
    const double o = gTimes.Median(ours), r = gTimes.Median(raw);
    return r > 0 ? o / r : 0.0;
  };
  std::printf("%d rows, medians of %d rounds: insert layer/raw %.2f, scan into a recordset layer/raw %.2f\n", Rows, RoundCount,
              ratio("LayerInsert", "RawInsert"), ratio("LayerScan", "RawScan"));
  benchmark::Shutdown();
  return 0;
}
