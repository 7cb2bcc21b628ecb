// Fee apportionment vouchers on both engines: rows that spread the whole
// total are stored, a cent off is refused with nothing stored, rows changed
// by hand that still add up are stored; the voucher of a fee is found by
// the fee's number, a quote in it matched as text; the material price of a
// period from the ledger's receipts.
#include "DataFixture.h"

#include "dorvane/schema/VelSuiteBuilder.h"

namespace FeeApportion {

QString FU(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kTable = QStringLiteral("uam_fee_apportion");
// Sent as the function name in each call, so it must equal the sFunction of the sys_function row
// that SetUp inserts.
const QString kFunction = FU("成本管理-费用单-费用分摊");

class FeeApportionTest : public DorvaneTest {
protected:
  // Registers the apportionment document in the suite's dictionary before logging on: one data
  // object, its nine fields and the function that uses them. The tests then save and query it
  // through the general sys_voucher and sys_data objects.
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped()) return;
    auto row = [&](const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); };
    row("sys_data", {{"sDataName", kTable}, {"sKind", FU("单据")}, {"sCaption", FU("费用分摊")}, {"sTableName", kTable}});
    int order = 0;
    // The group divides the voucher: 基本 fields hold for the whole voucher and reach Save as
    // session parameters, 明细 fields belong to the single rows and come in the record. The full
    // name is table, underscore, field, which is how Save names its recordset columns.
    for (const auto& [field, group] : std::vector<std::pair<const char*, const char*>>{{"sVocno", "基本"},
                                                                                          {"sKind", "基本"},
                                                                                          {"sMethod", "基本"},
                                                                                          {"mTotalAmt", "基本"},
                                                                                          {"sRefno", "明细"},
                                                                                          {"nApportionQty", "明细"},
                                                                                          {"mApportionAmt", "明细"},
                                                                                          {"nWeight", "明细"},
                                                                                          {"mAmt", "明细"}})
      row("sys_element", {{"sDataName", kTable}, {"sTableName", kTable}, {"sFieldName", QString::fromLatin1(field)},
                          {"sFullName", kTable + QLatin1Char('_') + QString::fromLatin1(field)}, {"sCaption", QString::fromLatin1(field)},
                          {"sDataType", FU("字符串")}, {"sGroup", FU(group)}, {"iMaxLength", 30}, {"orderno", ++order}});
    row("sys_function", {{"sSystem", FU("成本管理")}, {"sFunction", kFunction}, {"sCaption", FU("费用分摊")}, {"sDataName", kTable},
                         {"sKind", FU("单据")}, {"sEnabled", FU("是")}, {"iLevel", 1}});
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  }
  // Hides the base's Global(token) within this class. It takes the token LogOn stored and adds the
  // function and data names.
  QVariant Global() const {
    return Params({{FU("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {FU("用户信息.会话令牌"), FToken},
                   {FU("功能信息.功能名称"), kFunction},
                   {FU("数据信息.数据名称"), kTable},
                   {FU("数据信息.表名"), kTable}});
  }
  // Saves a voucher of the fee Vocno with a total and rows "refno amount".
  TVelCallResult Save(qint64 vid, const QString& vocno, double total, const std::vector<std::pair<const char*, double>>& rows) {
    // The columns carry the table's prefix, as in uam_fee_apportion_sRefno, to match the full
    // names registered in SetUp. Only the reference number and the amount are sent for a row.
    TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(kTable + QStringLiteral("_sRefno"), TVelFieldType::ftWideString, 30);
    rs->AddField(kTable + QStringLiteral("_mAmt"), TVelFieldType::ftFloat);
    for (const auto& [refno, amount] : rows) rs->AppendRecord({QString::fromLatin1(refno), amount});
    // A vid of -1 makes a new voucher; the number of a stored one changes that voucher. The
    // operation name is 增加 in both cases.
    return Invoke(QStringLiteral("sys_voucher"), QStringLiteral("Save"), Global(), VarFromRecordset(rs),
                  Params({{QStringLiteral("vid"), vid},
                          {QStringLiteral("sVocno"), vocno},
                          {QStringLiteral("sKind"), FU("采购入库")},
                          {QStringLiteral("sMethod"), FU("次数")},
                          {QStringLiteral("mTotalAmt"), total},
                          {FU("会话信息.操作名称"), FU("增加")},
                          {FU("会话信息.操作表名"), kTable}}));
  }
  // Reads the table directly, past the business server, as "number refno amount". Sorting by vid
  // and rid gives the rows in the order they were saved. Amounts print without trailing zeros, so
  // 50.00 appears as "50".
  QStringList Stored() {
    QStringList out;
    TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT sVocno, sRefno, mAmt FROM uam_fee_apportion ORDER BY vid, rid"));
    for (rs->First(); !rs->Eof(); rs->Next()) out << QStringLiteral("%1 %2 %3").arg(rs->AsString(0), rs->AsString(1)).arg(rs->Value(2).toDouble());
    return out;
  }
  // Finds vouchers by fee number through the named query 费用分摊单据查询 and returns the vid of each
  // answered row.
  QStringList VouchersOf(const QString& vocno) {
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), Global(), {},
                                    Params({{QStringLiteral("sVocno"), vocno},
                                            {FU("会话信息.操作表名"), kTable},
                                            {FU("会话信息.操作名称"), FU("费用分摊单据查询")}}));
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return AnswerColumn(r.rstrs, QStringLiteral("vid"));
  }
};

TEST_P(FeeApportionTest, OnlyRowsThatSpreadTheWholeTotalAreStored) {
  // 3 × 33.33 = 99.99, one cent short of 100: the usual result of rounding a third. The server
  // must refuse it and not correct a row by itself.
  const TVelCallResult off = Save(-1, QStringLiteral("FY-1"), 100, {{"R1", 33.33}, {"R2", 33.33}, {"R3", 33.33}});
  EXPECT_EQ(off.result, 0);
  EXPECT_TRUE(off.rststr.contains(FU("分摊金额合计 99.99 与分摊总额 100.00 不等。"))) << off.rststr.toStdString();
  EXPECT_TRUE(Stored().isEmpty()) << "nothing stored";

  // The last row takes the missing cent: 33.33 + 33.33 + 33.34 = 100.
  const TVelCallResult spread = Save(-1, QStringLiteral("FY-1"), 100, {{"R1", 33.33}, {"R2", 33.33}, {"R3", 33.34}});
  ASSERT_EQ(spread.result, 1) << spread.rststr.toStdString();
  EXPECT_EQ(Stored(), (QStringList{QStringLiteral("FY-1 R1 33.33"), QStringLiteral("FY-1 R2 33.33"), QStringLiteral("FY-1 R3 33.34")}));
  const QStringList vids = VouchersOf(QStringLiteral("FY-1"));
  // The voucher has three rows but must be answered once, so the query gives vouchers and not
  // rows. The fatal check also guards the vids[0] below.
  ASSERT_EQ(vids.size(), 1);

  // Changed by hand: still adding up is stored, a cent off is refused and
  // the stored voucher stays.
  const qint64 vid = vids[0].toLongLong();
  const QStringList before = Stored();
  // 50 + 25.01 + 24.98 = 99.99 is refused. Comparing with the rows read before shows that the old
  // ones were not removed ahead of the check.
  EXPECT_EQ(Save(vid, QStringLiteral("FY-1"), 100, {{"R1", 50}, {"R2", 25.01}, {"R3", 24.98}}).result, 0);
  EXPECT_EQ(Stored(), before);
  const TVelCallResult byHand = Save(vid, QStringLiteral("FY-1"), 100, {{"R1", 50}, {"R2", 25.01}, {"R3", 24.99}});
  ASSERT_EQ(byHand.result, 1) << byHand.rststr.toStdString();
  // Exactly three rows: those of the change replace the old ones and are not added to them.
  EXPECT_EQ(Stored(), (QStringList{QStringLiteral("FY-1 R1 50"), QStringLiteral("FY-1 R2 25.01"), QStringLiteral("FY-1 R3 24.99")}));
  // A credit fee spreads negative amounts.
  ASSERT_EQ(Save(-1, QStringLiteral("FY-2"), -10, {{"R1", -3.33}, {"R2", -6.67}}).result, 1);
}

TEST_P(FeeApportionTest, TheVoucherOfAFeeIsFoundByItsNumber) {
  // One number with a quote and one without, so the query has a voucher it must find and another
  // it must leave out.
  ASSERT_EQ(Save(-1, FU("FY-'3"), 10, {{"R1", 4}, {"R2", 6}}).result, 1);
  ASSERT_EQ(Save(-1, QStringLiteral("FY-4"), 10, {{"R1", 10}}).result, 1);
  EXPECT_EQ(VouchersOf(FU("FY-'3")).size(), 1) << "a quote in the number is a plain character";
  EXPECT_NE(VouchersOf(FU("FY-'3")), VouchersOf(QStringLiteral("FY-4")));
  // Put into the SQL as it stands, this text would close the string and add a condition that is
  // true for every row. Matched as text, it is no fee's number and finds nothing.
  EXPECT_TRUE(VouchersOf(FU("FY-' OR '1' = '1")).isEmpty());
  EXPECT_TRUE(VouchersOf(QStringLiteral("FY-9")).isEmpty());
}

TEST_P(FeeApportionTest, MaterialPriceIsTheReceiptsCostOverTheirQuantity) {
  // Two receipts in May and one in June, written straight into the stock ledger, so the price can
  // be worked out by hand for one month and for both.
  for (const auto& [date, qty, cost] : std::vector<std::tuple<const char*, double, double>>{
           {"2031-05-02", 3, 10}, {"2031-05-20", 1, 2.5}, {"2031-06-01", 5, 101}})
    Conn().Execute(QStringLiteral("INSERT INTO stk_trx_detail (sItemCode, dTrxDate, nRecQty, mRecCost) VALUES ('M1', ?, ?, ?)"),
                   {QString::fromLatin1(date), qty, cost});
  // Returns the nPrice column followed by the mAmt column. One answered row gives two texts, so a
  // query that answered a row for each receipt would fail the comparisons. The item is stored as
  // M1 but asked for as m1, so its code must match without regard to case.
  const auto price = [&](const char* begin, const char* end) {
    const TVelCallResult r = Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), Global(), {},
                                    Params({{QStringLiteral("sItemCode"), QStringLiteral("m1")},
                                            {QStringLiteral("dBeginDate"), QString::fromLatin1(begin)},
                                            {QStringLiteral("dEndDate"), QString::fromLatin1(end)},
                                            {FU("会话信息.操作表名"), QStringLiteral("uam_material_price")},
                                            {FU("会话信息.操作名称"), FU("材料价格查询")}}));
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return AnswerColumn(r.rstrs, QStringLiteral("nPrice")) + AnswerColumn(r.rstrs, QStringLiteral("mAmt"));
  };
  // May: cost 10 + 2.5 = 12.5 over quantity 3 + 1 = 4 gives 3.125. The average of the two unit
  // prices, 3.33 and 2.50, would be about 2.92, so the quantities must weigh.
  EXPECT_EQ(price("2031-05-01", "2031-05-31"), (QStringList{QStringLiteral("3.125"), QStringLiteral("12.5")}));
  // May and June: 113.5 over 9 is 12.6111…, answered with four decimals.
  EXPECT_EQ(price("2031-05-01", "2031-06-30"), (QStringList{QStringLiteral("12.6111"), QStringLiteral("113.5")}));
  // A period without receipts answers no row at all, so there is no price of zero and no division
  // by a zero quantity.
  EXPECT_TRUE(price("2031-07-01", "2031-07-31").isEmpty());
}

// Runs each test above on both engines and both transports; the saved recordset thus also has to
// survive the way over TCP.
VEL_INSTANTIATE_DORVANE_TEST(FeeApportionTest);

}  // namespace FeeApportion
