// PivotQuery of the business server, in-process, over 1,000,000 facts of a
// SQLite suite (1,000 groups, 4 × 12 dimension values, totals), beside the
// raw sqlite3 "SELECT g, d1, d2, SUM(r) ... GROUP BY g, d1, d2" stepped to
// the end, in the same run. PivotQuery reports ratio_to_raw: the median of
// its passes over the median of the raw ones (goal: about 1.5 or below).
#include "BenchSqliteSuite.h"
#include "base/VelVariant.h"
#include "core/VelParameters.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"
#include "../BenchSmoke.h"

#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

const int Facts = VelBenchSize(1000000, 50000);
// The three sizes multiply to 48,000 possible cells, so 1,000,000 facts put about 21 in each. D1
// and D2 also set how many dictionary values Design writes, which keeps the dictionaries in step
// with the facts.
constexpr int Groups = 1000;
constexpr int D1 = 4;
constexpr int D2 = 12;
const int Passes = VelBenchSize(3, 1);

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// The order of the members matters: file, server and token are initialized from base, so base must
// stay first. The token comes from a log-on made while the suite is built, before any pass.
struct Suite {
  TVelBenchSqliteSuite base{Design, Fill};
  QString file = base.File;
  std::shared_ptr<TVelDorvane> server = base.Server;
  QString token = base.LogOn("Admin", "admin1");

  static void Design(TVelConnection& c) {
    auto row = [&](const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(c, S(table), values); };
    row("sys_data", {{"sDataName", "bench_fact"}, {"sKind", S("实体")}, {"sTableName", "bench_fact"}});
    // One line per element: field, statistics kind, multi-column flag and dictionary. The two "多栏"
    // fields name the dictionaries filled below; the group and the summed field have none.
    const struct {
      const char* field;
      const char* stat;
      const char* multi;
      const char* dic;
    } elements[] = {{"sG", "分组", "否", ""}, {"sD1", "多栏", "否", "基准一"}, {"sD2", "多栏", "否", "基准二"}, {"nR", "合计", "是", ""}};
    int order = 0;
    for (const auto& e : elements)
      row("sys_element", {{"sDataName", "bench_fact"}, {"sTableName", "bench_fact"}, {"sFieldName", e.field},
                          {"sFullName", S("bench_fact_") + e.field}, {"sStatistics", S(e.stat)}, {"sMultiColumn", S(e.multi)},
                          {"sDataDicName", S(e.dic)}, {"orderno", ++order}});
    for (int i = 0; i < D1; ++i) row("sys_datadic_desc", {{"sDataDicName", S("基准一")}, {"sValue", QString("a%1").arg(i)}, {"orderno", i}});
    // Padded to two digits, as 3 gives "b03", to match the texts Fill writes into sD2. The two
    // must be changed together, or the facts would hold values the dictionary lacks.
    for (int i = 0; i < D2; ++i) row("sys_datadic_desc", {{"sDataDicName", S("基准二")}, {"sValue", QString("b%1").arg(i, 2, 10, QChar('0'))}, {"orderno", i}});
    row("sys_function", {{"sSystem", S("基准")}, {"sFunction", S("基准-事实")}, {"sDataName", "bench_fact"}, {"sEnabled", S("是")}});
    // Names the two dimensions by their sFullName, so this text must follow the names built in the
    // element loop above.
    row("sys_function_param", {{"sFunction", S("基准-事实")}, {"sSystem", S("基准")}, {"sName", S("多栏维度设置")},
                               {"sValue", S("bench_fact_sD1\\bench_fact_sD2,是")}});
    c.ExecuteNative("CREATE TABLE bench_fact (rid INTEGER NOT NULL PRIMARY KEY, sG TEXT(20) COLLATE NOCASE, "
                    "sD1 TEXT(20) COLLATE NOCASE, sD2 TEXT(20) COLLATE NOCASE, nR DOUBLE)");
  }

  static void Fill(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO bench_fact (rid, sG, sD1, sD2, nR) VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
    // A fixed start value makes the facts the same in every run. The multiplication wraps modulo
    // 2^64, which is well defined for an unsigned type.
    quint64 x = 54;
    for (int i = 0; i < Facts; ++i) {
      x = x * 6364136223846793005ULL + 1442695040888963407ULL;
      // Keeps the top 31 bits, because the low bits of such a generator repeat after short
      // periods.
      const quint32 r = quint32(x >> 33);
      // One number is split into independent digits: r = 1234567 gives group 567, then 1234 % 4 =
      // 2 for "a2", then 308 % 12 = 8 for "b08". Dividing by the sizes already used keeps the
      // dimensions from following the group.
      const QByteArray g = "g" + QByteArray::number(r % Groups);
      const QByteArray d1 = "a" + QByteArray::number((r / Groups) % D1);
      const QByteArray d2 = QByteArray("b") + QByteArray::number((r / Groups / D1) % D2).rightJustified(2, '0');
      sqlite3_bind_int64(st, 1, i + 1);
      sqlite3_bind_text(st, 2, g.constData(), int(g.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 3, d1.constData(), int(d1.size()), SQLITE_TRANSIENT);
      sqlite3_bind_text(st, 4, d2.constData(), int(d2.size()), SQLITE_TRANSIENT);
      // With r = 1234567 this is 56.7. As Groups is also 1000, all facts of one group carry the
      // same amount.
      sqlite3_bind_double(st, 5, double(r % 1000) / 10.0);
      sqlite3_step(st);
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }

  // With the function, the call also names the function and data that Design registered; otherwise
  // it carries just the suite, the machine and the token.
  QVariant Global(bool withFunction) const {
    if (!withFunction) return base.Global(token);
    return base.Global(token, {{S("功能信息.功能名称"), S("基准-事实")}, {S("数据信息.数据名称"), "bench_fact"}});
  }
};

Suite& TheSuite() {
  static Suite s;
  return s;
}

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Needs at least one pass; for three it returns the second smallest.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// Seconds, set by RawGroupBy and read by PivotQuery; 0 means no raw run has taken place.
double RawMedian = 0;

void RawGroupBy(benchmark::State& state) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(TheSuite().file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
  std::vector<double> passes;
  for (auto _ : state) {
    const auto start = Clock::now();
    sqlite3_stmt* st = nullptr;
    // Prepared anew in each pass, so the yardstick includes parsing and planning, work done on the
    // connection opened before the loop.
    sqlite3_prepare_v2(db, "SELECT sG, sD1, sD2, SUM(nR) FROM bench_fact GROUP BY sG, sD1, sD2", -1, &st, nullptr);
    double sum = 0;
    while (sqlite3_step(st) == SQLITE_ROW) sum += sqlite3_column_double(st, 3) + sqlite3_column_bytes(st, 0);
    sqlite3_finalize(st);
    benchmark::DoNotOptimize(sum);
    passes.push_back(Seconds(start));
  }
  sqlite3_close(db);
  RawMedian = Median(passes);
  state.counters["median_ms"] = RawMedian * 1000;
}

void PivotQuery(benchmark::State& state) {
  Suite& s = TheSuite();
  const QVariant global = s.Global(true);
  std::vector<double> passes;
  qint64 rows = 0, columns = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const TVelCallResult r = s.server->Invoke("sys_query", "PivotQuery", global, {}, TVelParameters().Str());
    passes.push_back(Seconds(start));
    if (r.result != 1) state.SkipWithError(r.rststr.toStdString().c_str());
    // Unpacked after the clock is read. The row and column counts are those of the last pass that
    // returned a recordset, and stay 0 if none did.
    if (TVelRecordsetPtr rs = VarToRecordset(r.rstrs)) {
      rows = rs->RecordCount();
      columns = rs->FieldCount();
    }
  }
  state.counters["rows"] = double(rows);
  state.counters["columns"] = double(columns);
  const double ours = Median(passes);
  state.counters["median_ms"] = ours * 1000;
  state.counters["ratio_to_raw"] = RawMedian > 0 ? ours / RawMedian : 0;
}

}  // namespace

// Raw first: the ratio needs the raw median of this run. The suite is made
// before either is timed.
BENCHMARK(RawGroupBy)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) { TheSuite(); });
// Has no Setup of its own: it runs after RawGroupBy in the order of registration, and by then the
// suite exists. Run alone, it builds the suite before its loop and reports a ratio of 0.
BENCHMARK(PivotQuery)->Unit(benchmark::kMillisecond)->Iterations(Passes);
