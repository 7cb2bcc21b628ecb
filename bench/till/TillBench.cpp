// The till on a copy of the staged demo suite with 10,000 more products:
// - scan: 200 scans, each "商品选择" by a full barcode through the in-process
//   business server and the line added to TVelSaleLines with its totals,
//   beside a raw sqlite3 select of the product, an insert of the line and a
//   sum (goal: ours/raw 3 or less);
// - checkout: sales of 20 lines with a card part, each one
//   Tcio_csm_special.Pay, beside the same rows written by sqlite3 in one
//   transaction per sale: the 20 sale rows, 20 issues, 20 balance updates,
//   the card debit and credits with their log rows (goal: 4 or less).
// Ratios from the medians of the repetitions. SQLite only.
#include "../BenchDemoSuite.h"
#include "../BenchMedians.h"
#include "../BenchSmoke.h"
#include "../BenchSqliteRows.h"
#include "core/VelParameters.h"
#include "core/cio_csm_special.h"
#include "core/cio_sys_data.h"
#include "modules/trade/VelSaleLines.h"
#include "platform/ado/VelRecordset.h"

#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <sqlite3.h>

namespace {

constexpr int kProducts = 10000;
constexpr int kScans = 200;
constexpr int kLines = 20;
const int Sales = VelBenchSize(50, 5);
const int Repetitions = VelBenchSize(3, 1);
const QString kStage = QStringLiteral(VELMOR_BENCH_STAGE_DIR);

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

QString Barcode(int n) { return QStringLiteral("69%1").arg(n, 11, 10, QLatin1Char('0')); }

// The bench's rows in the copy of the demo suite.
void Fill(sqlite3* db) {
  VelBenchSeedTables(db, {"bas_product", "stk_balance"}, false);
  VelBenchGenerate(db, "bas_product", 1, kProducts,
                   {{"rid", "1000 + n"},
                    {"orderno", "1000 + n"},
                    {"sCode", "'B' || n"},
                    {"sName", "'商品' || n"},
                    {"sSpec", "''"},
                    {"sUnit", "'个'"},
                    {"sCategory", "''"},
                    {"nPrice", "1 + (n % 50) * 0.5"},
                    {"nVipPrice", "1 + (n % 50) * 0.45"},
                    {"nCost", "0"},
                    {"nSafeQty", "0"},
                    {"sEnabled", "'是'"},
                    {"sBarCode", "'69' || printf('%011d', n)"},
                    {"sSerialNoMgr", "'否'"},
                    {"sAllowBack", "'是'"},
                    {"sIssCalcMeans", "''"}});
  VelBenchGenerate(db, "stk_balance", 1, kLines,
                   {{"rid", "100000 + n"}, {"sStore", "'门市部'"}, {"sItemCode", "'B' || n"}, {"sRotno", "''"}, {"nQty", "1000000000"}, {"dFirstDate", "''"}, {"iFirstRid", "0"}});
  VelBenchExec(db, QStringLiteral("UPDATE vip_card SET mCardRemain = 1000000000 WHERE sCardNo = 'VIP0001'"));
}

struct TSuite {
  TVelBenchDemoRun Run;
  const QString& SuiteFile = Run.SuiteFile;
  QVariant Global;
  TSuite() : Run("bench_till", kStage, Fill) {
    Global = VelBenchFunctionGlobal(QStringLiteral("demo"), QStringLiteral("demo01"), QStringLiteral("零售管理"), QStringLiteral("零售管理-前台收银"),
                                    QStringLiteral("csm_sale"), QStringLiteral("csm_sale"));
  }
};

TSuite& Suite() {
  static TSuite s;
  return s;
}

TVelManualTimes gTimes;

sqlite3* OpenRaw() {
  sqlite3* db = nullptr;
  sqlite3_open(Suite().SuiteFile.toUtf8().constData(), &db);
  sqlite3_busy_timeout(db, 30000);
  sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
  sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
  return db;
}

TVelRecordsetPtr EmptyLines() {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  for (const char* f : {"sBarCode", "sItemCode", "sItemName", "sItemSpec", "sItemUom", "sRotno", "sSerialNo"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 100);
  for (const char* f : {"nPrice", "nQty", "nDiscount", "nActualPrice", "mAmt", "mDiscountAmt", "mTotalAmt"})
    rs->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  return rs;
}

int ScannedProduct(int scan) { return (scan * 37) % kProducts + 1; }

void BM_RawScan(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_exec(db, "CREATE TEMP TABLE raw_lines (sItemCode TEXT, sItemName TEXT, nPrice REAL, nQty REAL, mTotalAmt REAL)", nullptr, nullptr, nullptr);
  sqlite3_stmt *find = nullptr, *add = nullptr, *sum = nullptr;
  sqlite3_prepare_v2(db, "SELECT sCode, sName, nPrice FROM bas_product WHERE (sBarCode = ? OR lower(sCode) = lower(?)) AND sEnabled <> '否'", -1, &find,
                     nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO raw_lines VALUES (?, ?, ?, 1, round(?, 2))", -1, &add, nullptr);
  sqlite3_prepare_v2(db, "SELECT SUM(nQty), SUM(mTotalAmt) FROM raw_lines", -1, &sum, nullptr);
  for (auto _ : state) {
    sqlite3_exec(db, "DELETE FROM raw_lines", nullptr, nullptr, nullptr);
    const auto start = Clock::now();
    for (int i = 0; i < kScans; ++i) {
      const QByteArray code = Barcode(ScannedProduct(i)).toUtf8();
      sqlite3_bind_text(find, 1, code.constData(), int(code.size()), SQLITE_STATIC);
      sqlite3_bind_text(find, 2, code.constData(), int(code.size()), SQLITE_STATIC);
      if (sqlite3_step(find) != SQLITE_ROW) state.SkipWithError("no product");
      sqlite3_bind_text(add, 1, reinterpret_cast<const char*>(sqlite3_column_text(find, 0)), -1, SQLITE_TRANSIENT);
      sqlite3_bind_text(add, 2, reinterpret_cast<const char*>(sqlite3_column_text(find, 1)), -1, SQLITE_TRANSIENT);
      sqlite3_bind_double(add, 3, sqlite3_column_double(find, 2));
      sqlite3_bind_double(add, 4, sqlite3_column_double(find, 2));
      sqlite3_reset(find);
      sqlite3_step(add);
      sqlite3_reset(add);
      sqlite3_step(sum);
      benchmark::DoNotOptimize(sqlite3_column_double(sum, 1));
      sqlite3_reset(sum);
    }
    gTimes.Record(state, "scan raw", Seconds(start));
  }
  sqlite3_finalize(find);
  sqlite3_finalize(add);
  sqlite3_finalize(sum);
  sqlite3_close(db);
}

void BM_Scan(benchmark::State& state) {
  const QVariant global = Suite().Global;
  for (auto _ : state) {
    TVelSaleLines lines(EmptyLines(), QStringLiteral("csm_sale"), {QStringLiteral("sItemCode"), QStringLiteral("sRotno"), QStringLiteral("sSerialNo")});
    const auto start = Clock::now();
    for (int i = 0; i < kScans; ++i) {
      TVelParameters session;
      session.SetValue(QStringLiteral("sBarCode"), Barcode(ScannedProduct(i)));
      session.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("商品选择"));
      Tcio_sys_data proxy{QString()};
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      if (proxy.query(global, TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) != 1) {
        state.SkipWithError(qPrintable(QStringLiteral("商品选择 failed: ") + rststr));
        return;
      }
      TVelRecordsetPtr rows = VarToRecordset(rstrs);
      if (!rows || rows->RecordCount() != 1) {
        state.SkipWithError("not one product");
        return;
      }
      rows->First();
      QVariantMap product;
      for (const QString& f : rows->FieldNames()) product.insert(f, rows->Value(f));
      lines.Add(product, rows->AsFloat(QStringLiteral("nRetailPrice")));
      benchmark::DoNotOptimize(lines.TotalDisAmt());
    }
    gTimes.Record(state, "scan ours", Seconds(start));
  }
}

// One sale: 20 products at 门市部, 10.00 by VIP0001's card, the rest cash.
struct TSale {
  QVariant Lines;
  QVariant Session;
  double Due = 0;
};

TSale MakeSale() {
  TSale sale;
  TVelRecordsetPtr rs = EmptyLines();
  for (int i = 1; i <= kLines; ++i) {
    const double price = 1 + (i % 50) * 0.5;
    rs->AppendRecord({QString(), QStringLiteral("B%1").arg(i), QStringLiteral("商品%1").arg(i), QString(), QStringLiteral("个"), QString(), QString(), price, 1,
                      1, price, price, 0, price});
    sale.Due += price;
  }
  sale.Lines = VarFromRecordset(rs);
  TVelParameters s;
  for (const auto& [name, value] : QList<QPair<QString, QVariant>>{{QStringLiteral("vid"), -1},
                                                                   {QStringLiteral("sStore"), QStringLiteral("门市部")},
                                                                   {QStringLiteral("sCardNo"), QStringLiteral("VIP0001")},
                                                                   {QStringLiteral("mTotalDisAmt"), sale.Due},
                                                                   {QStringLiteral("mPayByCard"), 10},
                                                                   {QStringLiteral("mPayByCash"), sale.Due - 10},
                                                                   {QStringLiteral("mChange"), 0},
                                                                   {QStringLiteral("sStatus"), QStringLiteral("完成")},
                                                                   {QStringLiteral("会话信息.操作名称"), QStringLiteral("增加")},
                                                                   {QStringLiteral("会话信息.操作表名"), QStringLiteral("csm_sale")}})
    s.SetValue(name, value);
  sale.Session = s.Str();
  return sale;
}

void BM_RawCheckout(benchmark::State& state) {
  sqlite3* db = OpenRaw();
  sqlite3_stmt *line = nullptr, *issue = nullptr, *balance = nullptr, *card = nullptr, *log = nullptr;
  sqlite3_prepare_v2(db,
                     "INSERT INTO csm_sale (vid, sVocno, dTrxDate, sStatus, sCardNo, sStore, sPerson, sItemCode, sItemName, nPrice, nQty, nDiscount, "
                     "nActualPrice, mAmt, mDiscountAmt, mTotalAmt, mPayByCash, mPayByCard, mTotalDisAmt) "
                     "VALUES (?, ?, date('now'), '完成', 'VIP0001', '门市部', 'raw', ?, ?, ?, 1, 1, ?, round(?, 2), 0, round(?, 2), ?, 10, ?)",
                     -1, &line, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO stk_trx_detail (sVocno, sRefno, dTrxDate, sTrxMode, sStore, sItemCode, sRotno, nIssQty, nIssPrice, mIssAmt, sCalcStatus) "
                     "VALUES (?, ?, date('now'), '零售', '门市部', ?, '', 1, ?, round(?, 2), '未核')",
                     -1, &issue, nullptr);
  sqlite3_prepare_v2(db,
                     "UPDATE stk_balance SET nQty = round(nQty - 1, 4) WHERE lower(sStore) = lower('门市部') AND lower(sItemCode) = lower(?) AND "
                     "lower(sRotno) = '' AND nQty >= 1",
                     -1, &balance, nullptr);
  sqlite3_prepare_v2(db, "UPDATE vip_card SET mCardRemain = round(mCardRemain - 10, 2), nCredits = nCredits + ? WHERE sCardNo = 'VIP0001' AND mCardRemain >= 10", -1,
                     &card, nullptr);
  sqlite3_prepare_v2(db, "INSERT INTO vip_card_log (sCardNo, dTrxDate, sKind, mAmt, nCredits, sRefno) VALUES ('VIP0001', date('now'), ?, ?, ?, ?)", -1, &log,
                     nullptr);
  const TSale sale = MakeSale();
  int number = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int s = 0; s < Sales; ++s) {
      const QByteArray vocno = "RAW" + QByteArray::number(++number);
      sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
      for (int i = 1; i <= kLines; ++i) {
        const QByteArray item = "B" + QByteArray::number(i);
        const double price = 1 + (i % 50) * 0.5;
        sqlite3_bind_int(line, 1, 1000000 + number);
        sqlite3_bind_text(line, 2, vocno.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(line, 3, item.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(line, 4, item.constData(), -1, SQLITE_TRANSIENT);
        for (int k = 5; k <= 8; ++k) sqlite3_bind_double(line, k, price);
        sqlite3_bind_double(line, 9, sale.Due - 10);
        sqlite3_bind_double(line, 10, sale.Due);
        sqlite3_step(line);
        sqlite3_reset(line);
        sqlite3_bind_text(issue, 1, vocno.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(issue, 2, vocno.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(issue, 3, item.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_double(issue, 4, price);
        sqlite3_bind_double(issue, 5, price);
        sqlite3_step(issue);
        sqlite3_reset(issue);
        sqlite3_bind_text(balance, 1, item.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(balance);
        if (sqlite3_changes(db) != 1) state.SkipWithError("short stock");
        sqlite3_reset(balance);
      }
      const int credits = int(sale.Due - 10);
      sqlite3_bind_int(card, 1, credits);
      sqlite3_step(card);
      sqlite3_reset(card);
      for (const auto& [kind, amt, cr] : {std::tuple{"消费", -10.0, 0}, std::tuple{"积分", 0.0, credits}}) {
        sqlite3_bind_text(log, 1, kind, -1, SQLITE_STATIC);
        sqlite3_bind_double(log, 2, amt);
        sqlite3_bind_int(log, 3, cr);
        sqlite3_bind_text(log, 4, vocno.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_step(log);
        sqlite3_reset(log);
      }
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    gTimes.Record(state, "checkout raw", Seconds(start));
  }
  for (sqlite3_stmt* st : {line, issue, balance, card, log}) sqlite3_finalize(st);
  sqlite3_close(db);
}

void BM_Checkout(benchmark::State& state) {
  const QVariant global = Suite().Global;
  const TSale sale = MakeSale();
  for (auto _ : state) {
    const auto start = Clock::now();
    for (int s = 0; s < Sales; ++s) {
      Tcio_csm_special proxy{QString()};
      int rstno = 0;
      QString rststr;
      QVariant rstrs;
      if (proxy.Pay(global, sale.Lines, sale.Session, rstno, rststr, rstrs) != 1) {
        state.SkipWithError(qPrintable(QStringLiteral("Pay failed: ") + rststr));
        return;
      }
    }
    gTimes.Record(state, "checkout ours", Seconds(start));
  }
}

void BM_Report(benchmark::State& state) {
  for (auto _ : state) {
  }
  const double scan = gTimes.Median("scan raw") > 0 ? gTimes.Median("scan ours") / gTimes.Median("scan raw") : 0;
  const double checkout = gTimes.Median("checkout raw") > 0 ? gTimes.Median("checkout ours") / gTimes.Median("checkout raw") : 0;
  std::printf("\n%d scans among %d products: ours %.1f ms, raw %.1f ms, ratio %.2f (goal <= 3)\n", kScans, kProducts,
              gTimes.Median("scan ours") * 1000, gTimes.Median("scan raw") * 1000, scan);
  std::printf("%d checkouts of %d lines: ours %.1f ms, raw %.1f ms, ratio %.2f (goal <= 4)\n\n", Sales, kLines, gTimes.Median("checkout ours") * 1000,
              gTimes.Median("checkout raw") * 1000, checkout);
  state.counters["scan_ours_over_raw"] = scan;
  state.counters["checkout_ours_over_raw"] = checkout;
}

}  // namespace

BENCHMARK(BM_RawScan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_RawCheckout)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Checkout)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Repetitions(Repetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Report)->Iterations(1);
