// One table copied whole between databases by the table copier
// (TVelDataTransfer): a table of rows of about 100 bytes
// (VELMOR_BENCH_TRANSFER_ROWS sets how many, 1,000,000 by default) in a
// SQLite file. Beside each, in the same run, its yardstick:
//   SQLite → SQLite: INSERT … SELECT into a new table of an attached file
//   (goal: the copier at most 3 times that);
//   SQLite → PostgreSQL (when VELMOR_TEST_PG names a server): a raw sqlite3
//   scan of the rows plus COPY of the same rows through libpq (goal: at
//   most 1.5 times), the two taking turns within one benchmark (raw_ms:
//   the yardstick's median).
// Each reports median_ms and ratio_to_raw.
#include "../BenchMedians.h"
#include "../BenchScratchSuite.h"
#include "../BenchSmoke.h"
#include "dorvane/schema/VelDataTransfer.h"

#include <QFile>
#include <benchmark/benchmark.h>

namespace TransferBench {

int Rows() {
  const int env = qEnvironmentVariableIntValue("VELMOR_BENCH_TRANSFER_ROWS");
  return VelBenchSize(env > 0 ? env : 1000000, 5000);
}
const int PassCount = VelBenchSize(3, 1);
const char* const KCreate = "CREATE TABLE bench_tt (rid INTEGER NOT NULL, sCode VARCHAR(20) NOT NULL, sName VARCHAR(80) NOT NULL, "
                            "iQty INTEGER NOT NULL, fPrice FLOAT NOT NULL, CONSTRAINT pki_bench_tt PRIMARY KEY(rid))";

QString SqliteConnection(const QString& file) { return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file; }

// The source file with its rows, made once.
struct TSource {
  QTemporaryDir dir;
  QString file;
  TSource() : file(dir.filePath("source.db")) {
    TVelOpenOptions o;
    o.CreateFile = true;
    TVelConnectionPtr c = TVelConnection::Open(SqliteConnection(file), o);
    c->ExecuteNative(QString::fromLatin1(KCreate));
    TVelRecordsetPtr rs = c->QueryNative("SELECT * FROM bench_tt");
    const QString name = QString::fromUtf8("基准商品名称，用于表复制的测量。");
    TVelTransaction tx(*c);
    for (int from = 1; from <= Rows(); from += 10000) {
      rs->EmptyDataSet();
      for (int i = from; i < from + 10000 && i <= Rows(); ++i)
        rs->AppendRecord({i, QStringLiteral("C%1").arg(i), name.left(8 + i % 10), i % 1000, i * 0.25});
      c->BulkInsert("bench_tt", rs->FieldNames(), *rs);
    }
    tx.Commit();
  }
};

TSource& Source() {
  static TSource source;
  return source;
}

// The PostgreSQL destination: a scratch suite's database without rows of its own.
struct TPgTarget {
  explicit TPgTarget(bool pg) : base(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), "velmor_bench_transfer", [](TVelConnection&) {}) {}
  TVelBenchScratchSuite base;
};

double RawSqlite = 0;

void Report(benchmark::State& state, const std::vector<double>& passes, double raw) {
  VelBenchReport(state, passes, raw);
  state.counters["rows"] = Rows();
}

QString FreshFile(const QString& name) {
  const QString file = Source().dir.filePath(name);
  for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(file + QLatin1String(suffix));
  QFile made(file);
  made.open(QIODevice::WriteOnly);
  return file;
}

void AttachInsertSelectSqlite(benchmark::State& state) {
  std::vector<double> passes;
  for (auto _ : state) {
    const QString target = FreshFile("raw.db");
    sqlite3* db = nullptr;
    sqlite3_open(Source().file.toUtf8().constData(), &db);
    const auto start = TVelBenchClock::now();
    sqlite3_exec(db, ("ATTACH DATABASE '" + target.toUtf8() + "' AS d").constData(), nullptr, nullptr, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_exec(db, QByteArray(KCreate).replace("TABLE bench_tt", "TABLE d.bench_tt").constData(), nullptr, nullptr, nullptr);
    if (sqlite3_exec(db, "INSERT INTO d.bench_tt SELECT * FROM main.bench_tt", nullptr, nullptr, nullptr) != SQLITE_OK)
      state.SkipWithError(sqlite3_errmsg(db));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    passes.push_back(VelBenchSeconds(start));
    sqlite3_close(db);
  }
  RawSqlite = VelBenchMedian(passes);
  Report(state, passes, 0);
}

// A copy by the table copier; the source connection is opened outside the
// timing.
double TransferPass(benchmark::State& state, TVelConnection& to) {
  TVelConnectionPtr from = TVelConnection::Open(SqliteConnection(Source().file));
  const auto start = TVelBenchClock::now();
  TVelDataTransfer transfer(*from, dbkAccess, to, to.Engine() == TVelDbEngine::dePostgreSQL ? dbkSqlServer : dbkAccess);
  int total = 0;
  if (!transfer.Transfer("bench_tt", total) || total != Rows()) state.SkipWithError("the copy failed");
  return VelBenchSeconds(start);
}

void TransferSqliteToSqlite(benchmark::State& state) {
  const QString target = FreshFile("ours.db");
  TVelConnectionPtr to = TVelConnection::Open(SqliteConnection(target));
  std::vector<double> passes;
  for (auto _ : state) {
    to->ExecuteNative("DROP TABLE IF EXISTS bench_tt");
    passes.push_back(TransferPass(state, *to));
  }
  Report(state, passes, RawSqlite);
}

// A raw scan of the source (sqlite3) and COPY of its rows (libpq) into a
// new table with the same key, in one transaction, as the yardstick.
double ScanCopyPass(benchmark::State& state, PGconn* pg) {
  sqlite3* db = nullptr;
  sqlite3_open(Source().file.toUtf8().constData(), &db);
  const auto start = TVelBenchClock::now();
  PQclear(PQexec(pg, "BEGIN"));
  PQclear(PQexec(pg, QByteArray(KCreate).replace("FLOAT", "DOUBLE PRECISION").constData()));
  PQclear(PQexec(pg, "COPY bench_tt FROM STDIN"));
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT * FROM bench_tt", -1, &st, nullptr);
  QByteArray chunk;
  while (sqlite3_step(st) == SQLITE_ROW) {
    for (int f = 0; f < 5; ++f) {
      if (f) chunk += '\t';
      chunk.append(reinterpret_cast<const char*>(sqlite3_column_text(st, f)), sqlite3_column_bytes(st, f));
    }
    chunk += '\n';
    if (chunk.size() > 1 << 20) {
      PQputCopyData(pg, chunk.constData(), int(chunk.size()));
      chunk.clear();
    }
  }
  PQputCopyData(pg, chunk.constData(), int(chunk.size()));
  PQputCopyEnd(pg, nullptr);
  PGresult* copied = PQgetResult(pg);
  const bool ok = PQresultStatus(copied) == PGRES_COMMAND_OK && QByteArray(PQcmdTuples(copied)).toInt() == Rows();
  PQclear(copied);
  PQclear(PQexec(pg, "COMMIT"));
  const double seconds = VelBenchSeconds(start);
  if (!ok) state.SkipWithError("the COPY failed");
  sqlite3_finalize(st);
  sqlite3_close(db);
  return seconds;
}

// The copier and the raw scan and COPY taking turns pass by pass, so a
// load that changes over the run falls on both. Before each timed pass,
// outside its timing, the table is dropped, a checkpoint writes out what
// the last pass left dirty and the source is opened; the destination
// connections are open before. raw_ms: the yardstick's median.
void TransferSqliteToPostgreSQL(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  TPgTarget& t = VelBenchSuite<TPgTarget>(true);
  TVelConnectionPtr to = TVelConnection::Open(t.base.info.ConnectionString, t.base.info.OpenOptions);
  PGconn* pg = PQconnectdb(t.base.pgConninfo.constData());
  PGconn* admin = PQconnectdb(t.base.pgAdmin.constData());
  auto fresh = [&] {
    PQclear(PQexec(pg, "DROP TABLE IF EXISTS bench_tt"));
    PQclear(PQexec(admin, "CHECKPOINT"));
  };
  TVelManualTimes times;
  VelBenchTakeTurns(
      state, times, "ours",
      [&] {
        fresh();
        return TransferPass(state, *to);
      },
      "raw",
      [&] {
        fresh();
        return ScanCopyPass(state, pg);
      });
  PQclear(PQexec(pg, "DROP TABLE IF EXISTS bench_tt"));
  PQfinish(admin);
  PQfinish(pg);
  state.counters["raw_ms"] = times.Median("raw") * 1000;
  Report(state, {times.Median("ours")}, times.Median("raw"));
}

}  // namespace TransferBench

// Yardsticks first: each ratio needs its yardstick's median of this run.
BENCHMARK(TransferBench::AttachInsertSelectSqlite)->Unit(benchmark::kMillisecond)->Iterations(TransferBench::PassCount);
BENCHMARK(TransferBench::TransferSqliteToSqlite)->Unit(benchmark::kMillisecond)->Iterations(TransferBench::PassCount);
BENCHMARK(TransferBench::TransferSqliteToPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(TransferBench::PassCount);
