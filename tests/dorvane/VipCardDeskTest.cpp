// The membership-card desk on the business server, both engines, on the
// demo company (VIP0001 储值卡 500 on chip 10001, VIP0002 积分卡 with 120
// credits, VIP0003 on the blacklisted chip 10003): issue, top-up and
// cancellation records booked into the card account by the log's writer,
// the replacement ExchangeVipCard, the balance query, and a top-up racing
// a checkout by card. One replacement goes through velmor-server over TCP.
#include "DataFixture.h"
#include "DorvaneFixture.h"

#include "platform/ado/VelRecordset.h"

namespace VipCardDesk {

QString VU(const char* utf8) { return QString::fromUtf8(utf8); }

// Tests run against the demo suite built in CreateDemoSuite and send their calls through Record
// (issue, top-up, cancellation) or Exchange (replacement). The outcome is then read straight from
// the tables through Conn(), not from the server's answer alone. FToken is read whenever GlobalOf
// builds a parameter set, so a test that logs on again changes the session of the calls it builds
// afterwards, not of sets already built.
class VipCardDeskTest : public DorvaneTest {
protected:
  // The balances and chips the tests count on come from these rows; changing the demo company
  // changes the expected figures here.
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip or fatal failure in the base SetUp returns only from that function, so it has to be
    // asked for here before the server is used for the logon.
    if (IsSkipped() || HasFatalFailure()) return;
    FToken = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
  // Extra entries are laid over the five standard ones, so an extra with the same key replaces the
  // standard value instead of being added beside it.
  QVariant GlobalOf(const char* function, const char* data, const char* table,
                    const std::map<QString, QVariant>& extra = {}) const {
    std::map<QString, QVariant> g{{VU("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {VU("用户信息.会话令牌"), FToken},
                                  {VU("功能信息.功能名称"), VU(function)},
                                  {VU("数据信息.数据名称"), VU(data)},
                                  {VU("数据信息.表名"), VU(table)}};
    for (const auto& [k, v] : extra) g[k] = v;
    return Params(g);
  }
  // One record of the desk through the data object's insert, as the card
  // windows write it.
  TVelCallResult Record(const char* function, const char* data, std::map<QString, QVariant> values) {
    // The map is taken by value, so the operation, the table and the fixed date can be set here
    // without touching the caller's copy; they overwrite such entries if a caller passed them.
    values[VU("会话信息.操作名称")] = VU("增加");
    values[VU("会话信息.操作表名")] = VU("vip_card_log");
    values[VU("dTrxDate")] = QStringLiteral("2026-12-15");
    // All three record kinds go to vip_card_log as the same 增加. Charge and Cancel even send the
    // same fields, so the function and data name in the global part are what tell a top-up from a
    // cancellation.
    return Invoke(QStringLiteral("Tcio_sys_data"), QStringLiteral("insert"), GlobalOf(function, data, "vip_card_log"), {}, Params(values));
  }
  // The member is the same for each issue; number, chip, amount and type are what the cases vary.
  TVelCallResult Issue(const char* card, const char* chip, double amt, const char* type = "储值卡") {
    return Record("会员管理-开卡记录", "vip_card_issue",
                  {{VU("sCardNo"), VU(card)}, {VU("sVipCardNo"), VU(chip)}, {VU("sVipCode"), VU("HY0004")},
                   {VU("sVipName"), VU("孙悦")}, {VU("sType"), VU(type)}, {VU("mAmt"), amt}});
  }
  TVelCallResult Charge(const char* card, double amt) {
    return Record("会员管理-充值记录", "vip_card_charge", {{VU("sCardNo"), VU(card)}, {VU("mAmt"), amt}});
  }
  // The amount is only what the client claims: the first test sends 1 for a card holding 250 and
  // expects 250 in the log.
  TVelCallResult Cancel(const char* card, double amt) {
    return Record("会员管理-会员销卡", "vip_card_cancel", {{VU("sCardNo"), VU(card)}, {VU("mAmt"), amt}});
  }
  // One replacement touches four functions, each named under its own suffix: Issue, Blacklist,
  // Cancel and Credits. The rights test relies on the Blacklist name being the one whose right it
  // takes away.
  QVariant ExchangeGlobal() const {
    return GlobalOf("会员管理-开卡记录", "vip_card_issue", "vip_card_log",
                    {{VU("功能信息.功能名称_Issue"), VU("会员管理-开卡记录")},
                     {VU("功能信息.功能名称_Blacklist"), VU("会员管理-会员卡黑名单")},
                     {VU("功能信息.功能名称_Cancel"), VU("会员管理-会员销卡")},
                     {VU("功能信息.功能名称_Credits"), VU("会员管理-会员积分")},
                     // What a client might send besides: never read.
                     {VU("数据信息.Sql字符串_Issue"), VU("DELETE FROM vip_card")},
                     {VU("会话信息.操作表名_Blacklist"), VU("vip_card")}});
  }
  // The session contradicts the account on purpose: old chip 99999, member HY9999, amount and
  // credits 99999. If the server took one of these over, the replacement test would find it in the
  // new card or on the blacklist instead of the stored value.
  TVelCallResult Exchange(const char* oldCard, const char* card, const char* chip, const QVariant& global = {}) {
    const std::map<QString, QVariant> s{{VU("会话信息.操作名称"), VU("增加")}, {VU("会话信息.操作表名"), VU("vip_card_log")},
                                        {VU("dTrxDate"), QStringLiteral("2026-12-15")}, {VU("sOldCardNo"), VU(oldCard)},
                                        {VU("sOldVipCardNo"), VU("99999")}, {VU("sCardNo"), VU(card)},
                                        {VU("sVipCode"), VU("HY9999")}, {VU("sVipName"), VU("冒名")},
                                        {VU("sType"), VU("储值卡")}, {VU("sReason"), VU("损坏")},
                                        // The client's figures: the account's are taken.
                                        {VU("mAmt"), 99999},           {VU("nCredits"), 99999},
                                        {VU("sVipCardNo"), VU(chip)}};
    // A default QVariant is invalid, which stands for the complete set of function names; a test
    // passes its own set to leave some out.
    return Invoke(QStringLiteral("Tcio_vip_special"), QStringLiteral("ExchangeVipCard"), global.isValid() ? global : ExchangeGlobal(), {},
                  Params(s));
  }
  // A column name cannot be bound as a parameter, so it is put into the SQL text, while the card
  // number is bound. Pass only literal column names.
  double Account(const char* column, const char* card) {
    return Conn().QueryValue(VU("SELECT %1 FROM vip_card WHERE sCardNo = ?").arg(QString::fromLatin1(column)), {VU(card)}).toDouble();
  }
  QString Valid(const char* card) { return Conn().QueryValue(VU("SELECT sValidFlag FROM vip_card WHERE sCardNo = ?"), {VU(card)}).toString(); }
  int LogRows(const char* card, const char* kind) {
    return Count(VU("SELECT COUNT(*) FROM vip_card_log WHERE sCardNo = ? AND sKind = ?"), {VU(card), VU(kind)});
  }
};

// One card goes through its whole life, each step building on the last: opened with 200, topped up
// by 50 to 250, then cancelled to 0 with 250 and 7 credits in the log. The steps cannot be
// reordered without new figures.
TEST_P(VipCardDeskTest, RecordsAreBookedIntoTheCardAccount) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database; one replacement goes through TCP below";
  // 发卡: the account opens with the amount on the card.
  TVelCallResult r = Issue("VIP0004", "10004", 200);
  // Asserted, not expected, since the figures that follow mean nothing without the card.
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Account("mCardRemain", "VIP0004"), 200);
  EXPECT_EQ(Valid("VIP0004"), VU("是"));
  EXPECT_EQ(Conn().QueryValue(VU("SELECT sType FROM vip_card WHERE sCardNo = 'VIP0004'")).toString(), VU("储值卡"));
  EXPECT_EQ(Conn().QueryValue(VU("SELECT hSheet FROM vip_card_log WHERE sCardNo = 'VIP0004'")).toString(), VU("发卡"));
  // 充值 adds the amount; the log row carries the account after it.
  r = Charge("VIP0004", 50);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Account("mCardRemain", "VIP0004"), 250);
  EXPECT_EQ(Conn().QueryValue(VU("SELECT mCardRemain FROM vip_card_log WHERE sCardNo = 'VIP0004' AND sKind = ?"), {VU("充值")}).toDouble(), 250);
  // "会员卡余额信息" answers the account.
  r = Invoke(QStringLiteral("Tcio_sys_data"), QStringLiteral("query"), GlobalOf("会员管理-充值记录", "vip_card_charge", "vip_card_log"), {},
             Params({{VU("会话信息.操作名称"), VU("会员卡余额信息")}, {VU("sCardNo"), VU("vip0004")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The question was asked for vip0004 in small letters and still finds VIP0004. The list holds
  // exactly one entry, so a second row in the answer would fail here too.
  EXPECT_EQ(AnswerColumn(r.rstrs, VU("mCardRemain")), QStringList{QStringLiteral("250")});
  // 销卡 records the stored balance and credits, whatever was sent.
  Conn().Execute(VU("UPDATE vip_card SET nCredits = 7 WHERE sCardNo = 'VIP0004'"));
  r = Cancel("VIP0004", 1);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Valid("VIP0004"), VU("否"));
  EXPECT_EQ(Account("mCardRemain", "VIP0004"), 0);
  EXPECT_EQ(Account("nCredits", "VIP0004"), 0);
  // The log keeps what the account held before it was emptied: 250 and not the 1 that was sent,
  // and below it the 7 credits set by the UPDATE, which the call did not mention.
  EXPECT_EQ(Conn().QueryValue(VU("SELECT mAmt FROM vip_card_log WHERE sCardNo = 'VIP0004' AND sKind = ?"), {VU("销卡")}).toDouble(), 250);
  EXPECT_EQ(Conn().QueryValue(VU("SELECT nCredits FROM vip_card_log WHERE sCardNo = 'VIP0004' AND sKind = ?"), {VU("销卡")}).toDouble(), 7);
}

TEST_P(VipCardDeskTest, RecordsTheAccountCannotTakeAreRefusedWithNothingStored) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // Both tables are counted first, so that a refusal which still leaves a row behind shows up
  // after the loop.
  const int logBefore = Count(VU("SELECT COUNT(*) FROM vip_card_log"));
  const int cardsBefore = Count(VU("SELECT COUNT(*) FROM vip_card"));
  // Each call is wrapped in a lambda, so it runs in the loop and not while the table is built. The
  // edge cases are a number that differs only in capitals, refused as in use with the number
  // quoted as sent, and 0.004, which is above zero yet gets the same refusal as 0.
  const struct {
    const char* Name;
    std::function<TVelCallResult()> Call;
    const char* Refusal;
  } cases[] = {
      {"issue with a number in use", [&] { return Issue("VIP0001", "20001", 10); }, "会员卡号“VIP0001”已经存在。"},
      {"issue with a number in other capitals", [&] { return Issue("vip0001", "20001", 10); }, "会员卡号“vip0001”已经存在。"},
      {"issue onto a chip of a valid card", [&] { return Issue("VIP0005", "10001", 10); }, "该会员卡（芯片号 10001）已经发给其他会员。"},
      {"issue onto a blacklisted chip", [&] { return Issue("VIP0005", "10003", 10); }, "该会员卡已被列入会员卡黑名单，无法使用。"},
      {"issue with a negative amount", [&] { return Issue("VIP0005", "20005", -1); }, "卡面金额不能为负数。"},
      {"top-up of 0", [&] { return Charge("VIP0001", 0); }, "充值金额必须为正数"},
      {"top-up of a negative amount", [&] { return Charge("VIP0001", -50); }, "充值金额必须为正数"},
      {"top-up of half a cent", [&] { return Charge("VIP0001", 0.004); }, "充值金额必须为正数"},
      {"top-up of a blacklisted card", [&] { return Charge("VIP0003", 50); }, "该会员卡已被列入会员卡黑名单，无法使用。"},
      {"top-up of an unknown card", [&] { return Charge("VIP9999", 50); }, "会员卡“VIP9999”不存在或已经注销。"},
      {"cancellation of an unknown card", [&] { return Cancel("VIP9999", 0); }, "会员卡“VIP9999”不存在或已经注销。"},
  };
  for (const auto& c : cases) {
    const TVelCallResult r = c.Call();
    EXPECT_EQ(r.result, 0) << c.Name;
    EXPECT_EQ(r.rststr, VU(c.Refusal)) << c.Name;
  }
  // Compared before the cancellation further down, which succeeds and adds a log row of its own.
  EXPECT_EQ(Count(VU("SELECT COUNT(*) FROM vip_card_log")), logBefore);
  EXPECT_EQ(Count(VU("SELECT COUNT(*) FROM vip_card")), cardsBefore);
  // Three refused top-ups named this card; the one of -50 would have left 450.
  EXPECT_EQ(Account("mCardRemain", "VIP0001"), 500);

  // A cancelled card takes no top-up and no second cancellation.
  ASSERT_EQ(Cancel("VIP0002", 0).result, 1);
  EXPECT_EQ(Charge("VIP0002", 10).rststr, VU("会员卡“VIP0002”不存在或已经注销。"));
  EXPECT_EQ(Cancel("VIP0002", 0).rststr, VU("会员卡“VIP0002”不存在或已经注销。"));
  // What the log holds stays: a record is neither changed nor removed.
  const qint64 rid = Conn().QueryValue(VU("SELECT MAX(rid) FROM vip_card_log")).toLongLong();
  const TVelCallResult r = Invoke(QStringLiteral("Tcio_sys_data"), QStringLiteral("delete"),
                                  GlobalOf("会员管理-会员销卡", "vip_card_cancel", "vip_card_log"), {},
                                  Params({{VU("会话信息.操作名称"), VU("删除")}, {VU("会话信息.操作表名"), VU("vip_card_log")}, {VU("rid"), rid}}));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(VU("SELECT COUNT(*) FROM vip_card_log WHERE rid = ?"), {rid}), 1);
}

// This test has no TCP skip, so the replacement also runs over the wire. The credits are set to 12
// first, a figure that can be mistaken neither for an empty account nor for the 99999 the client
// sends.
TEST_P(VipCardDeskTest, AReplacementCarriesTheStoredBalanceAndCredits) {
  Conn().Execute(VU("UPDATE vip_card SET nCredits = 12 WHERE sCardNo = 'VIP0001'"));
  TVelCallResult r = Exchange("VIP0001", "VIP0101", "20101");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The answer names its column by table and field, and gives the number of the new card, not of
  // the old one.
  EXPECT_EQ(AnswerColumn(r.rstrs, VU("vip_card_log_sCardNo")), QStringList{VU("VIP0101")});
  // The new card: the old card's account and member, not the client's.
  EXPECT_EQ(Account("mCardRemain", "VIP0101"), 500);
  // With the balance above, the account has moved as a whole: 500 and 12 credits.
  EXPECT_EQ(Account("nCredits", "VIP0101"), 12);
  EXPECT_EQ(Conn().QueryValue(VU("SELECT sVipCode FROM vip_card WHERE sCardNo = 'VIP0101'")).toString(), VU("HY0001"));
  // The chip does come from the client, since the account knows only the old one.
  EXPECT_EQ(Conn().QueryValue(VU("SELECT sVipCardNo FROM vip_card WHERE sCardNo = 'VIP0101'")).toString(), VU("20101"));
  // The old card: closed, its chip on the blacklist, its cancellation logged.
  EXPECT_EQ(Valid("VIP0001"), VU("否"));
  EXPECT_EQ(Account("mCardRemain", "VIP0001"), 0);
  // Chip 10001 is the one stored with the old card; the client had sent 99999 as the old chip.
  EXPECT_EQ(Count(VU("SELECT COUNT(*) FROM vip_blacklist WHERE sVipCardNo = '10001'")), 1);
  // Both rows must exist: the old card is closed, not deleted or renumbered, and the DELETE text
  // sent along in ExchangeGlobal has not emptied the table.
  EXPECT_EQ(Count(VU("SELECT COUNT(*) FROM vip_card WHERE sCardNo = 'VIP0001' OR sCardNo = 'VIP0101'")), 2);
  EXPECT_EQ(LogRows("VIP0001", "销卡"), 1);
  EXPECT_EQ(Conn().QueryValue(VU("SELECT mAmt FROM vip_card_log WHERE sCardNo = 'VIP0001' AND sKind = ?"), {VU("销卡")}).toDouble(), 500);
  EXPECT_EQ(LogRows("VIP0101", "发卡"), 1);
  // The new card gets two log rows, one for its issue and one for the credits carried over.
  EXPECT_EQ(LogRows("VIP0101", "积分"), 1);
  EXPECT_EQ(Conn().QueryValue(VU("SELECT hSheet FROM vip_card_log WHERE sCardNo = 'VIP0101' AND sKind = ?"), {VU("积分")}).toString(), VU("积分"));

  // The old card cannot be replaced again; the new number must be free.
  r = Exchange("VIP0001", "VIP0102", "20102");
  EXPECT_EQ(r.rststr, VU("会员卡“VIP0001”不存在或已经注销。"));
  r = Exchange("VIP0002", "VIP0101", "20102");
  EXPECT_EQ(r.rststr, VU("会员卡号“VIP0101”已经存在。"));
  // The taken number is refused without closing the old card, so the member is not left with no
  // valid card.
  EXPECT_EQ(Valid("VIP0002"), VU("是"));
}

TEST_P(VipCardDeskTest, AReplacementNeedsAddOnEachOfItsFunctions) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the rights";
  // 演示用户 keeps every right but 增加 on the blacklist.
  Conn().Execute(VU("UPDATE sys_grant SET sGrant = '' WHERE sUserName = ? AND sFunction = ?"),
                 {VU("演示用户"), VU("零售管理\\会员管理\\会员卡黑名单")});
  // Logged on again after the grant was changed; Exchange below picks up the new token through
  // ExchangeGlobal.
  FToken = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  const TVelCallResult r = Exchange("VIP0001", "VIP0101", "20101");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, VU("您没有“会员管理-会员卡黑名单”的“增加”权限，请与管理员联系授权。"));
  // One missing right out of four stops the whole replacement: the old card stays valid and no new
  // one appears.
  EXPECT_EQ(Valid("VIP0001"), VU("是"));
  EXPECT_EQ(Count(VU("SELECT COUNT(*) FROM vip_card WHERE sCardNo = 'VIP0101'")), 0);
  // A function name left out is refused before anything is read.
  std::map<QString, QVariant> g{{VU("帐套信息.帐套名称"), VelDemoSuiteName()},
                                {VU("用户信息.会话令牌"), FToken},
                                {VU("功能信息.功能名称"), VU("会员管理-开卡记录")},
                                {VU("数据信息.数据名称"), VU("vip_card_issue")},
                                {VU("功能信息.功能名称_Issue"), VU("会员管理-开卡记录")}};
  // Only Issue is named, so Blacklist is the first one missing. The user still lacks the right on
  // the blacklist here, yet the answer is about the missing name, which shows that the names are
  // checked before that right.
  EXPECT_EQ(Exchange("VIP0001", "VIP0101", "20101", Params(g)).rststr, VU("换卡缺少功能信息（Blacklist）。"));
}

TEST_P(VipCardDeskTest, ATopUpAndACheckoutByCardAtOnceBothApply) {
  if (IsTcp()) GTEST_SKIP() << "the in-process run covers the database";
  // Thread 0 tops VIP0001 up by 10, thread 1 pays 4.00 of 中性笔 by card,
  // five times each.
  const QVariant chargeGlobal = GlobalOf("会员管理-充值记录", "vip_card_charge", "vip_card_log");
  const QVariant chargeSession = Params({{VU("会话信息.操作名称"), VU("增加")}, {VU("会话信息.操作表名"), VU("vip_card_log")},
                                         {VU("sCardNo"), VU("VIP0001")}, {VU("mAmt"), 10}});
  const QVariant saleGlobal = GlobalOf("零售管理-前台收银", "csm_sale", "csm_sale");
  TVelRecordsetPtr lines = TVelRecordset::Create();
  for (const char* f : {"sItemCode", "sRotno"}) lines->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 60);
  for (const char* f : {"nPrice", "nQty", "nDiscount", "nActualPrice", "mDiscountAmt"}) lines->AddField(QString::fromLatin1(f), TVelFieldType::ftFloat);
  // Values follow the order in which the fields were added: price 2.0 and quantity 2.0 make 4,
  // which has to agree with mTotalDisAmt and mPayByCard in the session, the other ways of paying
  // being 0.
  lines->AppendRecord({QStringLiteral("SP0005"), QString(), 2.0, 2.0, 1, 2.0, 0});
  const QVariant saleLines = VarFromRecordset(lines);
  const QVariant saleSession = Params({{VU("会话信息.操作名称"), VU("增加")}, {VU("会话信息.操作表名"), VU("csm_sale")},
                                       {VU("vid"), -1}, {VU("sStore"), VU("门市部")}, {VU("sCardNo"), VU("VIP0001")},
                                       {VU("mTotalDisAmt"), 4}, {VU("mPayByCash"), 0}, {VU("mPayByBank"), 0}, {VU("mPayByCard"), 4},
                                       {VU("mPayByCheque"), 0}, {VU("mPayByCoupon"), 0}, {VU("mPayByCredit"), 0}, {VU("mTrunc"), 0},
                                       {VU("mChange"), 0}, {VU("sStatus"), VU("完成")}});
  QStringList errors;
  // Two threads make five calls each; the lambda's first argument is the thread and picks top-up
  // or checkout.
  VelParallelCalls(
      2, 5,
      [&](int t, int) {
        return t == 0 ? Server().Invoke(QStringLiteral("Tcio_sys_data"), QStringLiteral("insert"), chargeGlobal, {}, chargeSession)
                      : Server().Invoke(QStringLiteral("Tcio_csm_special"), QStringLiteral("Pay"), saleGlobal, saleLines, saleSession);
      },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
  // 500 + 50 - 20 = 530. If a top-up and a checkout both read 500 and each wrote back its own
  // result, 510 or 496, one of them would be lost and the sum would be off.
  EXPECT_EQ(Account("mCardRemain", "VIP0001"), 500 + 5 * 10 - 5 * 4);
  EXPECT_EQ(LogRows("VIP0001", "充值"), 5);
}

VEL_INSTANTIATE_DORVANE_TEST(VipCardDeskTest);

}  // namespace VipCardDesk
