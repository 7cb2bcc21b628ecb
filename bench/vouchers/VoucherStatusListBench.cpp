// The list of a voucher status window: 20,000 vouchers of 3 lines, all
// being drawn up ("1-编制"), listed through the voucher object's QueryHead
// in-process (the server's checks, its head query, the result recordset),
// beside the same head query run straight through sqlite3 (and libpq),
// every cell of every row read. Both run in one program, each timed in
// 3 repetitions; the report prints ours/raw from the medians (goal: 2 or
// below on each engine).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchMedians.h"
#include "../BenchScratchSuite.h"
#include "base/VelVariant.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelParameters.h"
#include "core/VelTableSchema.h"
#include "dorvane/VelDorvane.h"
#include "platform/ado/VelConnection.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>

namespace VelVoucherStatusListBench {

// Also the row count that each timed query is checked against, so a query that finds too few or
// too many vouchers is reported as an error and not as a good time.
constexpr int kVouchers = 20000;
constexpr int kLinesPerVoucher = 3;
constexpr int kRepetitions = 3;

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// Ours spells this table name out again in its condition, so the two have to change together.
const QString kHead = QStringLiteral("bench_status");
const QString kLines = QStringLiteral("bench_status_line");

// Every column of a table.
QStringList ColumnsOf(TVelConnection& c, const QString& table) {
  QStringList names;
  // The false condition yields the field definitions without reading any rows.
  TVelRecordsetPtr cols = c.QueryNative(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
  for (int i = 0; i < cols->FieldCount(); ++i) names << cols->FieldDef(i).Name;
  return names;
}

// count rows generated in the database itself: rid and orderno n, the
// voucher's vid, the given texts, '0' for any other column (dates a day).
void Generate(TVelConnection& c, const QString& table, int count, const QString& vid, const QVariantMap& texts) {
  // The values are SQL expressions over n.i, not plain data, so a constant text has to bring its
  // own quotes.
  QStringList cols, values;
  for (const QString& col : ColumnsOf(c, table)) {
    const QString name = col.toLower();
    cols << col;
    if (name == "rid" || name == "orderno") values << "n.i";
    else if (name == "vid") values << vid;
    else if (name == "hcdate" || name == "hmdate") values << "'2026-12-14'";
    else if (name == "hsystime") values << "'2026-12-14 00:00:00'";
    else {
      // A quoted zero suits text and number columns alike, since both engines convert it to the
      // column's type. The lookup ignores case because table columns and given names may differ in
      // it; a name that matches no column is silently passed over.
      QString text = "'0'";
      for (auto it = texts.begin(); it != texts.end(); ++it)
        if (it.key().toLower() == name) text = it.value().toString();
      values << text;
    }
  }
  // The recursion starts at 1 and adds rows while i is below count, so count 3 gives 1, 2, 3; even
  // a count of 0 would give one row. The second arg call fills the three remaining markers in one
  // go, so nothing inside the inserted expressions is taken for a marker.
  c.ExecuteNative(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                 "INSERT INTO %2 (%3) SELECT %4 FROM n")
                      .arg(count)
                      .arg(table, cols.join(", "), values.join(", ")));
}

struct Suite : TVelBenchScratchSuite {
  // Both raw benchmarks run this text as it stands. The ratio means something only while it asks
  // for the same rows and columns as the server's own query, so a change there has to be repeated
  // here.
  QByteArray headSql;  // the head query QueryHead runs

  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_status"),
                              [pg](TVelConnection& c) { Populate(c, pg); }) {
    TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
    QStringList list;
    // The quotes keep the capitals of the alias on PostgreSQL, which folds unquoted names to lower
    // case.
    for (const QString& col : ColumnsOf(*c, kHead)) list << QStringLiteral("%1.%2 AS \"%1_%2\"").arg(kHead, col);
    // The join yields three rows per voucher, 60,000 in all, and GROUP BY brings them back to one
    // vid each. Being a LEFT JOIN, it would also keep a voucher without lines.
    headSql = QStringLiteral("SELECT %1 FROM %2 WHERE %2.vid IN (SELECT %2.vid FROM %2 LEFT JOIN %3 ON %3.vid = %2.vid "
                             "WHERE (%2.sStatus = '1-编制') GROUP BY %2.vid) ORDER BY %2.orderno, %2.rid")
                  .arg(list.join(", "), kHead, kLines)
                  .toUtf8();
  }

  static void Populate(TVelConnection& c, bool pg) {
    auto table = [&](const QString& name, const std::vector<std::pair<const char*, TVelDataType>>& fields) {
      TVelTableSchema schema{name};
      schema.AddSystemFields();
      // Only the named fields are given here, after the system fields. Generate later reads the
      // full column list back from the database, so it covers both sorts.
      for (const auto& [field, type] : fields) schema.AddField(S(field), type, type == dtString ? 30 : 28, type == dtString ? 0 : 6);
      TVelCreateTableSqlGenerator gen(pg ? dbkSqlServer : dbkAccess, &schema);
      gen.Gen();
      for (int i = 0; i < gen.Count(); ++i) c.Execute(gen.Item(i));
    };
    table(kHead, {{"sBillNo", dtString}, {"sCustomer", dtString}, {"sStatus", dtString}, {"nAmount", dtFloat}});
    table(kLines, {{"sItem", dtString}, {"nQty", dtFloat}, {"nPrice", dtFloat}, {"nAmount", dtFloat}});
    auto row = [&](const char* t, const QVariantMap& values) { VelSuiteBuilder::InsertRow(c, S(t), values); };
    row("sys_data", {{"sDataName", kHead}, {"sKind", S("单据")}, {"sTableName", kHead}});
    int order = 0;
    // Describes the four head fields and the four line fields to the voucher object, numbered 1 to
    // 8. A field name starting with n is declared as a number without a length limit, every other
    // one as text of up to 30.
    for (const auto& [t, field, group] : std::vector<std::tuple<QString, const char*, const char*>>{
             {kHead, "sBillNo", "基本"}, {kHead, "sCustomer", "基本"}, {kHead, "sStatus", "基本"}, {kHead, "nAmount", "基本"},
             {kLines, "sItem", "明细"},  {kLines, "nQty", "明细"},     {kLines, "nPrice", "明细"},  {kLines, "nAmount", "明细"}})
      row("sys_element", {{"sDataName", kHead}, {"sTableName", t}, {"sFieldName", S(field)}, {"sFullName", t + "_" + S(field)},
                          {"sCaption", S(field)}, {"sDataType", S(field).startsWith('n') ? S("数量") : S("字符串")}, {"sGroup", S(group)},
                          {"iMaxLength", S(field).startsWith('n') ? 0 : 30}, {"orderno", ++order}});
    row("sys_function", {{"sSystem", S("基准")}, {"sFunction", S("基准-状态")}, {"sDataName", kHead}, {"sKind", S("单据")},
                         {"sEnabled", S("是")}});
    // The head's vid equals its row number, which is what the lines refer to. All heads get the
    // same status, so the filter selects the whole table.
    Generate(c, kHead, kVouchers, "n.i",
             {{"sBillNo", "'SO' || n.i"}, {"sCustomer", "'客户' || (n.i % 97)"}, {"sStatus", "'1-编制'"}, {"nAmount", "n.i"}});
    Generate(c, kLines, kVouchers * kLinesPerVoucher, QStringLiteral("((n.i - 1) / %1 + 1)").arg(kLinesPerVoucher),
             {{"sItem", "'件' || (n.i % 211)"}, {"nQty", "(n.i % 7 + 1)"}, {"nPrice", "2.5"}, {"nAmount", "(n.i % 7 + 1) * 2.5"}});
  }

  // The function name must be the one entered in sys_function above.
  QVariant Global() const { return FunctionGlobal(S("基准-状态"), kHead); }
};

// Each engine's suite is built on first use and kept until the program ends. The PostgreSQL
// benchmarks make their skip check first, so without a server that suite is never attempted.
Suite& TheSuite(bool pg) {
  static std::unique_ptr<Suite> sqlite, postgres;
  std::unique_ptr<Suite>& s = pg ? postgres : sqlite;
  if (!s) s = std::make_unique<Suite>(pg);
  return *s;
}

// Collects the times of all four benchmarks under the keys from Name, for Report to read at the
// end.
TVelManualTimes gTimes;

// Recording and reporting both get their key here, so the two cannot drift apart.
const char* Name(bool pg, bool ours) { return pg ? (ours ? "queryhead_pg" : "raw_pg") : (ours ? "queryhead_sqlite" : "raw_sqlite"); }

void Ours(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  TVelParameters session;
  // The same condition as in headSql, given as the window's filter.
  session.SetValue("wherestr", S("bench_status.sStatus = '1-编制'"));
  const QVariant global = s.Global();
  for (auto _ : state) {
    const auto start = TVelBenchClock::now();
    const TVelCallResult r = s.server->Invoke("sys_voucher", "QueryHead", global, {}, session.Str());
    // The clock stops before the result is unpacked, so turning it into a recordset for the check
    // does not count.
    const double seconds = VelBenchSeconds(start);
    const TVelRecordsetPtr rows = VarToRecordset(r.rstrs);
    // A failed call, a missing recordset and a wrong row count all end the benchmark before its
    // time is recorded, which keeps a bad pass out of the medians.
    if (r.result != 1 || !rows || rows->RecordCount() != kVouchers) {
      const std::string why = r.result != 1 ? r.rststr.toStdString() : std::string("wrong number of vouchers");
      state.SkipWithError(why.c_str());
      return;
    }
    gTimes.Record(state, Name(pg, true), seconds);
  }
  state.counters["vouchers"] = kVouchers;
}

void RawSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  // The first use of the suite may build all its rows, so it and the opening of the connection
  // stay ahead of the timer.
  sqlite3* db = VelBenchOpenSqlite(s);
  for (auto _ : state) {
    const auto start = TVelBenchClock::now();
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, s.headSql.constData(), -1, &st, nullptr);
    int rows = 0;
    size_t bytes = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
      ++rows;
      for (int i = 0, n = sqlite3_column_count(st); i < n; ++i) {
        // Each cell is fetched by its stored type, so SQLite does not have to convert numbers to
        // text. The sum has no meaning of its own; it only makes the reads count for something.
        switch (sqlite3_column_type(st, i)) {
          case SQLITE_INTEGER: bytes += size_t(sqlite3_column_int64(st, i) & 1); break;
          case SQLITE_FLOAT: bytes += sqlite3_column_double(st, i) > 0 ? 1 : 0; break;
          case SQLITE_NULL: break;
          default: bytes += size_t(sqlite3_column_bytes(st, i)); sqlite3_column_text(st, i); break;
        }
      }
    }
    sqlite3_finalize(st);
    const double seconds = VelBenchSeconds(start);
    // Marks the sum as used, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(bytes);
    // A step that fails also ends the loop above, so the count catches a query that broke off
    // early.
    if (rows != kVouchers) {
      state.SkipWithError("wrong number of vouchers");
      break;
    }
    gTimes.Record(state, Name(false, false), seconds);
  }
  sqlite3_close(db);
}

void RawLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  PGconn* conn = PQconnectdb(s.pgConninfo.constData());
  for (auto _ : state) {
    const auto start = TVelBenchClock::now();
    // PQexec returns only when the whole result is in client memory, so the time includes the
    // transfer of every row.
    PGresult* res = PQexec(conn, s.headSql.constData());
    size_t bytes = 0;
    // A failed query yields a result with no rows, which the count check below turns into an
    // error.
    const int rows = PQntuples(res), cols = PQnfields(res);
    // Looks at the length and first byte of every cell. That byte can be read even for a null,
    // where libpq returns an empty string.
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c) bytes += size_t(PQgetlength(res, r, c)) + (PQgetvalue(res, r, c)[0] != 0);
    PQclear(res);
    const double seconds = VelBenchSeconds(start);
    benchmark::DoNotOptimize(bytes);
    // The connection's message explains a failed query; it is empty if the query worked but found
    // another number of rows.
    if (rows != kVouchers) {
      state.SkipWithError(PQerrorMessage(conn));
      break;
    }
    gTimes.Record(state, Name(true, false), seconds);
  }
  PQfinish(conn);
}

// These wrappers fix the engine, as a registered function takes nothing but the state.
void OursSqlite(benchmark::State& state) { Ours(state, false); }
void OursPostgreSQL(benchmark::State& state) { Ours(state, true); }

void Report(benchmark::State& state) {
  // The loop is empty because the figures were taken by the earlier benchmarks.
  for (auto _ : state) {
  }
  std::printf("\nvoucher status list, %d vouchers of %d lines (medians of %d repetitions):\n", kVouchers, kLinesPerVoucher, kRepetitions);
  for (const bool pg : {false, true}) {
    const double ours = gTimes.Median(Name(pg, true)), raw = gTimes.Median(Name(pg, false));
    // No ratio can be formed without both medians, so an engine that was skipped gets no line and
    // no counter.
    if (ours <= 0 || raw <= 0) continue;
    const char* engine = pg ? "PostgreSQL" : "SQLite";
    std::printf("  %-10s QueryHead %.1f ms, raw %.1f ms, ours/raw = %.2f (goal <= 2)\n", engine, ours * 1000, raw * 1000, ours / raw);
    state.counters[pg ? "ours_over_raw_pg" : "ours_over_raw_sqlite"] = ours / raw;
  }
  std::printf("\n");
}

}  // namespace VelVoucherStatusListBench

// Gives the four timed benchmarks the same settings: one full list per iteration, the manually
// recorded time and only the aggregates printed. The final semicolon is left to the place of use.
#define VEL_STATUS_BENCH(F)                                                                                                   \
  BENCHMARK(VelVoucherStatusListBench::F)                                                                                     \
      ->Unit(benchmark::kMillisecond)                                                                                         \
      ->UseManualTime()                                                                                                       \
      ->Iterations(1)                                                                                                         \
      ->Repetitions(VelVoucherStatusListBench::kRepetitions)                                                                  \
      ->ReportAggregatesOnly(true)
// The order of registration is the order of running, with each raw query ahead of its counterpart.
VEL_STATUS_BENCH(RawSqlite);
VEL_STATUS_BENCH(OursSqlite);
VEL_STATUS_BENCH(RawLibpq);
VEL_STATUS_BENCH(OursPostgreSQL);
// Has to stay last, since it reads what the four above have recorded.
BENCHMARK(VelVoucherStatusListBench::Report)->Iterations(1);
