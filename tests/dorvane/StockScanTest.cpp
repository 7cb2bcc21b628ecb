// The stock module's queries of the scanning windows and the stock-take
// list, both engines: the barcode rules of the function's system, serial
// numbers against the ledger both ways, and the stock situation with and
// without lots and zero balances.
#include "DorvaneFixture.h"

#include "platform/ado/VelRecordset.h"

namespace StockScans {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// Both tables a test fills are emptied in SetUp, so the expected lists contain nothing but the
// rows that test inserts. Queries go through Invoke with the token of the demo user's session.
class StockScanTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // A base SetUp that skipped or failed may leave no suite to work on, so the log-on and the
    // deletes are not tried.
    if (IsSkipped() || HasFatalFailure()) return;
    FToken = LogOn(SU("demo"), SU("demo01"));
    Conn().ExecuteNative(SU("DELETE FROM stk_trx_detail"));
    Conn().ExecuteNative(SU("DELETE FROM sys_barcode"));  // the demo's own rules
  }
  // Takes its map by value and adds the operation and table names to that copy, replacing entries
  // of the same key. The function name in the global values starts with 库存管理, the system whose
  // barcode rules are expected below.
  TVelCallResult Query(const char* name, std::map<QString, QVariant> s) {
    s[SU("会话信息.操作名称")] = SU(name);
    s[SU("会话信息.操作表名")] = SU("stk_trx_detail");
    const QVariant global = Params({{SU("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {SU("用户信息.会话令牌"), FToken},
                                    {SU("功能信息.功能名称"), SU("库存管理-门店出库")},
                                    {SU("数据信息.数据名称"), SU("stk_trx_detail")},
                                    {SU("数据信息.表名"), SU("stk_trx_detail")}});
    return Invoke(SU("sys_data"), SU("query"), global, QVariant(), Params(s));
  }
  // Adds one ledger line for the one store the tests use. What is on hand is the sum of rec minus
  // iss, so an issue is a line with rec 0 and iss 1.
  void Movement(const char* item, const char* lot, const char* date, double rec, double iss, const char* serial = "") {
    Conn().Execute(SU("INSERT INTO stk_trx_detail (sVocno, dTrxDate, sStore, sItemCode, sItemName, sRotno, sSerialNo, nRecQty, nIssQty) "
                      "VALUES ('T', ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {SU(date), SU("主仓库"), SU(item), SU("商品") + SU(item), SU(lot), SU(serial), rec, iss});
  }
};

TEST_P(StockScanTest, TheRulesOfTheFunctionsSystemInTheirOrder) {
  for (const auto& [name, rule, system] : {std::tuple{"商品条码", "[物料编号:6][批号:5][序列号:6]", "库存管理"},
                                           std::tuple{"别的系统", "[物料编号:3]", "生产管理"},
                                           std::tuple{"流水条码", "[物料编号:6]", "库存管理"}})
    Conn().Execute(SU("INSERT INTO sys_barcode (sBarCodeName, sBarCodeRule, sSystem) VALUES (?, ?, ?)"), {SU(name), SU(rule), SU(system)});
  // The rule of 生产管理 was inserted between the other two and must be missing, while those two keep
  // their order of insertion.
  const TVelCallResult r = Query("条码规则列表", {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("sBarCodeName")), (QStringList{SU("商品条码"), SU("流水条码")}));
  EXPECT_EQ(AnswerColumn(r.rstrs, SU("sBarCodeRule")).value(0), SU("[物料编号:6][批号:5][序列号:6]"));
}

TEST_P(StockScanTest, SerialNumbersAreCheckedAgainstTheStockOnHand) {
  // SN-IN ends with 1 - 0 = 1 on hand. SN-OUT has two lines, 1 received and 1 issued, and ends
  // with 0, so it counts as out of stock although the ledger knows it.
  Movement("SP01", "L1", "2031-01-01", 1, 0, "SN-IN");
  Movement("SP01", "L1", "2031-01-01", 1, 0, "SN-OUT");
  Movement("SP01", "L1", "2031-01-02", 0, 1, "SN-OUT");
  struct Case {
    const char* Serial;
    const char* Mode;
    const char* Refusal;  // empty: passes
  } const cases[] = {
      {"SN-IN", "采购入库", "序列号“SN-IN”已经在库。"},
      {"SN-OUT", "采购入库", ""},  // issued again: may come back
      {"SN-NEW", "采购入库", ""},
      {"SN-IN", "门店出库", ""},
      {"SN-OUT", "门店出库", "序列号“SN-OUT”不在库存中。"},
      {"SN-IN", "", "序列号“SN-IN”已经在库。"},  // no mode: a window that is no issue window receives
  };
  for (const Case& c : cases) {
    std::map<QString, QVariant> s{{SU("sSerialNo"), SU(c.Serial)}};
    // The last case leaves the key out of the session altogether instead of sending an empty mode.
    if (*c.Mode) s[SU("sTrxMode")] = SU(c.Mode);
    const TVelCallResult r = Query("序列号检查", s);
    EXPECT_EQ(r.result, *c.Refusal ? 0 : 1) << c.Serial << ' ' << c.Mode;
    if (*c.Refusal) { EXPECT_EQ(r.rststr, SU(c.Refusal)); }
  }
}

TEST_P(StockScanTest, TheStockSituationUpToADateByItemOrLot) {
  // L1 holds 10 - 0 = 10 and L2 holds 5 - 5 = 0. By item they add up to 10 in one line; by lot L2
  // shows as a zero line unless the HAVING clause drops it.
  Movement("SP01", "L1", "2031-01-01", 10, 0);
  Movement("SP01", "L2", "2031-01-02", 5, 5);
  Movement("SP02", "", "2031-02-01", 3, 0);  // after the date
  struct Case {
    const char* What;
    const char* ByLot;
    bool Having;
    QStringList Lines;  // "item lot book"
  } const cases[] = {
      {"by item", "否", false, {SU("SP01  10")}},
      {"by lot", "是", false, {SU("SP01 L1 10"), SU("SP01 L2 0")}},
      {"by lot, no zero balances", "是", true, {SU("SP01 L1 10")}},
  };
  for (const Case& c : cases) {
    std::map<QString, QVariant> s{{SU("细到跟踪批号"), SU(c.ByLot)},
                                  {SU("enddate"), SU("2031-01-31")},
                                  {SU("wherestr"), SU("WHERE stk_trx_detail.dTrxDate <= '2031-01-31'")}};
    if (c.Having) s[SU("havingstr")] = SU("HAVING sum(stk_trx_detail.nRecQty - stk_trx_detail.nIssQty) <> 0 ");
    const TVelCallResult r = Query("库存情况", s);
    ASSERT_EQ(r.result, 1) << c.What << ' ' << r.rststr.toStdString();
    const QStringList items = AnswerColumn(r.rstrs, SU("stk_item_sCode")), lots = AnswerColumn(r.rstrs, SU("stk_trx_detail_sRotno")),
                      book = AnswerColumn(r.rstrs, SU("stk_trx_detail_nBalanceQty")),
                      counted = AnswerColumn(r.rstrs, SU("stk_trx_detail_nActualQty"));
    QStringList lines;
    // Going through a double gives 10 and 10.00 the same text, whichever way an engine returns the
    // number. Without a lot the two spaces stay together, hence "SP01  10" in the first case.
    for (int i = 0; i < items.size(); ++i) lines << items[i] + u' ' + lots.value(i) + u' ' + QString::number(book.value(i).toDouble());
    EXPECT_EQ(lines, c.Lines) << c.What;
    // The counted quantity is proposed equal to the book quantity on each line.
    EXPECT_EQ(counted, book) << c.What;
  }
  // The date is a bound value, and a date that does not exist is refused.
  const TVelCallResult bad = Query("库存情况", {{SU("enddate"), SU("2031-13-31")}});
  EXPECT_EQ(bad.result, 0);
  EXPECT_EQ(bad.rststr, SU("盘点表截止日期“2031-13-31”不正确。"));
}

VEL_INSTANTIATE_DORVANE_TEST(StockScanTest);

}  // namespace StockScans
