// Saving one new voucher of 500 lines through the voucher object's Save,
// in-process, as the entry dialog sends it (the lines as one recordset,
// the head in the session), beside the same 500 line rows inserted in one
// transaction straight through sqlite3 (and libpq), with one prepared
// statement. Each pass empties the tables first (untimed). The Save
// benchmarks report ratio_to_raw: the median of their passes over the
// median of the raw ones (goal: 5 or below on each engine).
//
// SQLite always; PostgreSQL when VELMOR_TEST_PG holds a server's libpq
// conninfo (PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG")).
#include "../BenchScratchSuite.h"
#include "base/VelVariant.h"
#include "core/VelCreateTableSqlGenerator.h"
#include "core/VelParameters.h"
#include "core/VelTableSchema.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <libpq-fe.h>
#include <memory>
#include <sqlite3.h>
#include <vector>

namespace {

// The raw passes and the recordset given to Save both take their line count from here, which keeps
// the ratio a comparison of equal work.
constexpr int Lines = 500;
constexpr int Passes = 5;

// The literals hold Chinese text in UTF-8, so they are decoded explicitly.
QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A suite with the demo company's users, a voucher design of a head table
// (bench_order) and a lines' table (bench_order_line), and its function.
struct Suite : TVelBenchScratchSuite {
  // Both lists are filled together in the constructor and share one index, which InsertSql and
  // Value also use for the parameter position.
  QStringList lineColumns;       // every column of the lines' table
  QVector<bool> numericColumns;  // per column

  // Populate goes to the base constructor, which runs before this struct's own members exist. It
  // is therefore static and works only with the connection and the pg flag.
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_vouchers"),
                              [pg](TVelConnection& c) { Populate(c, pg); }) {
    TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
    // The condition is never true, so the query returns the column list without rows, including
    // the system fields that the schema adds to those named in Populate.
    TVelRecordsetPtr cols = c->QueryNative("SELECT * FROM bench_order_line WHERE 1 = 0");
    for (int i = 0; i < cols->FieldCount(); ++i) {
      lineColumns << cols->FieldDef(i).Name;
      const TVelFieldType t = cols->FieldDef(i).DataType;
      // Everything outside the four text types counts as numeric, and Value then supplies digits
      // for it.
      numericColumns << (t != TVelFieldType::ftString && t != TVelFieldType::ftWideString && t != TVelFieldType::ftMemo &&
                         t != TVelFieldType::ftWideMemo);
    }
  }

  static void Populate(TVelConnection& c, bool pg) {
    auto table = [&](const char* name, const std::vector<std::pair<const char*, TVelDataType>>& fields) {
      TVelTableSchema schema{S(name)};
      schema.AddSystemFields();
      // Text fields are 30 long; number fields get 28 digits with 6 decimals.
      for (const auto& [field, type] : fields) schema.AddField(S(field), type, type == dtString ? 30 : 28, type == dtString ? 0 : 6);
      // The generator is asked for the SQL Server kind on PostgreSQL and the Access kind on
      // SQLite. Its statements go through Execute, whereas the SQL written out by hand in this
      // struct goes through the Native calls.
      TVelCreateTableSqlGenerator gen(pg ? dbkSqlServer : dbkAccess, &schema);
      gen.Gen();
      for (int i = 0; i < gen.Count(); ++i) c.Execute(gen.Item(i));
    };
    table("bench_order", {{"sBillNo", dtString}, {"sCustomer", dtString}, {"sStatus", dtString}});
    table("bench_order_line", {{"sItem", dtString}, {"sUnit", dtString}, {"nQty", dtFloat}, {"nPrice", dtFloat}, {"nAmount", dtFloat}});
    auto row = [&](const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(c, S(table), values); };
    row("sys_data", {{"sDataName", "bench_order"}, {"sKind", S("单据")}, {"sTableName", "bench_order"}});
    int order = 0;
    // One element row per field, numbered 1 to 8 across both tables. The leading n of a field name
    // decides the data type and drops the length limit, so a new number field needs that prefix.
    // sFullName, such as bench_order_line_nQty, is the name under which Save passes the column.
    for (const auto& [t, field, group] : std::vector<std::tuple<const char*, const char*, const char*>>{
             {"bench_order", "sBillNo", "基本"},     {"bench_order", "sCustomer", "基本"},  {"bench_order", "sStatus", "基本"},
             {"bench_order_line", "sItem", "明细"},  {"bench_order_line", "sUnit", "明细"}, {"bench_order_line", "nQty", "明细"},
             {"bench_order_line", "nPrice", "明细"}, {"bench_order_line", "nAmount", "明细"}})
      row("sys_element", {{"sDataName", "bench_order"}, {"sTableName", S(t)}, {"sFieldName", S(field)},
                          {"sFullName", S(t) + "_" + S(field)}, {"sCaption", S(field)},
                          {"sDataType", S(field).startsWith('n') ? S("数量") : S("字符串")}, {"sGroup", S(group)},
                          {"iMaxLength", S(field).startsWith('n') ? 0 : 30}, {"orderno", ++order}});
    // The function name has to match the one Global asks for, and sDataName ties it to the design
    // above.
    row("sys_function", {{"sSystem", S("基准")}, {"sFunction", S("基准-订单")}, {"sDataName", "bench_order"}, {"sKind", S("单据")},
                         {"sEnabled", S("是")}});
  }

  QVariant Global() const { return FunctionGlobal(S("基准-订单"), QStringLiteral("bench_order")); }

  // Empties the tables but keeps them, so a pass can use the same keys again: the raw inserts
  // number their lines from 1 and Save sends bill SO-1 each time. It opens its own connection and
  // is called before the timer starts.
  void Reset() {
    TVelConnectionPtr c = TVelConnection::Open(info.ConnectionString, info.OpenOptions);
    c->ExecuteNative("DELETE FROM bench_order_line");
    c->ExecuteNative("DELETE FROM bench_order");
  }

  // The raw INSERT of a line row with every column of the table.
  QByteArray InsertSql(bool pg) const {
    // Markers follow the order of lineColumns, so column i is parameter i + 1: $1, $2 and so on
    // for libpq, plain question marks for SQLite.
    QStringList marks;
    for (int i = 0; i < lineColumns.size(); ++i) marks << (pg ? QString("$%1").arg(i + 1) : QString("?"));
    return QString("INSERT INTO bench_order_line (%1) VALUES (%2)").arg(lineColumns.join(", "), marks.join(", ")).toUtf8();
  }
  // The text of column i of line n (numbers for numeric columns).
  QByteArray Value(int i, int n) const {
    const QString name = lineColumns[i].toLower();
    // Has to come before the numeric test, which would otherwise give rid the repeating values 1
    // to 7.
    if (name == "rid" || name == "orderno") return QByteArray::number(n);
    // All lines belong to the same voucher.
    if (name == "vid") return "1";
    if (numericColumns[i]) return name.startsWith('b') ? QByteArray("0") : QByteArray::number(n % 7 + 1);
    if (name == "hsystime") return "2026-12-14 00:00:00";
    if (name == "hcdate" || name == "hmdate") return "2026-12-14";
    return QString("件%1").arg(n).toUtf8();
  }
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

// Index 0 is SQLite and 1 PostgreSQL. The raw benchmarks write it and Save reads it, so each raw
// one must run before its Save counterpart.
double RawMedian[2] = {0, 0};

void RawSqlite(benchmark::State& state) {
  Suite& s = TheSuite(false);
  sqlite3* db = VelBenchOpenSqlite(s);
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    const auto start = TVelBenchClock::now();
    // One transaction for all the lines, so the pass pays for a single commit.
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    // Preparing and finalizing lie inside the timed part, once per pass.
    sqlite3_prepare_v2(db, s.InsertSql(false).constData(), -1, &st, nullptr);
    for (int n = 1; n <= Lines; ++n) {
      for (int i = 0; i < s.lineColumns.size(); ++i) {
        const QByteArray v = s.Value(i, n);
        // The text is a temporary that is gone before the step, so SQLite must take its own copy.
        // Numbers are bound as text too; a column with numeric affinity converts them when
        // storing.
        sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
      }
      if (sqlite3_step(st) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    passes.push_back(VelBenchSeconds(start));
  }
  sqlite3_close(db);
  RawMedian[0] = VelBenchMedian(passes);
  // The raw pass is itself the baseline, so it hands over 0 where Save gives the raw median.
  VelBenchReport(state, passes, 0);
}

void RawLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(true);
  PGconn* db = PQconnectdb(s.pgConninfo.constData());
  const int n = int(s.lineColumns.size());
  // A prepared statement belongs to its connection, so one before the loop serves all the passes
  // and stays outside the timing.
  PQclear(PQprepare(db, "ins", s.InsertSql(true).constData(), n, nullptr));
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    const auto start = TVelBenchClock::now();
    PQclear(PQexec(db, "BEGIN"));
    for (int line = 1; line <= Lines; ++line) {
      std::vector<QByteArray> texts;
      std::vector<const char*> values;
      for (int i = 0; i < n; ++i) texts.push_back(s.Value(i, line));
      // values only borrows pointers into texts, so texts is filled first and stays unchanged
      // until the call returns. With no lengths or formats given, libpq reads each parameter as a
      // NUL-terminated string.
      for (const QByteArray& t : texts) values.push_back(t.constData());
      PGresult* r = PQexecPrepared(db, "ins", n, values.data(), nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) state.SkipWithError(PQerrorMessage(db));
      PQclear(r);
    }
    PQclear(PQexec(db, "COMMIT"));
    passes.push_back(VelBenchSeconds(start));
  }
  PQfinish(db);
  RawMedian[1] = VelBenchMedian(passes);
  VelBenchReport(state, passes, 0);
}

void Save(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  const QVariant global = s.Global();
  // The dialog's lines: the line columns under their full names.
  TVelRecordsetPtr lines = TVelRecordset::Create();
  // The field order here must match the order of the values appended below.
  lines->AddField("bench_order_line_rid", TVelFieldType::ftLargeint);
  lines->AddField("bench_order_line_sItem", TVelFieldType::ftWideString, 30);
  lines->AddField("bench_order_line_sUnit", TVelFieldType::ftWideString, 30);
  lines->AddField("bench_order_line_nQty", TVelFieldType::ftFloat);
  lines->AddField("bench_order_line_nPrice", TVelFieldType::ftFloat);
  lines->AddField("bench_order_line_nAmount", TVelFieldType::ftFloat);
  for (int n = 1; n <= Lines; ++n)
    lines->AppendRecord({QVariant(), QString("件%1").arg(n), S("个"), n % 7 + 1, 2.5, (n % 7 + 1) * 2.5});
  TVelParameters session;
  // The head travels as session values: vid -1 together with the operation 增加 (add) on bench_order
  // stands for a voucher that does not exist yet.
  session.SetValue("vid", -1);
  session.SetValue("sBillNo", "SO-1");
  session.SetValue("sCustomer", S("甲公司"));
  session.SetValue(S("会话信息.操作名称"), S("增加"));
  session.SetValue(S("会话信息.操作表名"), "bench_order");
  // Session and lines are packed once before the loop, so the passes time the call and not the
  // building of its input.
  const QVariant sessionStr = session.Str();
  const QVariant record = VarFromRecordset(lines);
  std::vector<double> passes;
  for (auto _ : state) {
    s.Reset();
    const auto start = TVelBenchClock::now();
    const TVelCallResult r = s.server->Invoke("sys_voucher", "Save", global, record, sessionStr);
    passes.push_back(VelBenchSeconds(start));
    // Any result but 1 ends the run with the server's own message.
    if (r.result != 1) {
      state.SkipWithError(r.rststr.toStdString().c_str());
      break;
    }
  }
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0]);
}

// A benchmark function takes only the state, so the engine is fixed in a wrapper.
void SaveSqlite(benchmark::State& state) { Save(state, false); }
void SavePostgreSQL(benchmark::State& state) { Save(state, true); }

}  // namespace

// The suites are made before anything is timed.
namespace {
// The initialiser does the registering before main starts; the constant only gives that call a
// place at namespace scope.
const bool Registered = VelBenchRegisterRawFirst<Suite>(Passes, {"RawSqlite", RawSqlite, "SaveSqlite", SaveSqlite},
                                                        {"RawLibpq", RawLibpq, "SavePostgreSQL", SavePostgreSQL});
}  // namespace
