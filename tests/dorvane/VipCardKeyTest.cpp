// The membership-card sector key on both engines: made once and answered
// the same to the cashier and card functions, refused to any other, never
// read by SQL and never written to the log.
#include "DataFixture.h"

#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"

#include <QRegularExpression>

namespace VipCardKeyTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// SetUp lays down just enough metadata for the key question: one data object and three functions
// that share it and differ in the classes they hold. AskKey then asks the same question under one
// of these functions, and Key takes the answer apart.
class VipCardKeyTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    // The base SetUp's skip does not end this one, and the rows below need an open database.
    if (IsSkipped()) return;
    auto row = [&](const char* table, const QVariantMap& values) {
      VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values);
    };
    // The three functions below point to this data object by their sDataName.
    row("sys_data", {{"sDataName", QStringLiteral("vip_card")}, {"sKind", U("实体")}, {"sCaption", U("会员卡")},
                     {"sTableName", QStringLiteral("vip_card")}});
    row("sys_element", {{"sDataName", QStringLiteral("vip_card")}, {"sTableName", QStringLiteral("vip_card")},
                        {"sFieldName", QStringLiteral("sCardNo")}, {"sFullName", QStringLiteral("vip_card_sCardNo")},
                        {"sCaption", U("卡号")}, {"sDataType", U("字符串")}, {"orderno", 1}});
    // The till by its class, the card function by a button's class, and a
    // list of cards that holds neither.
    row("sys_function", {{"sSystem", U("零售管理")}, {"sFunction", U("前台收银测试")}, {"sCaption", U("前台收银测试")},
                         {"sDataName", QStringLiteral("vip_card")}, {"sEnabled", U("是")}, {"iLevel", 1},
                         {"sClassName", QStringLiteral("TfrmCsmFrontCashier")}});
    // This function has no class itself; the button row below is tied to it by the same sFunction
    // and brings the class TVipCardIssue.
    row("sys_function", {{"sSystem", U("会员管理")}, {"sFunction", U("发卡测试")}, {"sCaption", U("发卡测试")},
                         {"sDataName", QStringLiteral("vip_card")}, {"sEnabled", U("是")}, {"iLevel", 1}});
    row("sys_data_interfere", {{"sFunction", U("发卡测试")}, {"sKind", U("按钮")}, {"sCaption", U("发卡")},
                               {"sClassName", QStringLiteral("TVipCardIssue")}, {"sEnabled", U("是")}, {"orderno", 1}});
    row("sys_function", {{"sSystem", U("会员管理")}, {"sFunction", U("会员卡列表")}, {"sCaption", U("会员卡列表")},
                         {"sDataName", QStringLiteral("vip_card")}, {"sEnabled", U("是")}, {"iLevel", 1}});
    // The returned token is not kept here; AskKey sends the fixture's FToken.
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  }

  // The key is asked for through the ordinary query method, with the operation name marking the
  // request. Only the function name varies, so a different answer is due to the function.
  TVelCallResult AskKey(const QString& function) {
    const QVariant global = Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {U("用户信息.会话令牌"), FToken},
                                    {U("功能信息.功能名称"), function},
                                    {U("功能信息.数据名称"), QStringLiteral("vip_card")},
                                    {U("数据信息.数据名称"), QStringLiteral("vip_card")},
                                    {U("数据信息.表名"), QStringLiteral("vip_card")}});
    return Invoke(QStringLiteral("sys_data"), QStringLiteral("query"), global, {},
                  Params({{U("会话信息.操作名称"), U("会员卡密钥")}}));
  }
  // An empty string means there was no single key: no row, or more than one.
  static QString Key(const TVelCallResult& r) {
    const QStringList keys = ResultColumn(r.rstrs, QStringLiteral("sKey"));
    return keys.size() == 1 ? keys[0] : QString();
  }
};

TEST_P(VipCardKeyTest, TheKeyIsMadeOnceAndAnsweredOnlyToCardFunctions) {
  const TVelCallResult till = AskKey(U("前台收银测试"));
  ASSERT_EQ(till.result, 1) << till.rststr.toStdString();
  const QString key = Key(till);
  EXPECT_EQ(key.size(), 12);
  // Twelve capital hex digits, that is six bytes.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{12}$")).match(key).hasMatch()) << key.toStdString();
  EXPECT_EQ(Key(AskKey(U("前台收银测试"))), key) << "the same key twice";
  EXPECT_EQ(Key(AskKey(U("发卡测试"))), key) << "a card button's function";
  const TVelCallResult list = AskKey(U("会员卡列表"));
  EXPECT_NE(list.result, 1);
  EXPECT_TRUE(list.rststr.contains(U("不能读取会员卡密钥"))) << list.rststr.toStdString();
  // Three answered questions and one refused one leave a single row, so the key was stored once
  // and then read back.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM vip_key")), 1);
  // Nothing the server logged holds it.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_log WHERE sParameter LIKE ?"), {QLatin1Char('%') + key + QLatin1Char('%')}),
            0);
}

TEST_P(VipCardKeyTest, NoQueryReadsTheKeyTable) {
  // Asking first puts a key into the table; without it, an empty answer below would prove nothing.
  ASSERT_EQ(AskKey(U("前台收银测试")).result, 1);
  EXPECT_TRUE(VelIsRestrictedSuiteTable(QStringLiteral("vip_key")));
  // The query runs under the till's function, which may have the key through AskKey, so the
  // refusal comes from the way of asking and not from the function.
  const QVariant global = Params({{U("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {U("用户信息.会话令牌"), FToken},
                                  {U("功能信息.功能名称"), U("前台收银测试")},
                                  {U("功能信息.数据名称"), QStringLiteral("vip_card")}});
  const TVelCallResult r = Invoke(QStringLiteral("sys_query"), QStringLiteral("QueryBySQL"), global, {},
                                  Params({{U("sqlstr"), QStringLiteral("SELECT sKey FROM vip_key")}}));
  EXPECT_NE(r.result, 1);
  EXPECT_TRUE(Key(r).isEmpty());
}

VEL_INSTANTIATE_DB_TEST(VipCardKeyTest);

}  // namespace VipCardKeyTests
