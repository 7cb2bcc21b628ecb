// 2,000 records stored through the data accessor (TVelDataAccessor), each
// as 增加 stores it: the values completed and converted by the function's
// elements, one insert call of the in-process business server (its own
// transaction, grant, length and key checks, the server's columns, the
// stored record answered). Beside it, in the same run, 2,000 single-row
// INSERT transactions straight through sqlite3 (and libpq) on the same
// database. The two sides take turns every 250 records, the side going
// first changing every part and every round (VelBenchTakeTurnsInParts), so
// a load that comes and goes falls on both alike (a raw pass is a few
// hundred milliseconds of round trips whose time swings several-fold on a
// shared machine); a part of each runs untimed first. Five rounds; the
// accessor's benchmarks report the medians of the passes (a pass: the sum
// of its parts), ratio_to_raw, their ratio (goal: 5 or below on each
// engine), the same ratio of the thread's processor times (cpu_ratio) and
// the load average.
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchMedians.h"
#include "../BenchScratchSuite.h"
#include "actions/VelDataAccessor.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "../BenchSmoke.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <utility>

namespace VelInsertBench {

const int Records = VelBenchSize(2000, 100);
const int PartRecords = VelBenchSize(250, 50);
const int Parts = (Records + PartRecords - 1) / PartRecords;
const int Rounds = VelBenchSize(5, 1);

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kCreate =
    "CREATE TABLE bench_entry (rid INTEGER NOT NULL PRIMARY KEY, orderno INTEGER, sCode VARCHAR(20), sNote VARCHAR(60), "
    "iQty INTEGER, hCreater VARCHAR(30), hCDate VARCHAR(10), hModifier VARCHAR(30), hMDate VARCHAR(10), hSysTime VARCHAR(30), "
    "hSeqStamp INTEGER)";
const char* const kRawInsert =
    "INSERT INTO bench_entry (rid, orderno, sCode, sNote, iQty, hCreater, hCDate, hModifier, hMDate, hSysTime, hSeqStamp) "
    "VALUES (?, ?, ?, ?, ?, 'raw', '2026-12-14', 'raw', '2026-12-14', '2026-12-14 05:00:00', 0)";

struct TElement {
  const char* field;
  const char* caption;
  const char* type;
  int length;
};
const TElement kElements[] = {{"sCode", "编号", "字符串", 20}, {"sNote", "说明", "字符串", 60}, {"iQty", "数量", "整数", 0}};

// The suite with 基准-录入 over bench_entry (empty), served in-process.
struct Suite : TVelBenchScratchSuite {
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_insert"), [](TVelConnection& c) {
          c.ExecuteNative(QString::fromLatin1(kCreate));
          VelSuiteBuilder::InsertRow(c, "sys_data", {{"sDataName", "bench_entry"}, {"sKind", S("实体")}, {"sTableName", "bench_entry"}});
          int order = 0;
          for (const TElement& e : kElements)
            VelSuiteBuilder::InsertRow(c, "sys_element",
                                       {{"sDataName", "bench_entry"}, {"sTableName", "bench_entry"}, {"sFieldName", e.field},
                                        {"sFullName", QString("bench_entry_") + e.field}, {"sCaption", S(e.caption)},
                                        {"sDataType", S(e.type)}, {"sGroup", S("基本")}, {"iMaxLength", e.length}, {"orderno", ++order}});
          VelSuiteBuilder::InsertRow(c, "sys_function",
                                     {{"sSystem", S("基准")}, {"sFunction", S("基准-录入")}, {"sDataName", "bench_entry"}, {"sEnabled", S("是")}});
        }) {
    // The accessor's proxies reach a business server of their own on the same suite.
    VelDorvane::Install(std::make_shared<TVelFixedSuiteLocator>(info, dir.path()));
    auto data = std::make_unique<TVelDataInfo>();
    data->SetName(QStringLiteral("bench_entry"));
    data->SetTableName(QStringLiteral("bench_entry"));
    for (const TElement& e : kElements) {
      auto el = std::make_unique<TVelElementInfo>();
      el->SetTableName(QStringLiteral("bench_entry"));
      el->SetFieldName(QString::fromLatin1(e.field));
      el->SetFullName(QStringLiteral("bench_entry_") + el->FieldName());
      el->SetCaption(S(e.caption));
      el->SetDataType(S(e.type));
      el->SetSection(S("基本"));
      el->SetMaxLength(e.length);
      data->AddElement(std::move(el));
    }
    schema.Datas().Add(std::move(data));
    global.AddParamstr(FunctionGlobal(S("基准-录入"), QStringLiteral("bench_entry")));
    global.SetValue(S("帐套信息.帐套位置"), QString());
  }

  TVelFunctionSchema schema;
  TVelParameters global;
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

int FirstRecord(int part) { return part * PartRecords + 1; }
int LastRecord(int part) { return std::min(Records, (part + 1) * PartRecords); }

// The code of record i of a round's part.
QByteArray Code(int round, int i) { return QByteArray("P") + QByteArray::number(round) + "-" + QByteArray::number(i); }

// A number the raw connection reads (between the times: a connection of
// the suite's own would start a server process each time).
qint64 RawNumber(sqlite3* lite, PGconn* pg, const char* Sql) {
  qint64 n = 0;
  if (pg) {
    PGresult* r = PQexec(pg, Sql);
    if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) > 0) n = QByteArray(PQgetvalue(r, 0, 0)).toLongLong();
    PQclear(r);
    return n;
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(lite, Sql, -1, &st, nullptr);
  if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
  sqlite3_finalize(st);
  return n;
}
const char* const kCount = "SELECT COUNT(*) FROM bench_entry";
const char* const kMaxRid = "SELECT COALESCE(MAX(rid), 0) FROM bench_entry";

// Records First..Last straight through sqlite3 or libpq, their rids on from
// Rid (the table's largest, read before); the seconds they took.
double RawPart(benchmark::State& state, sqlite3* lite, PGconn* pg, qint64 rid, int round, int First, int Last) {
  const auto code = [&](int i) { return "raw " + Code(round, First - 1 + i); };
  const int n = Last - First + 1;
  return pg ? VelBenchRawLibpqPass(state, pg, kRawInsert, n, rid, code, "基准说明")
            : VelBenchRawSqlitePass(state, lite, kRawInsert, n, rid, code, "基准说明");
}

// Records First..Last through the accessor, each as the add action stores
// one: a new accessor on the function's schema with the action's three
// sets; the seconds they took, an error text in Error.
double AccessorPart(Suite& s, int round, int First, int Last, std::string& Error) {
  const auto start = TVelBenchClock::now();
  for (int i = First; i <= Last && Error.empty(); ++i) {
    TVelParameters record, session;
    session.SetValue(QStringLiteral("sCode"), QString::fromLatin1(Code(round, i)));
    session.SetValue(QStringLiteral("sNote"), S("基准说明"));
    session.SetValue(QStringLiteral("iQty"), QString::number(i));
    session.SetValue(S("会话信息.操作表名"), QStringLiteral("bench_entry"));
    TVelDataAccessor accessor(&s.schema);
    accessor.SetSilenceMode(true);
    accessor.GlobalParam = &s.global;
    accessor.RecordParam = &record;
    accessor.SessionParam = &session;
    int rstno = 0;
    QString rststr;
    QVariant rows;
    if (!accessor.Insert(rstno, rststr, rows)) Error = rststr.isEmpty() ? "insert refused" : rststr.toStdString();
  }
  return VelBenchSeconds(start);
}

void AccessorInserts(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  sqlite3* lite = pg ? nullptr : VelBenchOpenSqlite(s);
  PGconn* conn = pg ? PQconnectdb(s.pgConninfo.constData()) : nullptr;
  std::string error;
  TVelManualTimes times;
  // The round each side's next part belongs to (the codes name it), and
  // the processor time of each side's pass, summed over its parts.
  int rawRound = 0, oursRound = 0;
  double rawCpu = 0, oursCpu = 0;
  auto raw = [&](int part) {
    if (part == 0) ++rawRound;
    const qint64 rid = RawNumber(lite, conn, kMaxRid);
    const double cpu = VelBenchThreadCpuSeconds();
    const double seconds = RawPart(state, lite, conn, rid, rawRound, FirstRecord(part), LastRecord(part));
    rawCpu += VelBenchThreadCpuSeconds() - cpu;
    if (part == Parts - 1) times.Keep("raw_cpu", std::exchange(rawCpu, 0));
    return seconds;
  };
  qint64 stored = 0;
  auto ours = [&](int part) {
    if (part == 0) ++oursRound;
    const qint64 before = RawNumber(lite, conn, kCount);
    const double cpu = VelBenchThreadCpuSeconds();
    const double seconds = AccessorPart(s, oursRound, FirstRecord(part), LastRecord(part), error);
    oursCpu += VelBenchThreadCpuSeconds() - cpu;
    if (part == Parts - 1) times.Keep("ours_cpu", std::exchange(oursCpu, 0));
    stored += RawNumber(lite, conn, kCount) - before;
    return seconds;
  };
  // A part of each untimed: the first call of either side prepares its
  // statements and reads the suite's design.
  raw(0);
  ours(0);
  times = TVelManualTimes();
  rawCpu = oursCpu = 0;
  stored = 0;
  VelBenchTakeTurnsInParts(state, times, Parts, "raw", raw, "ours", ours);
  if (lite) sqlite3_close(lite);
  if (conn) PQfinish(conn);
  if (!error.empty()) state.SkipWithError(error.c_str());
  else if (stored != qint64(Records) * qint64(state.iterations())) state.SkipWithError("not every record was stored");
  VelBenchTurnCounters(state, times);
}

void AccessorSqlite(benchmark::State& state) { AccessorInserts(state, false); }
void AccessorPostgreSQL(benchmark::State& state) { AccessorInserts(state, true); }

}  // namespace VelInsertBench

namespace VelInsertBench {
const bool Registered = [] {
  VelBenchRegisterOnEngines<Suite>("InsertBench/AccessorSqlite", AccessorSqlite, "InsertBench/AccessorPostgreSQL", AccessorPostgreSQL, Rounds);
  return true;
}();
}  // namespace VelInsertBench
