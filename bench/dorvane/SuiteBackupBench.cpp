// Backup and restore of a suite grown by a large designed table (rows of
// about 200 bytes; VELMOR_BENCH_BACKUP_ROWS sets how many, 1,000,000 by
// default: about 5,000,000 make a suite of a gigabyte). Beside them, in the
// same run, the yardsticks:
//   SQLite: a raw sqlite3 scan of every row of the table plus a deflate of
//   the same bytes in 4 MiB pieces (goal: backup at most 1.5 times that);
//   PostgreSQL (when VELMOR_TEST_PG names a server): pg_dump -Fc and
//   pg_restore --single-transaction into an empty database (goals: backup
//   at most 1.5 times, restore at most 2 times), the restore and
//   pg_restore taking turns within one benchmark (raw_ms: pg_restore's
//   median).
// Each reports median_ms, ratio_to_raw, peak_rss_mb (the process's peak
// resident size while it ran: flat in the suite's size when the work
// streams), and of what is resident at its end file_rss_mb (pages of
// mapped files: SQLite maps up to 256 MB of a large database it reads) and
// anon_rss_mb (the program's own memory).
#include "../BenchMedians.h"
#include "../BenchScratchSuite.h"
#include "../BenchSmoke.h"
#include "core/VelTableSchema.h"
#include "core/VelZlib.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "dorvane/schema/VelSuiteBackup.h"

#include <QFile>
#include <QProcess>
#include <benchmark/benchmark.h>

namespace BackupBench {

int Rows() {
  const int env = qEnvironmentVariableIntValue("VELMOR_BENCH_BACKUP_ROWS");
  return VelBenchSize(env > 0 ? env : 1000000, 5000);
}
const int PassCount = VelBenchSize(3, 1);

QString U8(const char* utf8) { return QString::fromUtf8(utf8); }

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
// A size of /proc/self/status ("VmHWM", "RssAnon", "RssFile") in MB.
double StatusMb(const char* key) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  const QByteArray name = QByteArray(key) + ':';
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith(name)) return line.mid(name.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}
// Starts the peak resident size (VmHWM) anew at what is resident now, so
// each benchmark's peak is its own rather than that of the whole program.
void ResetPeak() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// The designed table bench_bk and its rows, in batches.
void Populate(TVelConnection& c) {
  c.ExecuteNative(U8("INSERT INTO sys_data (rid, sDataName, sKind, sTableName) VALUES (99001, 'bench_bk', '实体', 'bench_bk')"));
  int rid = 99001;
  for (const char* f : {"sCode", "sName", "iQty", "fPrice"})
    c.ExecuteNative(U8("INSERT INTO sys_element (rid, sDataName, sTableName, sFieldName, sDataType, iMaxLength, orderno) "
                       "VALUES (?, 'bench_bk', 'bench_bk', ?, ?, ?, 0)"),
                    {rid++, QString::fromLatin1(f), f[0] == 's' ? U8("字符串") : f[0] == 'i' ? U8("整数") : U8("数值"), f[1] == 'N' ? 160 : 20});
  VelDesignedTables::EnsureTable(c, "bench_bk");
  VelDesignedTables::InsertRow(c, *VelDesignedTables::DesignedSchema(c, "bench_bk"), {{"sCode", "model"}});
  TVelRecordsetPtr rs = c.QueryNative("SELECT * FROM bench_bk");
  c.ExecuteNative("DELETE FROM bench_bk");
  QVariantList model;
  for (int f = 0; f < rs->FieldCount(); ++f) model << rs->ValueAt(0, f);
  const int ridF = rs->FieldByName("rid"), order = rs->FieldByName("orderno"), code = rs->FieldByName("sCode"),
            name = rs->FieldByName("sName"), qty = rs->FieldByName("iQty"), price = rs->FieldByName("fPrice");
  const QString text = U8("基准商品名称，用于备份与还原的测量。").repeated(4);
  const int rows = Rows();
  TVelTransaction tx(c);
  for (int from = 1; from <= rows; from += 10000) {
    rs->EmptyDataSet();
    for (int i = from; i < from + 10000 && i <= rows; ++i) {
      QVariantList v = model;
      v[ridF] = i;
      v[order] = i;
      v[code] = QStringLiteral("C%1").arg(i);
      v[name] = text.left(40 + i % 30);
      v[qty] = i % 1000;
      v[price] = i * 0.25;
      rs->AppendRecord(v);
    }
    c.BulkInsert("bench_bk", rs->FieldNames(), *rs);
  }
  tx.Commit();
}

struct TSuite {
  explicit TSuite(bool pg) : base(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), "velmor_bench_backup", Populate) {}
  TVelBenchScratchSuite base;
  QString File() const { return base.dir.filePath("bench.velbak"); }
};

double BaselineSqlite = 0, BaselinePgDump = 0;

void Report(benchmark::State& state, const std::vector<double>& passes, double baseline) {
  const double ours = Median(passes);
  state.counters["median_ms"] = ours * 1000;
  state.counters["ratio_to_raw"] = baseline > 0 ? ours / baseline : 0;
  // The peak since the benchmark began; of what is resident at its end,
  // the pages of mapped files (SQLite reads a large database through a
  // mapping of up to 256 MB: clean pages of the file, shared with the
  // system's cache and dropped under pressure) and the program's own.
  state.counters["peak_rss_mb"] = StatusMb("VmHWM");
  state.counters["file_rss_mb"] = StatusMb("RssFile");
  state.counters["anon_rss_mb"] = StatusMb("RssAnon");
  state.counters["rows"] = Rows();
}

void RawScanDeflateSqlite(benchmark::State& state) {
  TSuite& s = VelBenchSuite<TSuite>(false);
  sqlite3* db = VelBenchOpenSqlite(s.base);
  ResetPeak();
  std::vector<double> passes;
  for (auto _ : state) {
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM bench_bk", -1, &st, nullptr);
    QByteArray piece;
    qint64 deflated = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      for (int f = 0; f < sqlite3_column_count(st); ++f)
        piece.append(reinterpret_cast<const char*>(sqlite3_column_blob(st, f)), sqlite3_column_bytes(st, f));
      if (piece.size() >= 4 * 1024 * 1024) {
        deflated += VelDeflate(piece).size();
        piece.clear();
      }
    }
    deflated += VelDeflate(piece).size();
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(deflated);
    passes.push_back(Seconds(start));
  }
  sqlite3_close(db);
  BaselineSqlite = Median(passes);
  Report(state, passes, 0);
}

// Passes of work on a connection of its own to the engine's suite.
void Passes(benchmark::State& state, bool pg, double baseline, const std::function<void(TSuite&, TVelConnection&)>& work) {
  TSuite& s = VelBenchSuite<TSuite>(pg);
  TVelConnectionPtr c = TVelConnection::Open(s.base.info.ConnectionString, s.base.info.OpenOptions);
  ResetPeak();
  std::vector<double> passes;
  for (auto _ : state) {
    const auto start = Clock::now();
    work(s, *c);
    passes.push_back(Seconds(start));
  }
  state.counters["file_mb"] = double(QFile(s.File()).size()) / (1024 * 1024);
  Report(state, passes, baseline);
}

void Backup(benchmark::State& state, bool pg, double baseline) {
  Passes(state, pg, baseline, [](TSuite& s, TVelConnection& c) {
    TVelBeginOptions snapshot;
    snapshot.Immediate = false;
    snapshot.Snapshot = true;
    TVelTransaction tx(c, snapshot);
    TVelSuiteBackupWriter(c).WriteFile(s.File());
    tx.Commit();
  });
}

void Restore(benchmark::State& state, bool pg, double baseline) {
  Passes(state, pg, baseline, [](TSuite& s, TVelConnection& c) {
    QFile in(s.File());
    in.open(QIODevice::ReadOnly);
    TVelTransaction tx(c);
    TVelSuiteBackupReader(in).Restore(c);
    tx.Commit();
  });
}

void BackupSqlite(benchmark::State& state) { Backup(state, false, BaselineSqlite); }
void RestoreSqlite(benchmark::State& state) { Restore(state, false, 0); }

// pg_dump / pg_restore of the suite's database, as an administrator would.
bool RunTool(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void PgDump(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  TSuite& s = VelBenchSuite<TSuite>(true);
  const QString dump = s.base.dir.filePath("bench.dump");
  ResetPeak();
  std::vector<double> passes;
  for (auto _ : state) {
    const auto start = Clock::now();
    if (!RunTool("pg_dump", {"-Fc", "-f", dump, "-d", QString::fromUtf8(s.base.pgConninfo)})) state.SkipWithError("pg_dump failed");
    passes.push_back(Seconds(start));
  }
  BaselinePgDump = Median(passes);
  Report(state, passes, 0);
}

void BackupPostgreSQL(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Backup(state, true, BaselinePgDump);
}

// pg_restore --single-transaction of the suite's pg_dump into an empty
// database, and our restore of our backup into the suite, taking turns
// pass by pass so a load that changes over the run falls on both. Each
// side's set-up stays outside its timing: for pg_restore making (and
// afterwards dropping) the empty database, for ours opening the file; the
// connections are open before. Before each timed pass a checkpoint writes
// out what the other side's last pass left dirty, so neither pays for the
// other's writes. The dump and the backup come from PgDump and
// BackupPostgreSQL, or are made here when those did not run.
void RestorePostgreSQL(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  TSuite& s = VelBenchSuite<TSuite>(true);
  const QString dump = s.base.dir.filePath("bench.dump");
  const QByteArray target = s.base.pgDatabase.toUtf8() + "_restore";
  const QString conninfo = QString::fromUtf8(s.base.pgConninfo).replace(s.base.pgDatabase, QString::fromUtf8(target));
  TVelConnectionPtr c = TVelConnection::Open(s.base.info.ConnectionString, s.base.info.OpenOptions);
  if (!QFile::exists(dump) && !RunTool("pg_dump", {"-Fc", "-f", dump, "-d", QString::fromUtf8(s.base.pgConninfo)}))
    state.SkipWithError("pg_dump failed");
  if (!QFile::exists(s.File())) {
    TVelTransaction tx(*c);
    TVelSuiteBackupWriter(*c).WriteFile(s.File());
    tx.Commit();
  }
  PGconn* admin = PQconnectdb(s.base.pgAdmin.constData());
  auto run = [&](const QByteArray& sql) { PQclear(PQexec(admin, sql.constData())); };
  const QByteArray drop = "DROP DATABASE IF EXISTS " + target + " WITH (FORCE)";
  run(drop);
  ResetPeak();
  TVelManualTimes times;
  VelBenchTakeTurns(
      state, times, "ours",
      [&] {
        QFile in(s.File());
        in.open(QIODevice::ReadOnly);
        run("CHECKPOINT");
        const auto start = Clock::now();
        TVelTransaction tx(*c);
        TVelSuiteBackupReader(in).Restore(*c);
        tx.Commit();
        return Seconds(start);
      },
      "pg_restore",
      [&] {
        run("CREATE DATABASE " + target);
        run("CHECKPOINT");
        const auto start = Clock::now();
        if (!RunTool("pg_restore", {"--single-transaction", "--no-owner", "-d", conninfo, dump})) state.SkipWithError("pg_restore failed");
        const double seconds = Seconds(start);
        run(drop);
        return seconds;
      });
  PQfinish(admin);
  state.counters["file_mb"] = double(QFile(s.File()).size()) / (1024 * 1024);
  state.counters["raw_ms"] = times.Median("pg_restore") * 1000;
  Report(state, {times.Median("ours")}, times.Median("pg_restore"));
}

}  // namespace BackupBench

// Yardsticks first: each ratio needs its yardstick's median of this run.
BENCHMARK(BackupBench::RawScanDeflateSqlite)->Unit(benchmark::kMillisecond)->Iterations(BackupBench::PassCount);
BENCHMARK(BackupBench::BackupSqlite)->Unit(benchmark::kMillisecond)->Iterations(BackupBench::PassCount);
BENCHMARK(BackupBench::RestoreSqlite)->Unit(benchmark::kMillisecond)->Iterations(BackupBench::PassCount);
BENCHMARK(BackupBench::PgDump)->Unit(benchmark::kMillisecond)->Iterations(BackupBench::PassCount);
BENCHMARK(BackupBench::BackupPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(BackupBench::PassCount);
BENCHMARK(BackupBench::RestorePostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(BackupBench::PassCount);
