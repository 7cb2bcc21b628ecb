// The till on the demo company (template, demo and company seeds) with
// 10,000 more products, on SQLite and, when VELMOR_TEST_PG names a server,
// on PostgreSQL in the same run:
// - scan: 200 scans, each "商品选择" by a full barcode through the business
//   server (in-process) and the line added to TVelSaleLines with its
//   totals, beside a raw select of the product, an insert of the line and
//   a sum through sqlite3 / libpq (goal: ours/raw 3 or less);
// - checkout: sales of 20 lines with a card part, each one
//   Tcio_csm_special.Pay by the cashier demo, beside the same rows written
//   through sqlite3 / libpq in one transaction per sale: the 20 sale rows,
//   20 issues, 20 balance updates, the card debit and credits with their
//   log rows (goal: 4 or less on each engine).
// Each benchmark runs its passes; ratio_to_raw is the median of ours over
// the median of the raw passes of the same run.
//
// PG=$(bash scripts/pg-start.sh); VELMOR_TEST_PG=$(head -1 <<<"$PG") bench_till
#include "../BenchScratchSuite.h"
#include "../BenchSmoke.h"
#include "core/VelParameters.h"
#include "modules/trade/VelSaleLines.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kProducts = 10000;
// A scan pass makes this many scans. The raw passes and the server passes share these sizes, so
// changing one changes both sides of the ratio together.
constexpr int kScans = 200;
// Also the number of stock balance rows generated below. Product codes B1 to B20 must exist in
// bas_product and in stk_balance for the checkout to find them.
constexpr int kLines = 20;
const int Sales = VelBenchSize(50, 5);
// The BENCHMARK registrations at the end read this while statics are being initialized. That runs
// in order of declaration within a file, so the constant has to stay above them.
const int Passes = VelBenchSize(3, 1);

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

// "69" and eleven zero-padded digits, 13 characters: n = 38 gives "6900000000038". This must stay
// the same text as the sBarCode expression 6900000000000 + n used when the products are generated,
// or no scan finds its product.
QString Barcode(int n) { return QStringLiteral("69%1").arg(n, 11, 10, QLatin1Char('0')); }
// Spreads the scans over the products instead of reading neighbours: scan 0 gives 1, scan 1 gives
// 38, scan 199 gives 7364. The result stays within 1..kProducts, and the 200 scans of a pass hit
// 200 different products.
int ScannedProduct(int scan) { return (scan * 37) % kProducts + 1; }
double LinePrice(int line) { return 1 + (line % 50) * 0.5; }
QByteArray Today() { return QDate::currentDate().toString(Qt::ISODate).toUtf8(); }

// INSERT … SELECT of the numbers lo..hi from the first row of the table,
// some columns given as expressions of n (both engines read it).
void Generate(TVelConnection& c, const QString& table, int lo, int hi, const QHash<QString, QString>& set) {
  // The condition is false for any row, so the query brings back just the column names. Taking
  // them from the table lets the INSERT name each column without listing them here.
  const QStringList columns = c.Query(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table))->FieldNames();
  QStringList values;
  for (const QString& col : columns) {
    // A column that is not in the set keeps the value of the copied first row, so columns without
    // an expression still hold plausible data.
    QString expr = QStringLiteral("s.") + col;
    // Names are compared without case because PostgreSQL folds unquoted names to lower case, while
    // the keys are written in mixed case. A key that matches no column is ignored without a
    // message.
    for (auto it = set.cbegin(); it != set.cend(); ++it)
      if (it.key().compare(col, Qt::CaseInsensitive) == 0) expr = it.value();
    values << expr;
  }
  // The recursive part counts from lo to hi, both included, and is joined with the single row of
  // lowest rid. An empty table has no row to copy, so nothing would be inserted. All placeholders
  // are filled in one arg call, so text put in for one is not searched for the others.
  c.ExecuteNative(QStringLiteral("WITH RECURSIVE e(n) AS (SELECT %3 UNION ALL SELECT n + 1 FROM e WHERE n < %4) "
                                 "INSERT INTO %1 (%2) SELECT %5 FROM e, (SELECT * FROM %1 ORDER BY rid LIMIT 1) s")
                      .arg(table, columns.join(','), QString::number(lo), QString::number(hi), values.join(',')));
}

struct Suite : TVelBenchScratchSuite {
  explicit Suite(bool pg)
      : TVelBenchScratchSuite(
            pg, QStringLiteral(VELMOR_BENCH_SOURCE_DIR), QStringLiteral("bench_till"),
            [](TVelConnection& c) {
              // One transaction around both Generate calls and the card update, so 10,000 products
              // do not each pay for a commit.
              c.BeginTrans();
              // Rids run from 1001 to 11000 and codes from B1 to B10000. Product 38 gets price 1 +
              // 38 * 0.5 = 20 and barcode 6900000000038. The expressions keep to SQL that both
              // engines read, such as || and CAST.
              Generate(c, QStringLiteral("bas_product"), 1, kProducts,
                       {{"rid", "1000 + n"},
                        {"orderno", "1000 + n"},
                        {"sCode", "'B' || n"},
                        {"sName", U("'商品' || n")},
                        {"sSpec", "''"},
                        {"sUnit", U("'个'")},
                        {"sCategory", "''"},
                        {"nPrice", "1 + (n % 50) * 0.5"},
                        {"nVipPrice", "1 + (n % 50) * 0.45"},
                        {"nCost", "0"},
                        {"nSafeQty", "0"},
                        {"sEnabled", U("'是'")},
                        {"sBarCode", "CAST(6900000000000 + n AS TEXT)"},
                        {"sSerialNoMgr", U("'否'")},
                        {"sAllowBack", U("'是'")},
                        {"sIssCalcMeans", "''"}});
              // One balance row for each item of the sale, in the store the sale names. A sale
              // takes one unit of each, so a billion units keep the stock from running short
              // during the passes. sRotno is empty because the raw balance update looks for an
              // empty one.
              Generate(c, QStringLiteral("stk_balance"), 1, kLines,
                       {{"rid", "100000 + n"},
                        {"sStore", U("'门市部'")},
                        {"sItemCode", "'B' || n"},
                        {"sRotno", "''"},
                        {"nQty", "1000000000"},
                        {"dFirstDate", "''"},
                        {"iFirstRid", "0"}});
              // Each sale takes 10 from this card, so its balance has to outlast all the sales of
              // both the raw passes and the server's.
              c.ExecuteNative(QStringLiteral("UPDATE vip_card SET mCardRemain = 1000000000 WHERE sCardNo = 'VIP0001'"));
              c.CommitTrans();
              // After a bulk insert PostgreSQL's planner may still work from old statistics.
              // Refreshing them here keeps a poor plan out of the timings.
              if (c.Engine() == TVelDbEngine::dePostgreSQL) c.ExecuteNative(QStringLiteral("ANALYZE"));
            },
            {QStringLiteral("/data/demo/company.json")}) {
    // The cashier demo on the till's function.
    TVelParameters g, logon;
    g.SetValue(U("帐套信息.帐套名称"), info.Name);
    g.SetValue(U("运行信息.运行机器"), QStringLiteral("bench"));
    logon.SetValue(QStringLiteral("UserCode"), QStringLiteral("demo"));
    logon.SetValue(QStringLiteral("Password"), QStringLiteral("demo01"));
    // The log-on gets the parameters of the suite and machine, with the user's code and password
    // in a separate parameter set. A failure ends the process, since none of the server benchmarks
    // could run without it.
    const TVelCallResult r = server->Invoke(QStringLiteral("sys_system"), QStringLiteral("Login"), g.Str(), {}, logon.Str());
    if (r.result != 1) qFatal("demo log-on failed: %s", qPrintable(r.rststr));
    // What the log-on returned is merged into the same parameters before the function's own values
    // are set. The finished string is then the global parameter of the later query and Pay calls.
    g.AddParamstr(r.rstrs);
    g.SetValue(U("功能信息.所属系统"), U("零售管理"));
    g.SetValue(U("功能信息.功能名称"), U("零售管理-前台收银"));
    g.SetValue(U("数据信息.数据名称"), QStringLiteral("csm_sale"));
    g.SetValue(U("数据信息.表名"), QStringLiteral("csm_sale"));
    Global = g.Str();
  }
  QVariant Global;
};

Suite& TheSuite(bool pg) { return VelBenchSuite<Suite>(pg); }

// Raw medians of this run: [engine][scan, checkout].
double RawMedian[2][2] = {{0, 0}, {0, 0}};

// ---- scan -----------------------------------------------------------------------

const char* const RawFindSql = "SELECT sCode, sName, nPrice FROM bas_product WHERE (sBarCode = ? OR lower(sCode) = lower(?)) AND sEnabled <> ?";

void RawScanSqlite(benchmark::State& state) {
  sqlite3* db = VelBenchOpenSqlite(TheSuite(false));
  // A temporary table belongs to this connection, so the suite's own tables are not touched and
  // the lines vanish when the connection closes.
  sqlite3_exec(db, "CREATE TEMP TABLE raw_lines (sItemCode TEXT, sItemName TEXT, nPrice REAL, nQty REAL, mTotalAmt REAL)", nullptr, nullptr, nullptr);
  sqlite3_stmt *find = nullptr, *add = nullptr, *sum = nullptr;
  sqlite3_prepare_v2(db, RawFindSql, -1, &find, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO raw_lines VALUES (?, ?, ?, 1, round(?, 2))", -1, &add, nullptr);
  sqlite3_prepare_v2(db, "SELECT SUM(nQty), SUM(mTotalAmt) FROM raw_lines", -1, &sum, nullptr);
  const QByteArray no = U("否").toUtf8();
  RawMedian[0][0] = VelBenchRawPasses(state, [&] {
    // Empties the lines before the clock starts. Each pass then sums over 1 to 200 lines as it
    // goes, and the clearing is not part of the time.
    sqlite3_exec(db, "DELETE FROM raw_lines", nullptr, nullptr, nullptr);
    const auto start = TVelBenchClock::now();
    for (int i = 0; i < kScans; ++i) {
      const QByteArray code = Barcode(ScannedProduct(i)).toUtf8();
      // SQLITE_STATIC makes sqlite3 keep the pointer without a copy. That holds here because code
      // lives until the end of the loop body, after the step that reads it, and the next round
      // binds new text before stepping again.
      sqlite3_bind_text(find, 1, code.constData(), int(code.size()), SQLITE_STATIC);
      // The same text is tried as a barcode and as an item code. Generated codes look like B38, so
      // these scans match on the barcode.
      sqlite3_bind_text(find, 2, code.constData(), int(code.size()), SQLITE_STATIC);
      sqlite3_bind_text(find, 3, no.constData(), int(no.size()), SQLITE_STATIC);
      if (sqlite3_step(find) != SQLITE_ROW) state.SkipWithError("no product");
      // The text belongs to the find statement and is gone once that is reset, which happens
      // before the insert is stepped. SQLITE_TRANSIENT makes sqlite3 take its own copy.
      sqlite3_bind_text(add, 1, reinterpret_cast<const char*>(sqlite3_column_text(find, 0)), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(add, 2, reinterpret_cast<const char*>(sqlite3_column_text(find, 1)), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(add, 3, sqlite3_column_double(find, 2));
      // The price is bound a second time as the line's amount: the quantity is 1, so the amount is
      // the price rounded to two places.
      sqlite3_bind_double(add, 4, sqlite3_column_double(find, 2));
      sqlite3_reset(find);
      sqlite3_step(add);
      sqlite3_reset(add);
      // Sums all lines again after each insert, as a till shows a new total after each scan. Scan
      // number i (from 0) reads i + 1 lines.
      sqlite3_step(sum);
      benchmark::DoNotOptimize(sqlite3_column_double(sum, 1));
      sqlite3_reset(sum);
    }
    return VelBenchSeconds(start);
  });
  for (sqlite3_stmt* st : {find, add, sum}) sqlite3_finalize(st);
  sqlite3_close(db);
}

// "?" become "$1" …
QByteArray Numbered(const char* sql) {
  QByteArray out = sql;
  // Replaces the first "?" left until there is none: "a = ? AND b = ?" becomes "a = $1 AND b =
  // $2". The search knows nothing of SQL, so a "?" inside a quoted text would be numbered too.
  for (int n = 1; out.contains('?'); ++n) out.replace(out.indexOf('?'), 1, "$" + QByteArray::number(n));
  return out;
}

// Accepts a finished command as well as returned rows; other statuses mark the benchmark as
// failed. The result is only looked at here and still belongs to the caller.
bool Ok(benchmark::State& state, PGconn* db, PGresult* r) {
  const ExecStatusType s = PQresultStatus(r);
  const bool ok = s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  if (!ok) state.SkipWithError(PQerrorMessage(db));
  return ok;
}

// Runs a prepared statement with its parameters as zero-terminated texts. With keep set, the
// result passes to the caller, who must PQclear it, even after a failure; otherwise it is cleared
// here.
void Run(benchmark::State& state, PGconn* db, const char* name, std::initializer_list<QByteArray> args, PGresult** keep = nullptr) {
  std::vector<const char*> values;
  for (const QByteArray& a : args) values.push_back(a.constData());
  PGresult* r = PQexecPrepared(db, name, int(values.size()), values.data(), nullptr, nullptr, 0);
  Ok(state, db, r);
  if (keep)
    *keep = r;
  else
    PQclear(r);
}

void Prepare(benchmark::State& state, PGconn* db, const char* name, const char* sql, int params) {
  Ok(state, db, PQprepare(db, name, Numbered(sql).constData(), params, nullptr));
}

void RawScanLibpq(benchmark::State& state) {
  // Must come before TheSuite(true), so that a run without a server does not try to build the
  // PostgreSQL suite.
  if (VelBenchSkipWithoutPg(state)) return;
  PGconn* db = PQconnectdb(TheSuite(true).pgConninfo.constData());
  PQclear(PQexec(db, "CREATE TEMP TABLE raw_lines (sItemCode TEXT, sItemName TEXT, nPrice DOUBLE PRECISION, nQty DOUBLE PRECISION, "
                     "mTotalAmt DOUBLE PRECISION)"));
  Prepare(state, db, "find", RawFindSql, 3);
  // PostgreSQL has the two-argument round for NUMERIC but not for DOUBLE PRECISION. The cast picks
  // that version and also tells the server the type of the fourth parameter.
  Prepare(state, db, "add", "INSERT INTO raw_lines VALUES (?, ?, ?, 1, round(CAST(? AS NUMERIC), 2))", 4);
  Prepare(state, db, "sum", "SELECT SUM(nQty), SUM(mTotalAmt) FROM raw_lines", 0);
  const QByteArray no = U("否").toUtf8();
  RawMedian[1][0] = VelBenchRawPasses(state, [&] {
    PQclear(PQexec(db, "DELETE FROM raw_lines"));
    const auto start = TVelBenchClock::now();
    for (int i = 0; i < kScans; ++i) {
      const QByteArray code = Barcode(ScannedProduct(i)).toUtf8();
      PGresult* found = nullptr;
      Run(state, db, "find", {code, code, no}, &found);
      if (PQntuples(found) != 1) state.SkipWithError("no product");
      // PQgetvalue points into the result, so the three texts are copied into byte arrays before
      // PQclear frees it.
      const QByteArray item = PQgetvalue(found, 0, 0), name = PQgetvalue(found, 0, 1), price = PQgetvalue(found, 0, 2);
      PQclear(found);
      Run(state, db, "add", {item, name, price, price});
      PGresult* total = nullptr;
      Run(state, db, "sum", {}, &total);
      benchmark::DoNotOptimize(PQgetvalue(total, 0, 1));
      PQclear(total);
    }
    return VelBenchSeconds(start);
  });
  PQfinish(db);
}

// Builds an empty recordset of seven text fields followed by seven numbers. MakeSale appends its
// values by position, so a field added or moved here needs the same change there.
TVelRecordsetPtr EmptyLines() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sBarCode", "sItemCode", "sItemName", "sItemSpec", "sItemUom", "sRotno", "sSerialNo"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 100);
  for (const char* f : {"nPrice", "nQty", "nDiscount", "nActualPrice", "mAmt", "mDiscountAmt", "mTotalAmt"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  return rs;
}

void Scan(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  std::vector<double> passes;
  for (auto _ : state) {
    // Fresh lines for each pass, made before the clock starts, so totals begin from nothing just
    // as the emptied raw_lines table does.
    TVelSaleLines lines(EmptyLines(), QStringLiteral("csm_sale"), {QStringLiteral("sItemCode"), QStringLiteral("sRotno"), QStringLiteral("sSerialNo")});
    const auto start = TVelBenchClock::now();
    for (int i = 0; i < kScans; ++i) {
      TVelParameters session;
      session.SetValue(QStringLiteral("sBarCode"), Barcode(ScannedProduct(i)));
      session.SetValue(U("会话信息.操作名称"), U("商品选择"));
      const TVelCallResult r = s.server->Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), s.Global, TVelParameters().Str(), session.Str());
      // A failed call leaves rows null, which the next test catches before it asks for the record
      // count.
      TVelRecordsetPtr rows = r.result == 1 ? VarToRecordset(r.rstrs) : nullptr;
      if (!rows || rows->RecordCount() != 1) {
        state.SkipWithError(qPrintable(U("商品选择 failed: ") + r.rststr));
        // Leaves the function without a report, so a broken run yields no ratio.
        return;
      }
      rows->First();
      QVariantMap product;
      // Copies the current record into a map keyed by field name, the form in which Add takes the
      // product.
      for (const QString& f : rows->FieldNames()) product.insert(f, rows->Value(f));
      lines.Add(product, rows->AsFloat(QStringLiteral("nRetailPrice")));
      // Reads the total after each added line, the counterpart of the raw SUM, and keeps the
      // compiler from dropping the call.
      benchmark::DoNotOptimize(lines.TotalDisAmt());
    }
    passes.push_back(VelBenchSeconds(start));
  }
  // The raw median is 0 until the raw benchmark of the same engine has run, so a run filtered down
  // to this benchmark has nothing to be compared with.
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0][0]);
}

// ---- checkout -------------------------------------------------------------------

// One sale: 20 products at 门市部, 10.00 by VIP0001's card, the rest cash.
struct TSale {
  QVariant Lines;
  QVariant Session;
  // Total of the lines, 125 with 20 lines. The raw sales take it from here, so both sides book the
  // same amounts.
  double Due = 0;
};

TSale MakeSale() {
  TSale sale;
  TVelRecordsetPtr rs = EmptyLines();
  for (int i = 1; i <= kLines; ++i) {
    const double price = LinePrice(i);
    // Fourteen values in the field order of EmptyLines. Quantity and discount are both 1, so the
    // actual price, the amount and the total all equal the price, and the discount amount is 0.
    rs->AppendRecord({QString(), QStringLiteral("B%1").arg(i), U("商品%1").arg(i), QString(), U("个"), QString(), QString(), price, 1, 1, price, price,
                      0, price});
    sale.Due += price;
  }
  sale.Lines = VarFromRecordset(rs);
  TVelParameters s;
  // The payments have to add up to the total: 10 by card and 115 in cash make 125, with no change
  // given.
  for (const auto& [name, value] : QList<QPair<QString, QVariant>>{{QStringLiteral("vid"), -1},
                                                                   {QStringLiteral("sStore"), U("门市部")},
                                                                   {QStringLiteral("sCardNo"), QStringLiteral("VIP0001")},
                                                                   {QStringLiteral("mTotalDisAmt"), sale.Due},
                                                                   {QStringLiteral("mPayByCard"), 10},
                                                                   {QStringLiteral("mPayByCash"), sale.Due - 10},
                                                                   {QStringLiteral("mChange"), 0},
                                                                   {QStringLiteral("sStatus"), U("完成")},
                                                                   {U("会话信息.操作名称"), U("增加")},
                                                                   {U("会话信息.操作表名"), QStringLiteral("csm_sale")}})
    s.SetValue(name, value);
  sale.Session = s.Str();
  return sale;
}

// The raw rows of a sale; "?" parameters, rounding written per engine.
const char* const RawLineSql =
    "INSERT INTO csm_sale (rid, orderno, vid, sVocno, dTrxDate, sStatus, sCardNo, sStore, sPerson, sItemCode, sItemName, nPrice, nQty, nDiscount, "
    "nActualPrice, mAmt, mDiscountAmt, mTotalAmt, mPayByCash, mPayByCard, mTotalDisAmt, hSheet) "
    "VALUES (?, ?, ?, ?, ?, ?, 'VIP0001', ?, 'raw', ?, ?, ?, 1, 1, ?, %1, 0, %1, ?, 10, ?, ?)";
// Eleven parameters once %1 is replaced, since the rounding put there brings a "?" of its own.
// Bind and Run give values by position, so their lists must follow this order.
const char* const RawIssueSql =
    "INSERT INTO stk_trx_detail (rid, orderno, sVocno, sRefno, dTrxDate, sTrxMode, sStore, sItemCode, sRotno, nIssQty, nIssPrice, mIssAmt, "
    "sCalcStatus) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', 1, ?, %1, ?)";
// The nQty >= 1 condition makes the check and the deduction one statement: with too little stock
// no row is updated, and the callers see that from the row count.
const char* const RawBalanceSql =
    "UPDATE stk_balance SET nQty = %1 WHERE lower(sStore) = lower(?) AND lower(sItemCode) = lower(?) AND lower(sRotno) = '' AND nQty >= 1";
const char* const RawCardSql = "UPDATE vip_card SET mCardRemain = %1, nCredits = nCredits + ? WHERE sCardNo = 'VIP0001' AND mCardRemain >= 10";
const char* const RawLogSql =
    "INSERT INTO vip_card_log (rid, orderno, sCardNo, dTrxDate, sKind, mAmt, nCredits, sRefno) VALUES (?, ?, 'VIP0001', ?, ?, ?, ?, ?)";

// QString::arg replaces each occurrence of %1. The sale row has it twice and so gains two
// parameters: 14 written ones and 2 from the rounding make the 16 values that are bound.
QByteArray Sql(const char* text, const char* round) { return QString::fromLatin1(text).arg(QString::fromLatin1(round)).toUtf8(); }

// The statements' texts for one engine.
struct TRawSql {
  // The rounding differs per engine, but the number and order of the parameters do not, so one
  // list of values serves both.
  QByteArray Line, Issue, Balance, Card, Log;
  explicit TRawSql(bool pg)
      : Line(Sql(RawLineSql, pg ? "round(CAST(? AS NUMERIC), 2)" : "round(?, 2)")),
        Issue(Sql(RawIssueSql, pg ? "round(CAST(? AS NUMERIC), 2)" : "round(?, 2)")),
        Balance(Sql(RawBalanceSql, pg ? "CAST(round(CAST(nQty - 1 AS NUMERIC), 4) AS DOUBLE PRECISION)" : "round(nQty - 1, 4)")),
        Card(Sql(RawCardSql, pg ? "CAST(round(CAST(mCardRemain - 10 AS NUMERIC), 2) AS DOUBLE PRECISION)" : "round(mCardRemain - 10, 2)")),
        Log(RawLogSql) {}
};

// Rids of the raw rows, far above the server's.
qint64 RawRid = 50000000;

// The values of one raw sale, as texts (libpq) and bound by sqlite3 alike.
struct TRawSale {
  // The member Today hides the function of the same name inside the struct, so the initializer
  // needs the leading :: to reach the function.
  QByteArray Vocno, Vid, Today = ::Today(), Store = U("门市部").toUtf8(), Booked = U("完成").toUtf8(), Sheet = U("销售送货").toUtf8(),
                         Retail = U("零售").toUtf8(), Open = U("未核").toUtf8(), Cash, Due, Credits;
  // For number 1 and a total of 125 this gives voucher RAW1, vid 10000001, cash 115 and credits
  // 115. The credits drop any fraction: cash of 115.5 would still give 115.
  TRawSale(int number, double due) {
    Vocno = "RAW" + QByteArray::number(number);
    Vid = QByteArray::number(10000000 + number);
    Cash = QByteArray::number(due - 10);
    Due = QByteArray::number(due);
    Credits = QByteArray::number(int(due - 10));
  }
  static QByteArray Item(int line) { return "B" + QByteArray::number(line); }
  static QByteArray Price(int line) { return QByteArray::number(LinePrice(line)); }
};

void Bind(sqlite3_stmt* st, std::initializer_list<QByteArray> args) {
  int k = 0;
  // Parameters count from 1, hence the increment before use. The byte arrays are often temporaries
  // that end with the call to Bind, before the statement is stepped, so sqlite3 must copy them.
  for (const QByteArray& a : args) sqlite3_bind_text(st, ++k, a.constData(), int(a.size()), SQLITE_TRANSIENT);
}

bool Step(benchmark::State& state, sqlite3* db, sqlite3_stmt* st) {
  const int rc = sqlite3_step(st);
  // Resets at once so that the statement can be bound again and holds no lock open at COMMIT. Only
  // SQLITE_DONE counts as success, so this is for statements that return no rows.
  sqlite3_reset(st);
  if (rc != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
  return rc == SQLITE_DONE;
}

void RawCheckoutSqlite(benchmark::State& state) {
  const TSale sale = MakeSale();
  sqlite3* db = VelBenchOpenSqlite(TheSuite(false));
  const TRawSql sql(false);
  sqlite3_stmt *line = nullptr, *issue = nullptr, *balance = nullptr, *card = nullptr, *log = nullptr;
  sqlite3_prepare_v2(db, sql.Line.constData(), -1, &line, nullptr);
  sqlite3_prepare_v2(db, sql.Issue.constData(), -1, &issue, nullptr);
  sqlite3_prepare_v2(db, sql.Balance.constData(), -1, &balance, nullptr);
  sqlite3_prepare_v2(db, sql.Card.constData(), -1, &card, nullptr);
  sqlite3_prepare_v2(db, sql.Log.constData(), -1, &log, nullptr);
  // Counts on through all passes, because it lives outside the lambda. With 50 sales a pass, the
  // second pass starts at RAW51 and no voucher number or vid comes twice.
  int number = 0;
  RawMedian[0][1] = VelBenchRawPasses(state, [&] {
    const auto start = TVelBenchClock::now();
    for (int s = 0; s < Sales; ++s) {
      const TRawSale r(++number, sale.Due);
      // IMMEDIATE takes the write lock at the start of the sale instead of at its first INSERT.
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (int i = 1; i <= kLines; ++i) {
        // The sale row and its issue row share one rid, as they go into different tables. With the
        // two log rows below, a sale uses up 22 rids.
        const QByteArray item = TRawSale::Item(i), price = TRawSale::Price(i), rid = QByteArray::number(++RawRid);
        Bind(line, {rid, rid, r.Vid, r.Vocno, r.Today, r.Booked, r.Store, item, item, price, price, price, price, r.Cash, r.Due, r.Sheet});
        Step(state, db, line);
        Bind(issue, {rid, rid, r.Vocno, r.Vocno, r.Today, r.Retail, r.Store, item, price, price, r.Open});
        Step(state, db, issue);
        Bind(balance, {r.Store, item});
        Step(state, db, balance);
        // sqlite3_changes tells of the latest finished write, so it has to be read before another
        // statement is stepped.
        if (sqlite3_changes(db) != 1) state.SkipWithError("short stock");
      }
      Bind(card, {r.Credits});
      Step(state, db, card);
      // Two log rows per sale: the payment with amount -10 and no credits, then the credits earned
      // with amount 0.
      for (const auto& [kind, amt, credits] : {std::tuple{"消费", QByteArray("-10"), QByteArray("0")}, std::tuple{"积分", QByteArray("0"), r.Credits}}) {
        const QByteArray rid = QByteArray::number(++RawRid);
        Bind(log, {rid, rid, r.Today, QByteArray(kind), amt, credits, r.Vocno});
        Step(state, db, log);
      }
      // The commit lies inside the timed part, so the cost of writing each sale to disk counts, as
      // it does for the server.
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    return VelBenchSeconds(start);
  });
  for (sqlite3_stmt* st : {line, issue, balance, card, log}) sqlite3_finalize(st);
  sqlite3_close(db);
}

void RawCheckoutLibpq(benchmark::State& state) {
  if (VelBenchSkipWithoutPg(state)) return;
  const TSale sale = MakeSale();
  PGconn* db = PQconnectdb(TheSuite(true).pgConninfo.constData());
  const TRawSql sql(true);
  // The counts given here must equal the number of "?" in the finished texts and the number of
  // values passed to Run below.
  Prepare(state, db, "line", sql.Line.constData(), 16);
  Prepare(state, db, "issue", sql.Issue.constData(), 11);
  Prepare(state, db, "balance", sql.Balance.constData(), 2);
  Prepare(state, db, "card", sql.Card.constData(), 1);
  Prepare(state, db, "log", sql.Log.constData(), 7);
  int number = 0;
  RawMedian[1][1] = VelBenchRawPasses(state, [&] {
    const auto start = TVelBenchClock::now();
    for (int s = 0; s < Sales; ++s) {
      const TRawSale r(++number, sale.Due);
      PQclear(PQexec(db, "BEGIN"));
      for (int i = 1; i <= kLines; ++i) {
        const QByteArray item = TRawSale::Item(i), price = TRawSale::Price(i), rid = QByteArray::number(++RawRid);
        Run(state, db, "line", {rid, rid, r.Vid, r.Vocno, r.Today, r.Booked, r.Store, item, item, price, price, price, price, r.Cash, r.Due, r.Sheet});
        Run(state, db, "issue", {rid, rid, r.Vocno, r.Vocno, r.Today, r.Retail, r.Store, item, price, price, r.Open});
        PGresult* moved = nullptr;
        Run(state, db, "balance", {r.Store, item}, &moved);
        // PQcmdTuples gives the number of updated rows as text, so it is compared with "1". It
        // points into the result, which is why the result is kept and cleared only after the test.
        if (QByteArray(PQcmdTuples(moved)) != "1") state.SkipWithError("short stock");
        PQclear(moved);
      }
      Run(state, db, "card", {r.Credits});
      for (const auto& [kind, amt, credits] : {std::tuple{"消费", QByteArray("-10"), QByteArray("0")}, std::tuple{"积分", QByteArray("0"), r.Credits}}) {
        const QByteArray rid = QByteArray::number(++RawRid);
        Run(state, db, "log", {rid, rid, r.Today, QByteArray(kind), amt, credits, r.Vocno});
      }
      // If a statement of the sale failed, PostgreSQL has already given up the transaction, and
      // this COMMIT rolls it back.
      PQclear(PQexec(db, "COMMIT"));
    }
    return VelBenchSeconds(start);
  });
  PQfinish(db);
}

void Checkout(benchmark::State& state, bool pg) {
  if (pg && VelBenchSkipWithoutPg(state)) return;
  Suite& s = TheSuite(pg);
  // Built once, outside the timing. The same lines and session are sent for each sale, with vid -1
  // rather than a number counted up as in the raw sales.
  const TSale sale = MakeSale();
  std::vector<double> passes;
  for (auto _ : state) {
    const auto start = TVelBenchClock::now();
    for (int n = 0; n < Sales; ++n) {
      const TVelCallResult r = s.server->Invoke(QStringLiteral("csm_special"), QStringLiteral("Pay"), s.Global, sale.Lines, sale.Session);
      if (r.result != 1) {
        state.SkipWithError(qPrintable(U("Pay failed: ") + r.rststr));
        // Stops at the first refused sale without reporting, since the time of a partly finished
        // pass would make the ratio look better than it is.
        return;
      }
    }
    passes.push_back(VelBenchSeconds(start));
  }
  VelBenchReport(state, passes, RawMedian[pg ? 1 : 0][1]);
}

void ScanSqlite(benchmark::State& state) { Scan(state, false); }
void ScanPostgreSQL(benchmark::State& state) { Scan(state, true); }
void CheckoutSqlite(benchmark::State& state) { Checkout(state, false); }
void CheckoutPostgreSQL(benchmark::State& state) { Checkout(state, true); }

}  // namespace

// Raw first on each engine: the ratios need the raw median of this run.
// Each engine's suite is made before anything of it is timed.
BENCHMARK(RawScanSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) { TheSuite(false); });
// Benchmarks run in the order they are registered, so each one here must stay below its raw
// counterpart. The fixed iteration count makes one iteration equal one pass.
BENCHMARK(ScanSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RawCheckoutSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(CheckoutSqlite)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RawScanLibpq)->Unit(benchmark::kMillisecond)->Iterations(Passes)->Setup([](const benchmark::State&) {
  // The setup runs even when the benchmark is about to skip itself, so it needs its own test for a
  // server before it makes the suite.
  if (VelBenchHasPg()) TheSuite(true);
});
BENCHMARK(ScanPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(RawCheckoutLibpq)->Unit(benchmark::kMillisecond)->Iterations(Passes);
BENCHMARK(CheckoutPostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(Passes);
