// The till's checkout on the business server, both engines, on the demo
// company (门市部's stock, the cards VIP0001 储值卡 500, VIP0002 积分卡,
// VIP0003 blacklisted): amounts worked out again, payments and change,
// stock issued by lot or oldest first, the card debited once, credits
// earned, suspended sales paid once, and the till's queries. One checkout
// also goes through velmor-server over TCP.
#include "DataFixture.h"
#include "DorvaneFixture.h"

#include "base/VelRound.h"
#include "platform/ado/VelRecordset.h"

#include <QHash>

namespace RetailSales {

// Decodes the literal as UTF-8, which the Chinese field names, table names and messages need. The
// Latin-1 conversion used elsewhere here takes one byte per character, so it suits ASCII text
// only, such as item codes, lots and card numbers.
QString RU(const char* utf8) { return QString::fromUtf8(utf8); }

// Filled by position in the tests: item, quantity, price, then optionally lot, actual price and
// discount. Quantity stands before price here, while the recordset built in Lines has price first.
// An empty lot leaves the choice of lots to the server.
struct TSaleLine {
  const char* Item;
  double Qty, Price;
  const char* Lot = "";
  // Zero counts as a real price, because Lines and Due fall back to Price only below zero.
  double ActualPrice = -1;  // the price when negative
  double DiscountAmt = 0;
};

// Filled by position as cash, card, coupon, rounding off, change, so {10, 0, 0, 0, 6} is 10 in
// cash with 6 handed back and {8.5, 0, 1, 0.5, 0} is 8.50 cash, a coupon of 1 and 0.50 rounded
// off.
struct TPayment {
  double Cash = 0, Card = 0, Coupon = 0, Trunc = 0, Change = 0;
};

// The demo company with `demo` logged on; calls as one of its functions.
class DemoTradeTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that function, so it has to be
    // tested for here. Without the check the log-on would run against a fixture that was never set
    // up.
    if (IsSkipped() || HasFatalFailure()) return;
    // Every later call carries this token through FunctionGlobal, so no global may be built before
    // the log-on is done.
    FToken = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
  // Builds the global part of a call: company, session token, function and table. The function
  // name is what the rights are checked against, and the table goes in under both names, 数据名称 and
  // 表名.
  QVariant FunctionGlobal(const QString& function, const QString& table) const {
    return Params({{RU("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {RU("用户信息.会话令牌"), FToken},
                   {RU("功能信息.功能名称"), function},
                   {RU("数据信息.数据名称"), table},
                   {RU("数据信息.表名"), table}});
  }
};

class RetailSaleTest : public DemoTradeTest {
protected:
  QVariant SaleGlobal() const { return FunctionGlobal(RU("零售管理-前台收银"), RU("csm_sale")); }
  // The lines as the till sends them: its grid's fields without the prefix.
  static QVariant Lines(const QVector<TSaleLine>& lines) {
    TVelRecordsetPtr rs = TVelRecordset::Create();
    // AppendRecord below fills the fields by position, so its values must follow the order of
    // these two loops: four texts, then seven numbers with price before quantity. A field added in
    // the middle shifts all the values after it.
    for (const char* f : {"sItemCode", "sItemName", "sRotno", "sSerialNo"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 60);
    for (const char* f : {"nPrice", "nQty", "nDiscount", "nActualPrice", "mAmt", "mDiscountAmt", "mTotalAmt"})
      rs->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
    for (const TSaleLine& l : lines) {
      const double actual = l.ActualPrice < 0 ? l.Price : l.ActualPrice;
      // The amounts a till might have got wrong: the server works them out.
      rs->AppendRecord({QString::fromLatin1(l.Item), QString(), QString::fromLatin1(l.Lot), QString(), l.Price, l.Qty, 1, actual, 999, l.DiscountAmt, 999});
    }
    return VarFromRecordset(rs);
  }
  // Rounds each line to cents before adding, since the server compares this total with its own.
  // Two lines of 0.125 give 0.12 + 0.12 = 0.24, whereas rounding their sum would give 0.25. The
  // discount comes off after the rounding: 3 × 9.99 = 29.97, less 1 is 28.97.
  static double Due(const QVector<TSaleLine>& lines) {
    double due = 0;
    for (const TSaleLine& l : lines) due += VelRoundMoney(l.Qty * (l.ActualPrice < 0 ? l.Price : l.ActualPrice)) - l.DiscountAmt;
    return due;
  }
  // Describes a completed new sale by default. A vid of -1 stands for no earlier sale, while a
  // positive one names the suspended sale being paid. Suspend and Return start from this map and
  // overwrite or add what differs, so a change here reaches them too.
  std::map<QString, QVariant> Session(double due, const TPayment& p, const QString& card = {}, qint64 vid = -1) const {
    return {{RU("会话信息.操作名称"), RU("增加")}, {RU("会话信息.操作表名"), RU("csm_sale")},
            {RU("vid"), vid},                     {RU("sStore"), RU("门市部")},
            {RU("sCardNo"), card},                {RU("mTotalDisAmt"), due},
            {RU("mPayByCash"), p.Cash},           {RU("mPayByBank"), 0},
            {RU("mPayByCard"), p.Card},           {RU("mPayByCheque"), 0},
            {RU("mPayByCoupon"), p.Coupon},       {RU("mPayByCredit"), 0},
            {RU("mTrunc"), p.Trunc},              {RU("mChange"), p.Change},
            {RU("sStatus"), RU("完成")}};
  }
  // Works the due out from the same lines it sends, so the total always agrees with them. A test
  // that needs a wrong total has to put the call together itself.
  TVelCallResult Pay(const QVector<TSaleLine>& lines, const TPayment& p, const QString& card = {}, qint64 vid = -1) {
    return Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Pay"), SaleGlobal(), Lines(lines), Params(Session(Due(lines), p, card, vid)));
  }
  // Goes through the general voucher Save rather than the checkout's Pay, with no payment and
  // status 挂单. A positive vid turns the action into 修改, so that an existing sale is changed
  // instead of a new one added.
  TVelCallResult Suspend(const QVector<TSaleLine>& lines, qint64 vid = -1) {
    std::map<QString, QVariant> s = Session(Due(lines), {}, {}, vid);
    s[RU("sStatus")] = RU("挂单");
    s[RU("会话信息.操作名称")] = vid > 0 ? RU("修改") : RU("增加");
    return Invoke(QStringLiteral("Tcio_sys_voucher"), QStringLiteral("Save"), SaleGlobal(), Lines(lines), Params(s));
  }
  // Copies the caller's values first, as the query's name travels in the same map under 会话信息.操作名称.
  // The rows come back in the result's rstrs.
  TVelCallResult Query(const QString& name, const std::map<QString, QVariant>& values) {
    std::map<QString, QVariant> s = values;
    s[RU("会话信息.操作名称")] = name;
    return Invoke(QStringLiteral("Tcio_sys_data"), QStringLiteral("query"), SaleGlobal(), {}, Params(s));
  }
  // Matches the lot exactly, so leaving it out counts only stock held without a lot, not the sum
  // over lots. For SP0005, which lies in L2401 and L2402, the lot has to be named. No matching row
  // gives 0 through COALESCE.
  double Stock(const char* item, const char* lot = "") {
    return Conn()
        .QueryValue(RU("SELECT COALESCE(SUM(nQty), 0) FROM stk_balance WHERE sStore = ? AND sItemCode = ? AND sRotno = ?"),
                    {RU("门市部"), QString::fromLatin1(item), QString::fromLatin1(lot)})
        .toDouble();
  }
  // A bound parameter cannot stand for a column name, so the column is written into the
  // statement's text and must be a literal from the test. The card number is bound as usual.
  double Card(const char* column, const char* card) {
    return Conn().QueryValue(RU("SELECT %1 FROM vip_card WHERE sCardNo = ?").arg(QString::fromLatin1(column)), {QString::fromLatin1(card)}).toDouble();
  }
  int Sales() { return Count(RU("SELECT COUNT(*) FROM csm_sale")); }
};

// The cases run in order on one database, so each sees what the earlier ones left. The first sells
// 2 pens out of L2401, which is why the lot case further down reports 298 on hand instead of 300.
TEST_P(RetailSaleTest, PayChecksTheSaleAndBooksItInOneGo) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database; one checkout goes through TCP below";
  const QVector<TSaleLine> pens{{"SP0005", 2, 2.0}};  // 4.00
  // Where stock or a card is meant to cause the refusal, the payment itself adds up, so no amount
  // check gets in first. For example, 30 × 23.50 = 705 is met by 105 cash and 600 card, and only
  // the balance of 500 stands in the way.
  const struct {
    const char* Name;
    QVector<TSaleLine> Lines;
    TPayment Paid;
    const char* Card;
    double DueSent;  // < 0: the lines' due
    const char* Refusal;  // empty: booked
  } cases[] = {
      {"cash with change", pens, {10, 0, 0, 0, 6}, "", -1, ""},
      {"totals that do not match the lines", pens, {10, 0, 0, 0, 6}, "", 5, "收银金额与明细不符，请重新结账。"},
      {"payment short by a cent", pens, {3.99, 0, 0, 0, 0}, "", -1, "收款金额不足，请重新结账。"},
      {"change that is not what the cash leaves", pens, {10, 0, 0, 0, 5}, "", -1, "找零金额与收款不符，请重新结账。"},
      {"card more than the amount due", pens, {0, 5, 0, 0, 0}, "VIP0001", -1, "现金以外的收款不能超过应收金额。"},
      {"a points card paying by card", pens, {0, 4, 0, 0, 0}, "VIP0002", -1, "会员卡“VIP0002”不是储值卡，不能用卡付款。"},
      {"a blacklisted card", pens, {0, 4, 0, 0, 0}, "VIP0003", -1, "该会员卡已被列入会员卡黑名单，无法使用。"},
      {"an unknown card", pens, {0, 4, 0, 0, 0}, "VIP9999", -1, "会员卡“VIP9999”不存在或已经注销。"},
      {"balance short: 30 × 23.50 with 600 by card", {{"SP0001", 30, 23.5}}, {105, 600, 0, 0, 0}, "VIP0001", -1, "会员卡余额不足。"},
      {"short stock refuses the whole sale", {{"SP0005", 1, 2.0}, {"SP0019", 4, 158}}, {700, 0, 0, 0, 66}, "", -1,
       "商品“SP0019”在“门市部”的库存不足（现有 3，需要 4）。"},
      {"a lot that holds too little", {{"SP0005", 301, 2.0, "L2401"}}, {602, 0, 0, 0, 0}, "", -1, "商品“SP0005”在“门市部”的库存不足（现有 298，需要 301）。"},
      {"a quantity of 0", {{"SP0005", 0, 2.0}}, {0, 0, 0, 0, 0}, "", -1, "商品“SP0005”的数量必须大于零。"},
  };
  for (const auto& c : cases) {
    const double due = c.DueSent < 0 ? Due(c.Lines) : c.DueSent;
    // Called directly because Pay would derive the due from the lines, and the second case needs 5
    // sent for lines worth 4.00.
    const TVelCallResult r = Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Pay"), SaleGlobal(), Lines(c.Lines),
                                    Params(Session(due, c.Paid, QString::fromLatin1(c.Card))));
    if (*c.Refusal) {
      EXPECT_EQ(r.result, 0) << c.Name;
      EXPECT_EQ(r.rststr, RU(c.Refusal)) << c.Name;
    } else {
      EXPECT_EQ(r.result, 1) << c.Name << ": " << r.rststr.toStdString();
    }
  }
  // Only the first sale was booked; the refusals left stock and cards alone.
  EXPECT_EQ(Count(RU("SELECT COUNT(DISTINCT vid) FROM csm_sale")), 1);
  // The first case took 2 of 300. In the short-stock case a pen stands ahead of the SP0019 line
  // that is refused, so 297 here would mean that a refused sale had kept part of its issue.
  EXPECT_EQ(Stock("SP0005", "L2401"), 298);
  EXPECT_EQ(Stock("SP0001"), 60);
  EXPECT_EQ(Stock("SP0019"), 3);
  EXPECT_EQ(Card("mCardRemain", "VIP0001"), 500);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM vip_card_log")), 0);
}

TEST_P(RetailSaleTest, TheBookedSaleIsTheServersWorkingOut) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // 3 × 9.99 − 1 and two lines of 0.125 (each 0.12): 28.97 + 0.24 = 29.21.
  const QVector<TSaleLine> lines{{"SP0005", 3, 12, "", 9.99, 1}, {"SP0009", 1, 0.125}, {"SP0013", 1, 0.125}};
  // Both extra products get 5 units without a lot, so the stock check lets their lines through and
  // the test is left with the amounts alone.
  Conn().Execute(RU("INSERT INTO stk_balance (sStore, sItemCode, sRotno, nQty, dFirstDate, iFirstRid) VALUES (?, ?, '', 5, '', 0)"),
                 {RU("门市部"), RU("SP0009")});
  Conn().Execute(RU("INSERT INTO stk_balance (sStore, sItemCode, sRotno, nQty, dFirstDate, iFirstRid) VALUES (?, ?, '', 5, '', 0)"),
                 {RU("门市部"), RU("SP0013")});
  // The change has to match to the cent: 30 − 29.21 = 0.79. Any other figure is refused before
  // anything is booked.
  const TVelCallResult r = Pay(lines, {30, 0, 0, 0, 0.79});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(r.rstrs);
  ASSERT_TRUE(rs);
  ASSERT_EQ(rs->RecordCount(), 3);
  rs->First();
  // Number, date and cashier are not among the values the till sends, so the server must have
  // filled them in itself.
  EXPECT_TRUE(rs->AsString(RU("csm_sale_sVocno")).startsWith(RU("LS"))) << rs->AsString(RU("csm_sale_sVocno")).toStdString();
  EXPECT_FALSE(rs->AsString(RU("csm_sale_dTrxDate")).isEmpty());
  EXPECT_EQ(rs->AsString(RU("csm_sale_sStatus")), RU("完成"));
  EXPECT_EQ(rs->AsString(RU("csm_sale_sPerson")), RU("演示用户"));
  // The first row holds its own amounts beside those of the whole sale. The line is 3 × 9.99 =
  // 29.97 and 28.97 after the discount, while 29.21 covers all three lines. The 999 sent for mAmt
  // and mTotalAmt must not survive.
  EXPECT_EQ(rs->AsFloat(RU("csm_sale_mAmt")), 29.97);
  EXPECT_EQ(rs->AsFloat(RU("csm_sale_mTotalAmt")), 28.97);
  EXPECT_EQ(rs->AsFloat(RU("csm_sale_mTotalDisAmt")), 29.21);
  EXPECT_EQ(rs->AsFloat(RU("csm_sale_mReceivable")), 36.24);  // 3 × 12 + 0.12 + 0.12
  // An amount of 0.125 lies exactly halfway between two cents and goes to the even one, 0.12.
  // Rounding halves up would give 0.13 twice and a total of 29.23, which neither the due nor the
  // change sent would match.
  EXPECT_EQ(AnswerColumn(r.rstrs, RU("csm_sale_mTotalAmt")), (QStringList{RU("28.97"), RU("0.12"), RU("0.12")}));
  EXPECT_EQ(r.rstno, 0) << "no card, no credits";
  // Oldest lot first, one ledger row per line under the sale's number.
  EXPECT_EQ(Stock("SP0005", "L2401"), 297);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM stk_trx_detail WHERE sTrxMode = ? AND sRefno = ?"), {RU("零售"), rs->AsString(RU("csm_sale_sVocno"))}), 3);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM csm_sale WHERE hSheet = ?"), {RU("销售送货")}), 3);
}

TEST_P(RetailSaleTest, StockLeavesByLotOrOldestFirst) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // Naming L2402 overrides the oldest-first rule: L2401 stays at 300 and L2402 goes from 500 to
  // 495. The next sale builds on these figures, so the two cannot change places.
  ASSERT_EQ(Pay({{"SP0005", 5, 2.0, "L2402"}}, {10, 0, 0, 0, 0}).result, 1);
  EXPECT_EQ(Stock("SP0005", "L2401"), 300);
  EXPECT_EQ(Stock("SP0005", "L2402"), 495);
  // 302 without a lot: all 300 of L2401, then 2 of L2402, two ledger rows.
  const TVelCallResult r = Pay({{"SP0005", 302, 2.0}}, {604, 0, 0, 0, 0});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Stock("SP0005", "L2401"), 0);
  EXPECT_EQ(Stock("SP0005", "L2402"), 493);
  const QString vocno = AnswerColumn(r.rstrs, RU("csm_sale_sVocno")).value(0);
  // The ledger has a row for each lot drawn on, not for each sale line, so one line of 302 leaves
  // two rows under the sale's number.
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM stk_trx_detail WHERE sRefno = ?"), {vocno}), 2);
}

TEST_P(RetailSaleTest, ACardPaymentIsDebitedOnceAndTheRestEarnsCredits) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // 3 × 23.50 = 70.50: 50 by card, 20.50 in cash → credits floor(20.50) = 20.
  const TVelCallResult r = Pay({{"SP0001", 3, 23.5}}, {20.5, 50, 0, 0, 0}, RU("VIP0001"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // On a checkout rstno returns the credits earned. The 50 paid by card earn nothing, and the half
  // credit from the 20.50 in cash is dropped.
  EXPECT_EQ(r.rstno, 20);
  EXPECT_EQ(Card("mCardRemain", "VIP0001"), 450);
  EXPECT_EQ(Card("nCredits", "VIP0001"), 20);
  // The log stores the debit as a negative amount along with the balance after it, 500 − 50 = 450.
  // Exactly one such row shows that the card was charged once.
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM vip_card_log WHERE sCardNo = 'VIP0001' AND sKind = ? AND mAmt = -50 AND mCardRemain = 450"), {RU("消费")}), 1);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM vip_card_log WHERE sCardNo = 'VIP0001' AND sKind = ? AND nCredits = 20 AND nCreditsRemain = 20"), {RU("积分")}), 1);
  // A points card earns on cash, less coupon and rounding off, at the rate
  // of 零售管理.积分比例: (10 − 1 − 0.5) × 1.5 = 12.75 → 12.
  Conn().Execute(RU("UPDATE sys_param SET sValue = '1.5' WHERE sSystem = ? AND sName = ?"), {RU("零售管理"), RU("积分比例")});
  // Five pens at 2.00 make 10.00, met by 8.50 cash, 1 coupon and 0.50 rounded off, with no change.
  // The rate updated just before must already apply, as 1.0 would earn 8 credits instead of 12.
  const TVelCallResult points = Pay({{"SP0005", 5, 2.0}}, {8.5, 0, 1, 0.5, 0}, RU("VIP0002"));
  ASSERT_EQ(points.result, 1) << points.rststr.toStdString();
  EXPECT_EQ(points.rstno, 12);
  // The points card starts with 120 credits, to which the 12 are added.
  EXPECT_EQ(Card("nCredits", "VIP0002"), 132);
  // The card figures the till reads come from the account.
  const TVelCallResult info = Query(RU("会员卡信息"), {{RU("sCardNo"), RU("vip0001")}});
  // The number was sent as vip0001, so the lookup has to ignore capitals to find VIP0001.
  ASSERT_EQ(info.result, 1) << info.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(info.rstrs, RU("mCardRemain")), QStringList{RU("450")});
  EXPECT_EQ(AnswerColumn(info.rstrs, RU("nCredits")), QStringList{RU("20")});
}

TEST_P(RetailSaleTest, ASuspendedSaleMovesNothingAndIsPaidOnce) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  const TVelCallResult saved = Suspend({{"SP0005", 2, 2.0}});
  ASSERT_EQ(saved.result, 1) << saved.rststr.toStdString();
  // This is the only sale in the table, so the highest vid is the one just suspended.
  const qint64 vid = Conn().QueryValue(RU("SELECT MAX(vid) FROM csm_sale")).toLongLong();
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM csm_sale WHERE vid = ? AND sStatus = ?"), {vid, RU("挂单")}), 1);
  EXPECT_EQ(Stock("SP0005", "L2401"), 300);
  const QString number = Conn().QueryValue(RU("SELECT sVocno FROM csm_sale WHERE vid = ?"), {vid}).toString();
  // Fetched and changed on the till: two lines now, paid under its vid.
  const QVector<TSaleLine> lines{{"SP0005", 3, 2.0}, {"SP0001", 1, 23.5}};
  const TVelCallResult paid = Pay(lines, {30, 0, 0, 0, 0.5}, {}, vid);
  ASSERT_EQ(paid.result, 1) << paid.rststr.toStdString();
  // Paying replaces the stored lines instead of adding to them: the single suspended line of 2
  // pens gives way to the two lines sent. A count of 3 would mean that the old line had stayed.
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM csm_sale WHERE vid = ? AND sStatus = ?"), {vid, RU("完成")}), 2);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM csm_sale WHERE vid <> ?"), {vid}), 0);
  EXPECT_EQ(AnswerColumn(paid.rstrs, RU("csm_sale_sVocno")).value(0), number) << "the suspended sale keeps its number";
  // Stock falls by the 3 pens paid for, 300 to 297. The 2 pens of the suspended version were never
  // issued, so there is nothing to put back.
  EXPECT_EQ(Stock("SP0005", "L2401"), 297);
  // Paid: neither paid again nor suspended again.
  const TVelCallResult again = Pay(lines, {30, 0, 0, 0, 0.5}, {}, vid);
  EXPECT_EQ(again.result, 0);
  EXPECT_EQ(again.rststr, RU("该挂单已经被结账或删除。"));
  const TVelCallResult resuspend = Suspend(lines, vid);
  EXPECT_EQ(resuspend.result, 0);
  EXPECT_EQ(resuspend.rststr, RU("该销售单已经结账，不能挂单。"));
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM csm_sale WHERE vid = ? AND sStatus = ?"), {vid, RU("完成")}), 2);
  // A vid that was never given out gets the same refusal as one already paid. The server must not
  // fall back to booking a new sale under it.
  const TVelCallResult unknown = Pay(lines, {30, 0, 0, 0, 0.5}, {}, vid + 100);
  EXPECT_EQ(unknown.rststr, RU("该挂单已经被结账或删除。"));
}

TEST_P(RetailSaleTest, TheTillsQueries) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  const TVelCallResult card = Query(RU("会员卡选择"), {{RU("sCardNo"), RU("VIP0002")}});
  ASSERT_EQ(card.result, 1) << card.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(card.rstrs, RU("sType")), QStringList{RU("积分卡")});
  EXPECT_EQ(AnswerColumn(card.rstrs, RU("sVipName")), QStringList{RU("李强")});
  // An empty card number finds no card, rather than acting as a filter left open that returns
  // every one.
  EXPECT_EQ(AnswerColumn(Query(RU("会员卡选择"), {{RU("sCardNo"), RU("")}}).rstrs, RU("sType")), QStringList{});
  EXPECT_EQ(AnswerColumn(Query(RU("会员卡验证"), {{RU("sVipCardNo"), RU("10003")}}).rstrs, RU("sCardNo")), QStringList{RU("VIP0003")});
  EXPECT_EQ(AnswerColumn(Query(RU("会员卡验证"), {{RU("sVipCardNo"), RU("10001")}}).rstrs, RU("sCardNo")), QStringList{});
  // Barcode and code have to match in full, while the name matches on any part of it. % and _ are
  // wildcards in SQL LIKE, so they must be escaped before the search; otherwise % would list every
  // product.
  const struct {
    const char* Typed;
    QStringList Items;
  } products[] = {
      {"6901234560053", {RU("SP0005")}},         // the barcode
      {"sp0005", {RU("SP0005")}},                // the code, capitals ignored
      {"中性笔", {RU("SP0005"), RU("SP0006"), RU("SP0023")}},  // contained in the name
      {"%", {}},                                 // taken literally
      {"_", {}},
  };
  for (const auto& p : products)
    EXPECT_EQ(AnswerColumn(Query(RU("商品选择"), {{RU("sBarCode"), RU(p.Typed)}}).rstrs, RU("sItemCode")), p.Items) << p.Typed;
  const TVelCallResult pen = Query(RU("商品选择"), {{RU("sBarCode"), RU("SP0005")}});
  EXPECT_EQ(AnswerColumn(pen.rstrs, RU("nRetailPrice")), QStringList{RU("2")});
  EXPECT_EQ(AnswerColumn(pen.rstrs, RU("nVipPrice")), QStringList{RU("1.8")});
  EXPECT_EQ(AnswerColumn(pen.rstrs, RU("sWeighed")), QStringList{RU("否")});
  // Sold by weight: a unit listed in 零售管理.称重单位.
  Conn().Execute(RU("UPDATE sys_param SET sValue = ? WHERE sSystem = ? AND sName = ?"), {RU("卷，支"), RU("零售管理"), RU("称重单位")});
  // The parameter lists two units parted by a full-width comma, so the product's unit has to be
  // found inside the list, not compared with the whole value. The same product answered 否 before
  // the update.
  EXPECT_EQ(AnswerColumn(Query(RU("商品选择"), {{RU("sBarCode"), RU("SP0005")}}).rstrs, RU("sWeighed")), QStringList{RU("是")});
  // The empty detail query gives the lines' fields alone.
  const TVelCallResult empty = Query(RU("明细查询"), {{RU("wherestr"), RU("WHERE 1 = 0")}});
  ASSERT_EQ(empty.result, 1) << empty.rststr.toStdString();
  TVelRecordsetPtr rs = VarToRecordset(empty.rstrs);
  // An answer without rows must still be a recordset that carries its fields, so it is checked for
  // being there before its count is read.
  ASSERT_TRUE(rs);
  EXPECT_EQ(rs->RecordCount(), 0);
  EXPECT_TRUE(rs->HasField(RU("csm_sale_nQty")));
}

TEST_P(RetailSaleTest, OneCheckoutThroughTheRelay) {
  // Both transports: the in-process call and velmor-server on 127.0.0.1.
  const TVelCallResult r = Pay({{"SP0005", 2, 1.8}}, {4, 0, 0, 0, 0.4}, RU("VIP0002"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Credits follow the cash kept, not the cash handed over: 2 × 1.80 = 3.60 after 0.40 change
  // gives 3, where the full 4.00 would have given 4.
  EXPECT_EQ(r.rstno, 3);
  EXPECT_EQ(AnswerColumn(r.rstrs, RU("csm_sale_sCardNo")), QStringList{RU("VIP0002")});
  EXPECT_EQ(Stock("SP0005", "L2401"), 298);
}

TEST_P(RetailSaleTest, SalesAtOnceTakeStockAndCardMoneyOnce) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // Global, lines and session are built once on the test's own thread. The parallel calls only
  // read them through the reference capture, so they must stay alive and unchanged until
  // VelParallelCalls returns.
  const QVariant global = SaleGlobal();
  // Two sales of the last 3 手动装订机.
  const QVector<TSaleLine> last{{"SP0019", 3, 158}};
  const QVariant lastLines = Lines(last);
  const QVariant lastSession = Params(Session(Due(last), {474, 0, 0, 0, 0}));
  QStringList errors;
  VelParallelCalls(
      2, 1, [&](int, int) { return Server().Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Pay"), global, lastLines, lastSession); },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  // Either call may win, so the test only asks that exactly one fails. Two successes would have
  // sold 6 units out of 3.
  EXPECT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Stock("SP0019"), 0);
  EXPECT_EQ(Count(RU("SELECT COUNT(DISTINCT vid) FROM csm_sale")), 1);

  // Two sales of 80 by card on a card holding 100.
  Conn().Execute(RU("UPDATE vip_card SET mCardRemain = 100 WHERE sCardNo = 'VIP0001'"));
  const QVector<TSaleLine> paper{{"SP0001", 4, 23.5}};  // 94.00
  const QVariant paperLines = Lines(paper);
  const QVariant paperSession = Params(Session(Due(paper), {14, 80, 0, 0, 0}, RU("VIP0001")));
  errors.clear();
  VelParallelCalls(
      2, 1, [&](int, int) { return Server().Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Pay"), global, paperLines, paperSession); },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  // Fatal, unlike the count after the first pair, because the next line reads errors.front(),
  // which is not allowed on an empty list.
  ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(errors.front().contains(RU("会员卡余额不足。"))) << errors.front().toStdString();
  // One debit only, 100 − 80 = 20. The refused sale must not take its paper either, so the stock
  // goes from 60 to 56 and not to 52.
  EXPECT_EQ(Card("mCardRemain", "VIP0001"), 20);
  EXPECT_EQ(Stock("SP0001"), 56);

  // Eight tills pay one suspended sale.
  ASSERT_EQ(Suspend({{"SP0005", 1, 2.0}}).result, 1);
  // Paid sales are in the table by now, so the status filter is needed to pick out the suspended
  // one.
  const qint64 vid = Conn().QueryValue(RU("SELECT MAX(vid) FROM csm_sale WHERE sStatus = ?"), {RU("挂单")}).toLongLong();
  const QVector<TSaleLine> one{{"SP0005", 1, 2.0}};
  const QVariant oneLines = Lines(one);
  const QVariant oneSession = Params(Session(Due(one), {2, 0, 0, 0, 0}, {}, vid));
  errors.clear();
  VelParallelCalls(
      8, 1, [&](int, int) { return Server().Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Pay"), global, oneLines, oneSession); },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  // One of the eight finds the sale still suspended and the other seven are refused. The single
  // pen leaves L2401 once, 300 to 299.
  EXPECT_EQ(errors.size(), 7) << errors.join(QLatin1Char('\n')).toStdString();
  EXPECT_EQ(Stock("SP0005", "L2401"), 299);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM csm_sale WHERE vid = ? AND sStatus = ?"), {vid, RU("完成")}), 1);
}

// The cashier's rights are read on every call: another administrator's
// change of the till's deploy entry or of the cashier's grant holds from
// the very next checkout, given or taken away.
TEST_P(RetailSaleTest, AChangedRightHoldsAtTheNextCheckout) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the rights";
  const QString function = RU("零售管理-前台收银");
  const QString user = RU("演示用户");
  // The same function is spelled two ways: sys_deploy.sFunction holds the form with a hyphen,
  // while its sName and sys_grant.sFunction hold this path with one backslash. Mixing them up
  // makes a statement match no row, and the step would then change nothing.
  const QString entry = RU("零售管理\\前台收银");
  const QString noFunction = RU("您没有该功能的使用权限，请与管理员联系授权。");
  const QString noAdd = RU("您没有“零售管理-前台收银”的“增加”权限，请与管理员联系授权。");
  // Clears whatever the demo company has for this function, so the first checkout shows the
  // starting rule: with no deploy entry, no grant is needed.
  Conn().Execute(RU("DELETE FROM sys_deploy WHERE sFunction = ?"), {function});
  Conn().Execute(RU("DELETE FROM sys_grant WHERE sUserName = ? AND sFunction = ?"), {user, entry});
  ASSERT_EQ(Pay({{"SP0005", 1, 2.0}}, {2, 0, 0, 0, 0}).result, 1) << "not grant-controlled";
  const char* const kGrant = "UPDATE sys_grant SET sGrant = ? WHERE sUserName = ? AND sFunction = ?";
  // Each step builds on the rows left by the one before, so their order matters. A missing grant
  // row refuses the function as a whole, while a row without 增加 refuses that action by name.
  // Rights within sGrant are separated by line breaks, and 新增 is accepted as 增加.
  const struct {
    const char* Name;
    const char* Sql;
    QVariantList Params;
    QString Refusal;  // empty: booked
  } steps[] = {
      {"the entry becomes grant-controlled", "INSERT INTO sys_deploy (sSystem, sName, sFunction, iLevel, orderno) VALUES (?, ?, ?, 1, 1)",
       {RU("零售管理"), entry, function}, noFunction},
      {"a grant row without 增加", "INSERT INTO sys_grant (sUserName, sFunction, sGrant, iLevel, sHasGrant) VALUES (?, ?, ?, 1, ?)",
       {user, entry, RU("修改\r\n删除"), RU("是")}, noAdd},
      {"增加 granted", kGrant, {RU("修改\r\n增加"), user, entry}, {}},
      {"增加 taken away", kGrant, {RU("修改"), user, entry}, noAdd},
      {"an older suite's 新增", kGrant, {RU("新增"), user, entry}, {}},
      {"the grant row removed", "DELETE FROM sys_grant WHERE sUserName = ? AND sFunction = ?", {user, entry}, noFunction},
      {"the entry no longer grant-controlled", "UPDATE sys_deploy SET iLevel = 0 WHERE sFunction = ?", {function}, {}},
  };
  // Starts at 1 for the checkout made before the steps. Three steps succeed, so 4 sales are
  // expected at the end.
  int booked = 1;
  for (const auto& step : steps) {
    // Written straight to the database while the session token stays the same, so a right
    // remembered from the log-on or from an earlier call would show up as a wrong answer here.
    Conn().Execute(RU(step.Sql), step.Params);
    const TVelCallResult r = Pay({{"SP0005", 1, 2.0}}, {2, 0, 0, 0, 0});
    if (step.Refusal.isEmpty()) {
      EXPECT_EQ(r.result, 1) << step.Name << ": " << r.rststr.toStdString();
      ++booked;
    } else {
      EXPECT_EQ(r.result, 0) << step.Name;
      EXPECT_EQ(r.rststr, step.Refusal) << step.Name;
    }
  }
  EXPECT_EQ(Count(RU("SELECT COUNT(DISTINCT vid) FROM csm_sale")), booked);
}

VEL_INSTANTIATE_DORVANE_TEST(RetailSaleTest);

// ---- returns ---------------------------------------------------------------------

class RetailReturnTest : public RetailSaleTest {
protected:
  // VIP0001 buys 10 中性笔 at 2.00 (from L2401) and 2 复印纸 at 23.50 in
  // cash: 67.00, 67 credits.
  void SetUp() override {
    RetailSaleTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const TVelCallResult r = Pay({{"SP0005", 10, 2.0}, {"SP0001", 2, 23.5}}, {67, 0, 0, 0, 0}, RU("VIP0001"));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    ASSERT_EQ(r.rstno, 67);
    // Return refers to this number unless it is given another. After this sale L2401 holds 290
    // pens and VIP0001 has 67 credits, the figures the tests below start from.
    FSale = AnswerColumn(r.rstrs, RU("csm_sale_sVocno")).value(0);
  }
  // Cash and card are the amounts paid back, given as positive numbers, just as the returned
  // quantities are. The sale being returned travels in sRefno, and the member is always VIP0001,
  // the one who bought.
  TVelCallResult Return(const QVector<TSaleLine>& lines, double cash, double card = 0, const QString& sale = {}) {
    std::map<QString, QVariant> s = Session(Due(lines), {cash, card, 0, 0, 0}, RU("VIP0001"));
    s[RU("sRefno")] = sale.isEmpty() ? FSale : sale;
    return Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Return"), SaleGlobal(), Lines(lines), Params(s));
  }
  QString FSale;
};

TEST_P(RetailReturnTest, GoodsComeBackOnceIntoTheirLotAndTheCreditsGoWithThem) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database; one return goes through TCP below";
  // The sale as the return window loads it.
  const TVelCallResult sold = Query(RU("销售单选择"), {{RU("sVocno"), FSale}});
  ASSERT_EQ(sold.result, 1) << sold.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(sold.rstrs, RU("csm_sale_nRemainQty")), (QStringList{RU("10"), RU("2")}));
  EXPECT_EQ(AnswerColumn(sold.rstrs, RU("csm_sale_sAllowBack")), (QStringList{RU("是"), RU("是")}));
  EXPECT_EQ(AnswerColumn(sold.rstrs, RU("csm_sale_sCardNo")), (QStringList{RU("VIP0001"), RU("VIP0001")}));

  // Part of a line: 4 back into L2401 at its cost, 8 credits off.
  const TVelCallResult part = Return({{"SP0005", 4, 2.0}}, 8);
  ASSERT_EQ(part.result, 1) << part.rststr.toStdString();
  EXPECT_EQ(part.rstno, -8);
  // 300 − 10 sold + 4 returned = 294. The line sent names no lot, so the server has to find L2401
  // from the original sale.
  EXPECT_EQ(Stock("SP0005", "L2401"), 294);
  EXPECT_EQ(Card("nCredits", "VIP0001"), 59);
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM csm_sale WHERE hSheet = ? AND sRefno = ? AND sCardNo = 'VIP0001' AND sStatus = ?"),
                  {RU("销售退货"), FSale, RU("完成")}),
            1);
  // The ledger row of a return is filed under the number of the original sale, which links the
  // receipt to the issue it reverses.
  EXPECT_EQ(Count(RU("SELECT COUNT(*) FROM stk_trx_detail WHERE sTrxMode = ? AND sRefno = ? AND sRotno = 'L2401' AND nRecQty = 4"),
                  {RU("零售退货"), FSale}),
            1);
  EXPECT_EQ(AnswerColumn(Query(RU("销售单选择"), {{RU("sVocno"), FSale}}).rstrs, RU("csm_sale_nRemainQty")), (QStringList{RU("6"), RU("2")}));

  const struct {
    const char* Name;
    QVector<TSaleLine> Lines;
    double Cash;
    // An empty text means that only the refusal is checked and not its wording. It does not mean
    // success, as it does in the checkout's table.
    const char* Refusal;
  } refused[] = {
      {"more than what remains", {{"SP0005", 7, 2.0}}, 14, "退货数量不能大于销售数量（6）"},
      {"an amount above the sale's", {{"SP0005", 1, 30.0}}, 30, "退货金额不能大于销售金额（12.00）"},
      {"a refund that does not match", {{"SP0005", 1, 2.0}}, 3, "退款金额与退货金额不符（应退 2.00）。"},
      {"a product the sale did not have", {{"SP0009", 1, 1.5}}, 1.5, ""},
  };
  for (const auto& c : refused) {
    const TVelCallResult r = Return(c.Lines, c.Cash);
    EXPECT_EQ(r.result, 0) << c.Name;
    if (*c.Refusal) { EXPECT_EQ(r.rststr, RU(c.Refusal)) << c.Name; }
  }
  // The rest, then nothing more.
  ASSERT_EQ(Return({{"SP0005", 6, 2.0}}, 12).result, 1);
  EXPECT_EQ(Stock("SP0005", "L2401"), 300);
  EXPECT_EQ(Return({{"SP0005", 1, 2.0}}, 2).rststr, RU("退货数量不能大于销售数量（0）"));
  // A product that may not come back; a sale that is not booked.
  Conn().Execute(RU("UPDATE bas_product SET sAllowBack = ? WHERE sCode = 'SP0001'"), {RU("否")});
  EXPECT_EQ(Return({{"SP0001", 1, 23.5}}, 23.5).rststr, RU("商品“SP0001”不允许退货。"));
  EXPECT_EQ(Return({{"SP0005", 1, 2.0}}, 2, 0, RU("LS-NONE")).rststr, RU("销售单“LS-NONE”不存在或没有结账。"));
  // Two returns were booked, the 4 pens and then the other 6. The refused attempts must not have
  // left a voucher behind.
  EXPECT_EQ(Count(RU("SELECT COUNT(DISTINCT vid) FROM csm_sale WHERE hSheet = ?"), {RU("销售退货")}), 2);
}

TEST_P(RetailReturnTest, CreditsNeverGoBelowZeroNorBeyondWhatTheSaleEarned) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // The member spent most credits since: 47.00 back takes only the 5 left.
  Conn().Execute(RU("UPDATE vip_card SET nCredits = 5 WHERE sCardNo = 'VIP0001'"));
  const TVelCallResult r = Return({{"SP0001", 2, 23.5}}, 47);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // 47.00 in cash would take back 47 credits, but the account holds only 5, so 5 are taken and the
  // balance stops at 0. The sale then still counts 67 − 5 = 62 credits that a later return may
  // claim.
  EXPECT_EQ(r.rstno, -5);
  EXPECT_EQ(Card("nCredits", "VIP0001"), 0);
  // A refund to the card goes onto the account; the credits it carries
  // are not taken back (none are left here anyway).
  Conn().Execute(RU("UPDATE vip_card SET nCredits = 100 WHERE sCardNo = 'VIP0001'"));
  const TVelCallResult card = Return({{"SP0005", 10, 2.0}}, 5, 15);
  ASSERT_EQ(card.result, 1) << card.rststr.toStdString();
  EXPECT_EQ(card.rstno, -5);  // floor(20 − 15) = 5 of the 62 the sale still holds
  // The purchase was paid in cash, so the balance was still 500 before the 15 were added.
  EXPECT_EQ(Card("mCardRemain", "VIP0001"), 515);
  EXPECT_EQ(Card("nCredits", "VIP0001"), 95);
}

TEST_P(RetailReturnTest, OneReturnThroughTheRelayAndTwoAtOnce) {
  // Returns 9 of the 10 pens, which leaves exactly one for the two tills to compete for.
  const TVelCallResult r = Return({{"SP0005", 9, 2.0}}, 18);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  if (IsTcp()) return;
  // The last returnable unit, by two tills at once.
  const QVector<TSaleLine> last{{"SP0005", 1, 2.0}};
  std::map<QString, QVariant> s = Session(Due(last), {2, 0, 0, 0, 0}, RU("VIP0001"));
  s[RU("sRefno")] = FSale;
  const QVariant global = SaleGlobal(), lines = Lines(last), session = Params(s);
  QStringList errors;
  VelParallelCalls(
      2, 1, [&](int, int) { return Server().Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Return"), global, lines, session); },
      [](const TVelCallResult& x) { return QString::number(x.result); }, errors);
  ASSERT_EQ(errors.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
  // The later return has to see the earlier one's quantity already counted, so it is told that 0
  // remain and not 1.
  EXPECT_TRUE(errors.front().contains(RU("退货数量不能大于销售数量（0）"))) << errors.front().toStdString();
  EXPECT_EQ(Stock("SP0005", "L2401"), 300);
}

// GoogleTest binds a TEST_P to the fixture it names. Deriving from RetailSaleTest therefore does
// not run the checkout tests again, and this fixture needs an instantiation of its own.
VEL_INSTANTIATE_DORVANE_TEST(RetailReturnTest);


// Does the same conversion as RU, for the payment tests from here on.
QString PU(const char* utf8) { return QString::fromUtf8(utf8); }

// 批发销售 of the demo company: PF-0001 owes 150.00 (100 + 50), PF-0002
// 88.50, PF-0003 320.00.
class SalePaymentTest : public DemoTradeTest {
protected:
  QVariant PayGlobal() const { return FunctionGlobal(PU("零售管理-批发销售"), PU("cat_sale")); }
  // Sends mAmt as 1 whatever the voucher owes, so a server that believed the till would store a
  // figure that the test recognises as wrong.
  QVariant PaySession(const char* vocno, double cash, double bank = 0, double trunc = 0, double change = 0) const {
    return Params({{PU("sVocno"), PU(vocno)}, {PU("sRefno"), PU(vocno)},   {PU("mPayByCash"), cash},   {PU("mPayByBank"), bank},
                   {PU("mPayByCard"), 0},     {PU("mPayByCheque"), 0},       {PU("mPayByCoupon"), 0},    {PU("mPayByCredit"), 0},
                   {PU("mTrunc"), trunc},     {PU("mChange"), change},       {PU("mAmt"), 1}});
  }
  // No lines go with the call, so the server can only take the debt from the voucher's stored
  // lines.
  TVelCallResult Pay(const char* vocno, double cash, double bank = 0, double trunc = 0, double change = 0) {
    return Invoke(QStringLiteral("Tcio_cat_special"), QStringLiteral("Pay"), PayGlobal(), {}, PaySession(vocno, cash, bank, trunc, change));
  }
  TVelCallResult Ask(const char* query, const char* vocno) {
    return Invoke(QStringLiteral("Tcio_sys_data"), QStringLiteral("query"), PayGlobal(), {},
                  Params({{PU("会话信息.操作名称"), PU(query)}, {PU("sVocno"), PU(vocno)}, {PU("cat_sale_sVocno"), PU(vocno)}}));
  }
};

TEST_P(SalePaymentTest, AVoucherIsPaidOnceForWhatItsLinesOwe) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database; one payment goes through TCP below";
  EXPECT_EQ(AnswerColumn(Ask("应收金额查询", "PF-0001").rstrs, PU("mAmt")), QStringList{PU("150")});
  EXPECT_EQ(AnswerColumn(Ask("应收金额查询", "PF-9999").rstrs, PU("mAmt")), QStringList{});
  EXPECT_EQ(AnswerColumn(Ask("收款信息查询", "PF-0001").rstrs, PU("sVocno")), QStringList{});
  // The negative case adds up, 200 − 50 = 150, so only a check on the sign of each amount can
  // refuse it.
  const struct {
    const char* Name;
    const char* Vocno;
    double Cash, Bank, Trunc;
    const char* Refusal;
  } refused[] = {
      {"short by a cent", "PF-0001", 100, 49.99, 0, "收款金额不足（应收 150.00）。"},
      {"a voucher that is gone", "PF-9999", 150, 0, 0, "没有发现当前单据的信息，该单据可能已经被删除。"},
      {"a negative amount", "PF-0001", 200, -50, 0, "收款金额不能为负数。"},
  };
  for (const auto& c : refused) {
    const TVelCallResult r = Pay(c.Vocno, c.Cash, c.Bank, c.Trunc);
    EXPECT_EQ(r.result, 0) << c.Name;
    EXPECT_EQ(r.rststr, PU(c.Refusal)) << c.Name;
  }
  // Bank 30, cash 100 and 20 written off cover 150 with 0 change; the due
  // stored is the lines', not the 1 sent.
  const TVelCallResult paid = Pay("PF-0001", 100, 30, 20);
  ASSERT_EQ(paid.result, 1) << paid.rststr.toStdString();
  EXPECT_EQ(Conn().QueryValue(PU("SELECT mAmt FROM cat_payment WHERE sVocno = 'PF-0001'")).toDouble(), 150);
  EXPECT_EQ(Conn().QueryValue(PU("SELECT sPerson FROM cat_payment WHERE sVocno = 'PF-0001'")).toString(), PU("演示用户"));
  // The same query gave no row before the payment and gives one now, which is how a caller can
  // tell whether a voucher is paid.
  EXPECT_EQ(AnswerColumn(Ask("收款信息查询", "PF-0001").rstrs, PU("sVocno")), QStringList{PU("PF-0001")});
  EXPECT_EQ(Pay("PF-0001", 150).rststr, PU("当前单据已经完成收款。"));
  // Cash 100 for 88.50: 11.50 change, worked out by the server.
  ASSERT_EQ(Pay("PF-0002", 100, 0, 0, 99).result, 1);
  // The 99 sent as change is replaced by 100 − 88.50 = 11.50. The till's checkout behaves
  // differently and refuses a sale whose change is wrong.
  EXPECT_EQ(Conn().QueryValue(PU("SELECT mChange FROM cat_payment WHERE sVocno = 'PF-0002'")).toDouble(), 11.5);
}

TEST_P(SalePaymentTest, OnePaymentThroughTheRelayAndTwoAtOnce) {
  ASSERT_EQ(Pay("PF-0002", 88.5).result, 1);
  if (IsTcp()) return;
  const QVariant global = PayGlobal(), session = PaySession("PF-0003", 320);
  QStringList errors;
  VelParallelCalls(
      4, 1, [&](int, int) { return Server().Invoke(QStringLiteral("Tcio_cat_special"), QStringLiteral("Pay"), global, {}, session); },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  // Four identical payments run at once and one may succeed. The losers must get the ordinary
  // already-paid message rather than a raw database error, and a single row remains.
  EXPECT_EQ(errors.size(), 3) << errors.join(QLatin1Char('\n')).toStdString();
  for (const QString& e : errors) EXPECT_TRUE(e.contains(PU("当前单据已经完成收款。"))) << e.toStdString();
  EXPECT_EQ(Count(PU("SELECT COUNT(*) FROM cat_payment WHERE sVocno = 'PF-0003'")), 1);
}

VEL_INSTANTIATE_DORVANE_TEST(SalePaymentTest);

}  // namespace RetailSales
