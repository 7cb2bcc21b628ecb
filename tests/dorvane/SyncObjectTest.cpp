// Records exchanged with another system through the demo's exchange table
// ext_customer (three rows 待同步) for 客户资料: taken in once, values from
// the table only, the add right of the function, and records handed out
// until they change; on both engines, in-process and over TCP.
#include "DataFixture.h"

#include "base/VelVariant.h"

namespace {

QString C8(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kFunction = QStringLiteral("基础资料-客户资料");

}  // namespace

// Fixture for the exchange tests. Each call goes out as the demo user on 基础资料-客户资料, with the
// definition named in the session values. The tests rely on the demo rows for the definitions 网店客户
// and 导出客户, customer KH0001 and ext_customer rows 1 to 3; none of them creates these itself.
class SyncObjectTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip raised in the base SetUp only leaves that method, so it has to be asked about here.
    // Otherwise the log-on would run against a suite that was not set up.
    if (IsSkipped()) return;
    LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
  // Reads FToken at the time of the call, so it must be built after LogOn. The function name in it
  // decides whose rights and whose definitions apply.
  QVariant FunctionGlobal() const {
    return Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {QStringLiteral("用户信息.会话令牌"), FToken},
                   {QStringLiteral("功能信息.功能名称"), kFunction},
                   {QStringLiteral("数据信息.数据名称"), QStringLiteral("bas_customer")},
                   {QStringLiteral("数据信息.表名"), QStringLiteral("bas_customer")}});
  }
  TVelCallResult Sync(const QString& method, const QString& name, std::map<QString, QVariant> session = {}) {
    // The map is a copy, so the caller's values stay as they were. The assignment puts the
    // definition name in last and replaces one already given under that key.
    session[QStringLiteral("SyncInfo_SyncName")] = name;
    return Invoke(QStringLiteral("sys_sync"), method, FunctionGlobal(), Params({}), Params(session));
  }
  // A database NULL and an empty text both compare equal to QString() here, so an empty
  // expectation means that nothing was stored.
  QString Stored(const QString& sql, const QVariantList& params = {}) { return Conn().QueryValue(sql, params).toString(); }
  // Replaces the whole operation list, one operation per line. Whatever is missing from the new
  // text is thereby taken away.
  void SetDemoGrants(const QString& grants) {
    // Both places 客户资料 is deployed grant it.
    Conn().ExecuteNative(QStringLiteral("UPDATE sys_grant SET sGrant = ? WHERE sUserName = ? AND sFunction IN (?, ?)"),
                         {grants, C8("演示用户"), C8("基础资料\\客户资料"), C8("销售流程\\客户资料")});
  }
};

TEST_P(SyncObjectTest, ARowIsTakenInOnceWithTheValuesOfTheExchangeTable) {
  TVelCallResult r = Sync(QStringLiteral("GetSyncInfo"), C8("网店客户"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sSyncDirection")), QStringList{C8("正向")});
  r = Sync(QStringLiteral("SyncQuery"), C8("网店客户"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sCode")), (QStringList{"KH2001", "KH2002", "KH2003"}));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("rid")), (QStringList{"1", "2", "3"}));

  // A forged name and status are not what is stored.
  r = Sync(QStringLiteral("SyncIn"), C8("网店客户"),
           {{QStringLiteral("rid"), 1}, {QStringLiteral("sCode"), QStringLiteral("KH2001")}, {QStringLiteral("sName"), C8("伪造的名称")},
            {QStringLiteral("sLevel"), QStringLiteral("A")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("bas_customer_sName")), QStringList{C8("宁波海曙文具网店")});
  EXPECT_EQ(Stored(QStringLiteral("SELECT sName FROM bas_customer WHERE sCode = 'KH2001'")), C8("宁波海曙文具网店"));
  // The session sent level A, but the exchange row decides. A value the caller adds must leave the
  // new customer's level empty.
  EXPECT_EQ(Stored(QStringLiteral("SELECT sLevel FROM bas_customer WHERE sCode = 'KH2001'")), QString());
  EXPECT_EQ(Stored(QStringLiteral("SELECT sSyncStatus FROM ext_customer WHERE rid = 1")), C8("已同步"));
  EXPECT_FALSE(Stored(QStringLiteral("SELECT sSyncTime FROM ext_customer WHERE rid = 1")).isEmpty());

  // The rid alone names the exchange row. The second call must be refused by the row's status and
  // must not reach the customer table again, hence the count of one below.
  r = Sync(QStringLiteral("SyncIn"), C8("网店客户"), {{QStringLiteral("rid"), 1}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, C8("该记录已经同步。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM bas_customer WHERE sCode = 'KH2001'")), 1);
  r = Sync(QStringLiteral("SyncQuery"), C8("网店客户"));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sCode")), (QStringList{"KH2002", "KH2003"}));

  // A row whose key the function holds already changes that record.
  Conn().ExecuteNative(QStringLiteral("UPDATE ext_customer SET sCode = 'KH0001' WHERE rid = 2"));
  r = Sync(QStringLiteral("SyncIn"), C8("网店客户"), {{QStringLiteral("rid"), 2}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM bas_customer WHERE sCode = 'KH0001'")), 1);
  EXPECT_EQ(Stored(QStringLiteral("SELECT sName FROM bas_customer WHERE sCode = 'KH0001'")), C8("合肥庐阳办公用品网店"));
}

TEST_P(SyncObjectTest, TheFunctionsRightsAndTheDefinitionBindTheCall) {
  // Without 增加 nothing is taken in and the row still waits.
  SetDemoGrants(C8("修改\r\n查询"));
  TVelCallResult r = Sync(QStringLiteral("SyncIn"), C8("网店客户"), {{QStringLiteral("rid"), 3}});
  EXPECT_EQ(r.result, 0);
  EXPECT_TRUE(r.rststr.contains(C8("增加"))) << r.rststr.toStdString();
  EXPECT_EQ(Stored(QStringLiteral("SELECT sSyncStatus FROM ext_customer WHERE rid = 3")), C8("待同步"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM bas_customer WHERE sCode = 'KH2003'")), 0);

  // A definition of no function of the call, or none at all.
  for (const QString& name : {C8("没有的定义"), QString()}) {
    r = Sync(QStringLiteral("GetSyncInfo"), name);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, C8("未找到同步定义“%1”。").arg(name));
  }
  // Only 网店客户 is moved to another function. 导出客户 still belongs to the function of the call, so its
  // refusal below is about the direction.
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_sync SET sFunction = ? WHERE sSyncName = ?"), {C8("基础资料-商品资料"), C8("网店客户")});
  r = Sync(QStringLiteral("SyncQuery"), C8("网店客户"));
  EXPECT_EQ(r.result, 0);
  // An outward definition takes nothing in, an inward one hands nothing out.
  r = Sync(QStringLiteral("SyncIn"), C8("导出客户"), {{QStringLiteral("rid"), 3}});
  EXPECT_EQ(r.result, 0);
  // The user still lacks 增加 at this point, yet the expected message names the direction.
  EXPECT_TRUE(r.rststr.contains(C8("反向"))) << r.rststr.toStdString();
}

TEST_P(SyncObjectTest, EightCallsAtOnceOnOneRowMakeOneRecord) {
  QStringList errors;
  // Built once before the threads start, so all eight calls carry the same token and the same row.
  const QVariant global = FunctionGlobal();
  const QVariant session = Params({{QStringLiteral("SyncInfo_SyncName"), C8("网店客户")}, {QStringLiteral("rid"), 2}});
  VelParallelCalls(
      8, 1, [&](int, int) { return Invoke(QStringLiteral("sys_sync"), QStringLiteral("SyncIn"), global, Params({}), session); },
      [](const TVelCallResult& r) { return QString::number(r.result); }, errors);
  // One call of the eight wins the row and the other 8 - 1 = 7 report the refusal. Fewer errors
  // would mean the row was taken in twice, more that nobody got it.
  EXPECT_EQ(errors.size(), 7) << errors.join(QLatin1Char('\n')).toStdString();
  for (const QString& e : errors) EXPECT_EQ(e, C8("该记录已经同步。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM bas_customer WHERE sCode = 'KH2002'")), 1);
}

TEST_P(SyncObjectTest, ARecordHandedOutIsListedAgainOnlyOnceItChanges) {
  TVelCallResult r = Sync(QStringLiteral("SyncQuery"), C8("导出客户"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Kept as the baseline: after one hand-out the list must be shorter by exactly one, which also
  // shows that no other customer dropped out.
  const QStringList all = AnswerColumn(r.rstrs, QStringLiteral("sCode"));
  ASSERT_TRUE(all.contains(QStringLiteral("KH0001")));
  // For an outward definition the rid is that of bas_customer, not that of the exchange table.
  const qint64 rid = Conn().QueryValue(QStringLiteral("SELECT rid FROM bas_customer WHERE sCode = 'KH0001'")).toLongLong();

  r = Sync(QStringLiteral("SyncOut"), C8("导出客户"), {{QStringLiteral("rid"), rid}, {QStringLiteral("sName"), C8("伪造的名称")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Stored(QStringLiteral("SELECT sSyncStatus FROM ext_customer WHERE sCode = 'KH0001'")), C8("待取"));
  EXPECT_EQ(Stored(QStringLiteral("SELECT sName FROM ext_customer WHERE sCode = 'KH0001'")), C8("上海澄明文具贸易有限公司"));
  r = Sync(QStringLiteral("SyncQuery"), C8("导出客户"));
  EXPECT_FALSE(AnswerColumn(r.rstrs, QStringLiteral("sCode")).contains(QStringLiteral("KH0001")));
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sCode")).size(), all.size() - 1);

  // Changed later: listed again, and handed out again into the same row.
  Conn().ExecuteNative(QStringLiteral("UPDATE bas_customer SET sName = ?, hSeqStamp = hSeqStamp + 1 WHERE rid = ?"), {C8("澄明文具"), rid});
  r = Sync(QStringLiteral("SyncQuery"), C8("导出客户"));
  EXPECT_TRUE(AnswerColumn(r.rstrs, QStringLiteral("sCode")).contains(QStringLiteral("KH0001")));
  r = Sync(QStringLiteral("SyncOut"), C8("导出客户"), {{QStringLiteral("rid"), rid}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The second hand-out has to find the exchange row by its code and overwrite it; a plain insert
  // would leave two rows for KH0001.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM ext_customer WHERE sCode = 'KH0001'")), 1);
  EXPECT_EQ(Stored(QStringLiteral("SELECT sName FROM ext_customer WHERE sCode = 'KH0001'")), C8("澄明文具"));
}

VEL_INSTANTIATE_DORVANE_TEST(SyncObjectTest);
