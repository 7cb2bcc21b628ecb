// The trade module's cost figures and suggested purchase quantities on both
// engines: an item's cost in a month from its priced issues, else from its
// stock on hand, else none; a product's cost of the period holding a date;
// the suggested quantity of an order line from the sales of a period,
// raised by a percentage, refused on a confirmed order or below -100 %.
#include "DorvaneFixture.h"

#include "platform/ado/VelRecordset.h"

namespace CostQueries {

// Writes ledger rows, order lines and product costs straight to the tables, then asks the server
// for its figures through sys_data and compares them with sums worked out by hand. SetUp logs on
// demo and adds three order lines, and each test adds the ledger or cost rows it needs. Updates
// are checked in three places: the call's answer, the stored value and the line's stamp, which
// rises by one on a change and stays put on a refusal. Dates lie in 2031, and the expected numbers
// depend on the exact rows written before the call.
QString CU(const char* utf8) { return QString::fromUtf8(utf8); }

// Keeps one token, demo's, for all calls, so what a test may do depends on that user's grants.
class CostQueriesTest : public DorvaneTest {
protected:
  // The demo company's rows are needed because the price test works on existing sales order lines,
  // such as 28 and 29, by their rid.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FToken = LogOn(CU("demo"), CU("demo01"));
    // Order lines of their own: T1 and T2 of an open order, T1 of a confirmed one.
    Line(101, 50, QStringLiteral("T1"), CU("1-编制"));
    Line(102, 50, QStringLiteral("T2"), CU("1-编制"));
    Line(103, 51, QStringLiteral("T1"), CU("2-确认"));
  }
  // The order number comes from vid, so vid 50 gives CG-T50. The stamp starts at 1, and no
  // suggested quantity is set.
  void Line(int rid, int vid, const QString& item, const QString& status) {
    Conn().Execute(CU("INSERT INTO pur_order (rid, vid, sVocno, sItemCode, sStatus, nQty, hSeqStamp) VALUES (?, ?, ?, ?, ?, 10, 1)"),
                   {rid, vid, QStringLiteral("CG-T%1").arg(vid), item, status});
  }
  // A ledger row written directly (the figures read it as stored).
  void Move(const char* item, const char* date, const char* mode, double rec, double recCost, double iss, double issCost,
            const char* status = "已核") {
    // The costs are amounts for the whole row, not unit prices: 3 units with an issue cost of 10
    // cost 3.3333 each. Receipts and returns fill the received pair, issues the issued pair, and
    // the other pair is 0.
    Conn().Execute(CU("INSERT INTO stk_trx_detail (sItemCode, dTrxDate, sTrxMode, sStore, nRecQty, mRecCost, nIssQty, mIssCost, sCalcStatus) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {QString::fromLatin1(item), QString::fromLatin1(date), CU(mode), CU("主仓库"), rec, recCost, iss, issCost, CU(status)});
  }
  // Names the purchase plan function. The cost queries use it too, although the table they name is
  // sal_book.
  QVariant OrderGlobal() const {
    return Params({{CU("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {CU("用户信息.会话令牌"), FToken},
                   {CU("功能信息.功能名称"), CU("采购管理-采购计划")},
                   {CU("数据信息.数据名称"), QStringLiteral("pur_order")},
                   {CU("数据信息.表名"), QStringLiteral("pur_order")}});
  }
  // The percent is a QVariant so that a test can send a number, a text or an empty text. The
  // period is May 2031 unless stated.
  TVelCallResult Suggest(int rid, const QVariant& percent, const char* begin = "2031-05-01", const char* end = "2031-05-31") {
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), OrderGlobal(), {},
                  Params({{QStringLiteral("rid"), rid},
                          {QStringLiteral("dBeginDate"), QString::fromLatin1(begin)},
                          {QStringLiteral("dEndDate"), QString::fromLatin1(end)},
                          {QStringLiteral("nPercent"), percent},
                          {CU("会话信息.操作表名"), QStringLiteral("pur_order")},
                          {CU("会话信息.操作名称"), CU("设置建议数量")}}));
  }
  // A line without a suggestion reads as 0, since an empty value converts to 0.
  double Suggested(int rid) { return Conn().QueryValue(CU("SELECT nSuggestQty FROM pur_order WHERE rid = ?"), {rid}).toDouble(); }
  int Stamp(int rid) { return Conn().QueryValue(CU("SELECT hSeqStamp FROM pur_order WHERE rid = ?"), {rid}).toInt(); }
  // A cost query of the sales book for an item on a day: its nCostPrice
  // texts (none when it answered no row).
  QStringList Cost(const char* query, const char* item, const char* day) {
    // The function named is the purchase plan's, but the operation's table is the sales book.
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), OrderGlobal(), {},
                                    Params({{QStringLiteral("sItemCode"), QString::fromLatin1(item)},
                                            {QStringLiteral("dTrxDate"), QString::fromLatin1(day)},
                                            {CU("会话信息.操作表名"), QStringLiteral("sal_book")},
                                            {CU("会话信息.操作名称"), CU(query)}}));
    // An item without a cost still counts as a successful call with no row; a refused call would
    // fail here.
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return AnswerColumn(r.rstrs, QStringLiteral("nCostPrice"));
  }
};

TEST_P(CostQueriesTest, TheSuggestedQuantityIsThePeriodsSalesRaisedAndRoundedUp) {
  // T1 in May: 10 retail + 25 sales issues less 5 returned; a transfer and a
  // sale in June do not count.
  Move("T1", "2031-05-03", "零售", 0, 0, 10, 0);
  Move("T1", "2031-05-10", "销售出库", 0, 0, 25, 0);
  Move("T1", "2031-05-11", "调拨出库", 0, 0, 100, 0);
  Move("T1", "2031-05-12", "销售退货", 5, 0, 0, 0);
  // Covers three edges at once: the item code in small letters, the last day of the period, and
  // half a unit that makes the total a fraction.
  Move("t1", "2031-05-31", "销售出库", 0, 0, 0.5, 0);
  Move("T1", "2031-06-02", "销售出库", 0, 0, 7, 0);
  // Checks the test's own rows before the server is asked: 10 + 25 + 0.5 − 5 = 30.5.
  const double sold = Conn()
                          .QueryValue(CU("SELECT SUM(nIssQty - nRecQty) FROM stk_trx_detail WHERE lower(sItemCode) = 't1' AND sTrxMode IN "
                                         "('零售', '销售出库', '销售退货') AND dTrxDate >= '2031-05-01' AND dTrxDate <= '2031-05-31'"))
                          .toDouble();
  ASSERT_DOUBLE_EQ(sold, 30.5) << "the direct sum over the ledger";
  // The result goes up to the next whole unit: 30.5 gives 31, 33.55 gives 34 and 34.3125 gives 35,
  // where ordinary rounding would give 34. At -100 % the factor is 0, which is still allowed.
  const struct {
    const char* name;
    int rid;
    QVariant percent;
    double expected;
  } cases[] = {
      {"sales and returns, percent empty (0)", 101, QString(), 31},
      {"sales and returns, 10 %", 101, QStringLiteral("10"), 34},  // 30.5 × 1.1 = 33.55
      {"12.5 % as a number", 101, 12.5, 35},                       // 34.3125
      {"-100 %", 101, QStringLiteral("-100"), 0},
      {"no sales", 102, QStringLiteral("10"), 0},
  };
  for (const auto& k : cases) {
    const int stamp = Stamp(k.rid);
    const TVelCallResult r = Suggest(k.rid, k.percent);
    ASSERT_EQ(r.result, 1) << k.name << ": " << r.rststr.toStdString();
    EXPECT_DOUBLE_EQ(Suggested(k.rid), k.expected) << k.name;
    // Holds for the results of 0 as well: a suggestion of nothing is still a change to the line.
    EXPECT_EQ(Stamp(k.rid), stamp + 1) << k.name << ": the line's stamp rises";
    EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("pur_order_nSuggestQty")), QStringList{QString::number(k.expected)})
        << k.name << ": the call answers the line";
  }
}

TEST_P(CostQueriesTest, AConfirmedOrderOrAPercentBelowMinusHundredIsRefusedAndNothingChanges) {
  // With this sale a call that went through would store 11 at 10 %, so the 0 checked below proves
  // that nothing was written.
  Move("T1", "2031-05-03", "零售", 0, 0, 10, 0);
  // Each row breaks one rule. -100.5 lies just below the limit that the test above accepts, and
  // the last begin date is one day after the default end.
  const struct {
    const char* name;
    int rid;
    QVariant percent;
    const char* begin;
    const char* message;
  } cases[] = {
      {"confirmed", 103, QStringLiteral("10"), "2031-05-01", "当前单据已经审核，不允许修改。"},
      {"below -100", 101, QStringLiteral("-100.5"), "2031-05-01", "上浮比例不能小于 -100%。"},
      {"not a number", 101, QStringLiteral("ten"), "2031-05-01", "上浮比例“ten”不是数字。"},
      {"backwards", 101, QStringLiteral("10"), "2031-06-01", "开始日期 2031-06-01 晚于截止日期 2031-05-31。"},
  };
  for (const auto& k : cases) {
    const int stamp = Stamp(k.rid);
    const TVelCallResult r = Suggest(k.rid, k.percent, k.begin);
    EXPECT_EQ(r.result, 0) << k.name;
    EXPECT_TRUE(r.rststr.contains(CU(k.message))) << k.name << ": " << r.rststr.toStdString();
    EXPECT_EQ(Suggested(k.rid), 0.0) << k.name;
    // An unchanged stamp shows that the line was not even rewritten with its old values.
    EXPECT_EQ(Stamp(k.rid), stamp) << k.name;
  }
}

TEST_P(CostQueriesTest, InventoryCostComesFromTheMonthsPricedIssuesElseTheStockOnHand) {
  // C1: May's priced issues 3 units for 10.00 (an unpriced one and June's
  // do not count).
  Move("C1", "2031-04-01", "采购入库", 10, 40, 0, 0);
  // 10.00 / 3 = 3.3333. Counting the unpriced issue as well would give 10 / 5 = 2, and the April
  // receipt alone gives 40 / 10 = 4, so each wrong path has its own number.
  Move("C1", "2031-05-10", "销售出库", 0, 0, 3, 10);
  Move("C1", "2031-05-11", "销售出库", 0, 0, 2, 0, "未核");
  Move("C1", "2031-06-02", "销售出库", 0, 0, 1, 9);
  // C2: no issue in May; on hand 15 − 2 units worth 63.00 − 8.40.
  Move("C2", "2031-03-01", "采购入库", 10, 40, 0, 0);
  Move("C2", "2031-03-05", "采购入库", 5, 23, 0, 0);
  // Leaves 13 units worth 54.60, which makes 4.2 each.
  Move("C2", "2031-04-01", "销售出库", 0, 0, 2, 8.4);
  // C3: everything issued.
  Move("C3", "2031-03-01", "采购入库", 2, 5, 0, 0);
  // Brings both quantity and value to 0, so there is nothing to divide and no row is answered.
  Move("C3", "2031-04-01", "销售出库", 0, 0, 2, 5);
  EXPECT_EQ(Cost("存货核算成本查询", "C1", "2031-05-20"), QStringList{QStringLiteral("3.3333")});
  // The day only picks the month: asked for 30 June, the figure comes from the issue of 2 June, 9
  // / 1.
  EXPECT_EQ(Cost("存货核算成本查询", "c1", "2031-06-30"), QStringList{QStringLiteral("9")}) << "capitals ignored";
  EXPECT_EQ(Cost("存货核算成本查询", "C2", "2031-05-20"), QStringList{QStringLiteral("4.2")});
  EXPECT_TRUE(Cost("存货核算成本查询", "C3", "2031-05-20").isEmpty());
  EXPECT_TRUE(Cost("存货核算成本查询", "NONE", "2031-05-20").isEmpty());
}

TEST_P(CostQueriesTest, ProductCostIsThePeriodsThatHoldsTheDate) {
  // Two periods that meet without a gap, with different prices, so the answer tells which one was
  // chosen.
  for (const auto& p : {std::tuple{"04", "2031-04-01", "2031-04-30", 6.25}, std::tuple{"05", "2031-05-01", "2031-05-31", 6.5}})
    Conn().Execute(CU("INSERT INTO uam_product_cost (sItemCode, sPeriodYear, sPeriodNo, dBeginDate, dEndDate, nCostPrice) VALUES "
                      "('P1', '2031', ?, ?, ?, ?)"),
                   {QString::fromLatin1(std::get<0>(p)), QString::fromLatin1(std::get<1>(p)), QString::fromLatin1(std::get<2>(p)), std::get<3>(p)});
  // The last day of May and the first of April both find their period, so both ends belong to it.
  // 1 June lies past the last period and gets no row.
  EXPECT_EQ(Cost("产品核算成本查询", "P1", "2031-05-31"), QStringList{QStringLiteral("6.5")});
  EXPECT_EQ(Cost("产品核算成本查询", "P1", "2031-04-01"), QStringList{QStringLiteral("6.25")});
  EXPECT_TRUE(Cost("产品核算成本查询", "P1", "2031-06-01").isEmpty());
  // Calls Invoke directly because Cost expects success, while month 13 must be refused.
  const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), OrderGlobal(), {},
                                  Params({{QStringLiteral("sItemCode"), QStringLiteral("P1")},
                                          {QStringLiteral("dTrxDate"), QStringLiteral("2031-13-01")},
                                          {CU("会话信息.操作表名"), QStringLiteral("sal_book")},
                                          {CU("会话信息.操作名称"), CU("产品核算成本查询")}}));
  EXPECT_EQ(r.result, 0) << "a date that does not read is refused";
}

// 价格设置 on the demo's order lines: the price to 4 places, the amount
// quantity × price to the cent, the stamp raised; a confirmed order or an
// approved line refused with nothing changed; no grant, no change.
TEST_P(CostQueriesTest, PriceSettingStoresThePriceAndTheAmountOfOpenLinesOnly) {
  // Like OrderGlobal, but with the function and data object open, as this test works on sales and
  // purchase lines.
  const auto global = [&](const char* function, const char* data) {
    return Params({{CU("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {CU("用户信息.会话令牌"), FToken},
                   {CU("功能信息.功能名称"), CU(function)},
                   {CU("数据信息.数据名称"), QString::fromLatin1(data)},
                   {CU("数据信息.表名"), QString::fromLatin1(data)}});
  };
  // Data object and table are separate arguments because they differ for sales lines:
  // sal_order_line works on the table sal_order_detail.
  const auto setPrice = [&](const char* function, const char* data, const char* table, int rid, double price) {
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("update"), global(function, data), {},
                  Params({{QStringLiteral("rid"), rid},
                          {QStringLiteral("nPrice"), price},
                          {CU("会话信息.操作表名"), QString::fromLatin1(table)},
                          {CU("会话信息.操作名称"), CU("价格设置")}}));
  };
  // Puts price, amount and stamp into one text, so a single comparison shows whether any of them
  // moved. The amount column is mAmt in pur_order and nAmount in the sales table.
  const auto line = [&](const char* table, int rid) {
    TVelRecordsetPtr rs = Conn().Query(CU("SELECT nPrice, %1, hSeqStamp FROM %2 WHERE rid = ?")
                                           .arg(QString::fromLatin1(table) == QStringLiteral("pur_order") ? QStringLiteral("mAmt") : QStringLiteral("nAmount"),
                                                QString::fromLatin1(table)),
                                       {rid});
    rs->First();
    return QStringLiteral("%1 %2 %3").arg(rs->Value(0).toDouble()).arg(rs->Value(1).toDouble()).arg(rs->Value(2).toInt());
  };
  // Line 28 of the open order SO…-011, 3 units.
  Conn().Execute(CU("UPDATE sal_order_detail SET nQty = 3, hSeqStamp = 1 WHERE rid = 28"));
  // Approves the line itself, whereas the other two refused lines are held by the state of their
  // order.
  Conn().Execute(CU("UPDATE sal_order_detail SET hChecked = '是' WHERE rid = 29"));
  TVelCallResult r = setPrice("销售管理-订单明细", "sal_order_line", "sal_order_detail", 28, 2.345);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(line("sal_order_detail", 28), QStringLiteral("2.345 7.04 2")) << "3 × 2.345 = 7.035, the half to the even cent";
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sal_order_detail_nPrice")), QStringList{QStringLiteral("2.345")}) << "answers the line";
  r = setPrice("销售管理-订单明细", "sal_order_line", "sal_order_detail", 28, 1.23456);
  // 1.23456 becomes 1.2346, and 3 × 1.2346 = 3.7038 gives 3.70. The stamp is 3 after the second
  // change.
  EXPECT_EQ(line("sal_order_detail", 28), QStringLiteral("1.2346 3.7 3")) << "4 places";

  const struct {
    const char* name;
    int rid;
  } refused[] = {{"a confirmed order (SO…-003)", 6}, {"a closed order (SO…-001)", 1}, {"an approved line", 29}};
  for (const auto& k : refused) {
    // Taken before the call, as these demo lines have prices and amounts of their own.
    const QString before = line("sal_order_detail", k.rid);
    r = setPrice("销售管理-订单明细", "sal_order_line", "sal_order_detail", k.rid, 9);
    EXPECT_EQ(r.result, 0) << k.name;
    EXPECT_TRUE(r.rststr.contains(CU("当前单据已经被审核，不允许修改。"))) << k.name << ": " << r.rststr.toStdString();
    EXPECT_EQ(line("sal_order_detail", k.rid), before) << k.name;
  }
  // Without the grant (采购计划 grants no 价格设置 or 修改).
  const QString order = line("pur_order", 101);
  r = setPrice("采购管理-采购计划", "pur_order", "pur_order", 101, 9);
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(line("pur_order", 101), order);
}

VEL_INSTANTIATE_DORVANE_TEST(CostQueriesTest);

}  // namespace CostQueries
