// 2,000 records stored through the data accessor (TVelDataAccessor), each
// as 增加 stores it: the values completed and converted by the function's
// elements, one insert call of the in-process business server (its own
// transaction, grant, length and key checks, the server's columns, the
// stored record answered). Beside it, in the same run, 2,000 single-row
// INSERT transactions straight through sqlite3 (and libpq) on the same
// database. Each benchmark runs 3 passes; the accessor's report
// ratio_to_raw, the median of its passes over the raw median (goal: 5 or
// below on each engine).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchScratchSuite.h"
#include "actions/VelDataAccessor.h"
#include "definitions/VelFunctionSchema.h"
#include "../BenchSmoke.h"

#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace VelInsertBench {

const int Records = VelBenchSize(2000, 100);
const int Passes = VelBenchSize(3, 1);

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

  TVelConnectionPtr Open() const { return TVelConnection::Open(info.ConnectionString, info.OpenOptions); }
  int Count() const { return Open()->QueryValue(QStringLiteral("SELECT COUNT(*) FROM bench_entry")).toInt(); }
  qint64 MaxRid() const { return Open()->QueryValue(QStringLiteral("SELECT COALESCE(MAX(rid), 0) FROM bench_entry")).toLongLong(); }

  TVelFunctionSchema schema;
  TVelParameters global;
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

double RawMedian[2] = {0, 0};

QByteArray Code(int pass, int i) { return QByteArray("P") + QByteArray::number(pass) + "-" + QByteArray::number(i); }

void RawSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  sqlite3* db = VelBenchOpenSqlite(s);
  std::vector<double> passes;
  int pass = 0;
  qint64 rid = s.MaxRid();
  for (auto _ : state) {
    ++pass;
    passes.push_back(VelBenchRawSqlitePass(state, db, kRawInsert, Records, rid, [&](int i) { return "raw " + Code(pass, i); }, "基准说明"));
  }
  sqlite3_close(db);
  RawMedian[0] = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
}

void RawLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  PGconn* db = PQconnectdb(s.pgConninfo.constData());
  std::vector<double> passes;
  int pass = 0;
  qint64 rid = s.MaxRid();
  for (auto _ : state) {
    ++pass;
    passes.push_back(VelBenchRawLibpqPass(state, db, kRawInsert, Records, rid, [&](int i) { return "raw " + Code(pass, i); }, "基准说明"));
  }
  PQfinish(db);
  RawMedian[1] = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
}

void AccessorInserts(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  std::vector<double> passes;
  int pass = 0;
  for (auto _ : state) {
    ++pass;
    const int before = s.Count();
    const auto start = TVelBenchClock::now();
    for (int i = 1; i <= Records; ++i) {
      // As the add action stores one record: a new accessor on the
      // function's schema with the action's three sets.
      TVelParameters record, session;
      session.SetValue(QStringLiteral("sCode"), QString::fromLatin1(Code(pass, i)));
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
      if (!accessor.Insert(rstno, rststr, rows)) {
        state.SkipWithError(rststr.toUtf8().constData());
        break;
      }
    }
    passes.push_back(VelBenchSeconds(start));
    if (s.Count() != before + Records) state.SkipWithError("not every record was stored");
  }
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0]);
}

void AccessorSqlite(benchmark::State& state) { AccessorInserts(state, false); }
void AccessorPostgreSQL(benchmark::State& state) { AccessorInserts(state, true); }

}  // namespace VelInsertBench

namespace VelInsertBench {
const bool Registered = VelBenchRegisterRawFirst<Suite>(Passes, {"InsertBench/RawSqlite", RawSqlite, "InsertBench/AccessorSqlite", AccessorSqlite},
                                                        {"InsertBench/RawLibpq", RawLibpq, "InsertBench/AccessorPostgreSQL", AccessorPostgreSQL});
}  // namespace VelInsertBench
