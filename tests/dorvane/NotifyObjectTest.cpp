// The notification object on both engines, in-process and over TCP:
// reminder items only of usable functions, counts by the item's stored
// statement whatever statement the call carries, and messages written as
// the session's user to enabled users of the suite.
#include "DorvaneFixture.h"

#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteBuilder.h"

namespace NotifyObject {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Column(const QVariant& rstrs, const QString& field) { return AnswerColumn(rstrs, field); }

// Each test logs on by itself and hands the returned token to the calls, so several users can act
// side by side in one test. SetUp adds two users to the demo rows: one enabled but without grants,
// one disabled.
class NotifyObjectTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    // A fatal assertion in the base SetUp returns from that function alone, so without this check
    // the code would go on to use a connection that may not have been set up.
    if (IsSkipped() || HasFatalFailure()) return;
    // A level-1 user without a single grant.
    VelSuiteBuilder::AddUser(Conn(), {{SU("sUserCode"), SU("li")}, {SU("sUserName"), SU("李'四")}, {SU("iLevel"), 1}}, SU("li0001"));
    VelSuiteBuilder::AddUser(Conn(), {{SU("sUserCode"), SU("off")}, {SU("sUserName"), SU("停用者")}, {SU("iLevel"), 1},
                                      {SU("sEnabled"), SU("否")}},
                             SU("off001"));
  }

  // Reads the table directly and not through the object, so it also finds disabled items and items
  // the caller may not use. Answers 0 when no row has the caption.
  qint64 ItemRid(const QString& caption) {
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT rid FROM sys_notify WHERE sCaption = ?"), {caption});
    rs->First();
    return rs->IsEmpty() ? 0 : rs->AsInteger(0);
  }

  // The forged text travels under two session names at once, so a count that took its statement
  // from either of them would show up.
  TVelCallResult CountItem(const QString& token, qint64 rid, const QString& forged = {}) {
    return Call(SU("sys_notify"), SU("QueryCount"),
                Params({{SU("rid"), rid}, {SU("sParameter"), forged}, {SU("会话信息.操作参数"), forged}}), {}, token);
  }

  TVelCallResult Write(const QString& token, const std::map<QString, QVariant>& session) {
    return Call(SU("sys_notify"), SU("WriteMessage"), Params(session), {}, token);
  }
};

TEST_P(NotifyObjectTest, ItemsListOnlyTheFunctionsTheCallerMayUse) {
  const QString admin = LogOn(SU("Admin"), SU("admin1"));
  TVelCallResult r = Call(SU("sys_notify"), SU("GetItems"), {}, {}, admin);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Column(r.rstrs, SU("sCaption")), (QStringList{SU("待审核订单"), SU("低于安全库存"), SU("近30天新增客户")}));
  // The listing leaves the counts at zero although the stored statements do find rows; the real
  // numbers come from QueryCount, item by item.
  EXPECT_EQ(Column(r.rstrs, SU("iCount")), (QStringList{SU("0"), SU("0"), SU("0")}));
  EXPECT_TRUE(VarToRecordset(r.rstrs)->HasField(SU("sMSSQLParameter")));

  // A disabled item is neither listed nor counted.
  Conn().ExecuteNative(SU("UPDATE sys_notify SET sEnabled = '否' WHERE sCaption = '近30天新增客户'"));
  r = Call(SU("sys_notify"), SU("GetItems"), {}, {}, admin);
  EXPECT_EQ(Column(r.rstrs, SU("sCaption")), (QStringList{SU("待审核订单"), SU("低于安全库存")}));
  r = CountItem(admin, ItemRid(SU("近30天新增客户")));
  EXPECT_EQ(r.result, 0);
  // The same answer as for a rid that does not exist, so a disabled item cannot be told from an
  // unknown one.
  EXPECT_EQ(r.rststr, SU("提醒项目不存在或已停用。"));

  // Without a grant of the order function its item is neither listed nor
  // counted, whatever rid the call names.
  const QString li = LogOn(SU("li"), SU("li0001"));
  r = Call(SU("sys_notify"), SU("GetItems"), {}, {}, li);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_FALSE(Column(r.rstrs, SU("sFunction")).contains(SU("销售管理-销售订单")));
  // The item exists and is enabled, so the missing grant is the only reason left for the refusal.
  r = CountItem(li, ItemRid(SU("待审核订单")));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, SU("您没有该功能的使用权限，请与管理员联系授权。"));
  // An unknown, a forged or a missing rid.
  for (const QVariant& session : {Params({{SU("rid"), 987654}}), Params({{SU("rid"), SU("1 OR 1 = 1")}}), QVariant()}) {
    // Called with the administrator's token, which listed the items above, so the refusal comes
    // from the rid and not from a missing grant.
    r = Call(SU("sys_notify"), SU("QueryCount"), session, {}, admin);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, SU("提醒项目不存在或已停用。"));
  }
}

TEST_P(NotifyObjectTest, CountsRunTheStoredStatementOnly) {
  const QString demo = LogOn(SU("demo"), SU("demo01"));
  const int orders = Count(SU("SELECT COUNT(*) FROM sal_order"));
  struct TCase {
    const char* caption;
    int count;
  } cases[] = {{"待审核订单", 4}, {"低于安全库存", 3}, {"近30天新增客户", 3}};
  const QString admin = LogOn(SU("Admin"), SU("admin1"));
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.caption);
    TVelCallResult r = CountItem(admin, ItemRid(SU(c.caption)), SU("DELETE FROM sal_order"));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    // The count is answered twice, as the result number and in the iCount column, and both must
    // agree.
    EXPECT_EQ(r.rstno, c.count);
    EXPECT_EQ(Column(r.rstrs, SU("iCount")), QStringList{QString::number(c.count)});
  }
  // The demo user may use the order function: the forged statement changes nothing.
  TVelCallResult r = CountItem(demo, ItemRid(SU("待审核订单")), SU("DELETE FROM sal_order"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(r.rstno, 4);
  // The total was taken before the administrator's loop, so this covers the forged statements of
  // both users.
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sal_order")), orders);

  // The caller's own values are bound; a stored statement that writes or is
  // two statements is refused and changes nothing.
  const int demoOrders = Count(SU("SELECT COUNT(*) FROM sal_order WHERE sSalesman = ?"), {SU("演示用户")});
  // The demo user's share must lie strictly between none and all. Otherwise a lost binding that
  // matched nothing, or a dropped condition that matched everything, could still give the expected
  // count.
  ASSERT_GT(demoOrders, 0);
  ASSERT_LT(demoOrders, orders);
  // The expected number is the rows the statement returns, not a value in them. One trailing
  // semicolon is accepted and counts all 12 orders; a second statement after the semicolon is
  // refused.
  struct TStored {
    const char* sql;
    int count;  // -1: refused
  } stored[] = {
      {"SELECT rid FROM sal_order WHERE sSalesman = $用户信息.用户姓名", demoOrders},
      {"SELECT rid FROM sal_order;", 12},
      {"DELETE FROM sal_order", -1},
      {"SELECT rid FROM sal_order; DELETE FROM sal_order", -1},
  };
  for (const TStored& s : stored) {
    SCOPED_TRACE(s.sql);
    // Both statement columns are overwritten, so no text from the demo rows stays beside the one
    // under test. The caption is kept because ItemRid looks the item up by it.
    Conn().ExecuteNative(SU("UPDATE sys_notify SET sParameter = ?, sMSSQLParameter = '' WHERE sCaption = '待审核订单'"), {SU(s.sql)});
    r = CountItem(demo, ItemRid(SU("待审核订单")));
    if (s.count < 0) {
      EXPECT_EQ(r.result, 0);
    } else {
      ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
      EXPECT_EQ(r.rstno, s.count);
    }
    EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sal_order")), orders);
  }
}

TEST_P(NotifyObjectTest, MessagesAreWrittenAsTheCallerToUsersOfTheSuite) {
  const QString demo = LogOn(SU("demo"), SU("demo01"));
  const int before = Count(SU("SELECT COUNT(*) FROM sys_message"));
  // Six lines name two valid receivers: the carriage return is dropped, the blank line skipped and
  // the repeated administrator written once, while the quote in 李'四 must survive the lookup. The
  // unknown and the disabled user are reported in the order given without failing the call. The
  // sender and user name in the session are forged.
  TVelCallResult r = Write(demo, {{SU("UserNames"), SU("系统管理员\r\n无此人\n李'四\n停用者\n\n系统管理员")},
                                  {SU("sSystem"), SU("销售管理")},
                                  {SU("sFunction"), SU("销售管理-销售订单")},
                                  {SU("sContent"), SU("请审核订单")},
                                  {SU("iRefId"), 9},
                                  {SU("iCount"), 1},
                                  {SU("sFrom"), SU("系统管理员")},
                                  {SU("用户信息.用户姓名"), SU("系统管理员")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(r.rstno, 2);
  EXPECT_EQ(r.rststr, SU("以下用户不存在或已停用，消息没有发给他们：无此人、停用者"));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message")), before + 2);
  TVelRecordsetPtr rs = Conn().QueryNative(
      SU("SELECT sUserName, sFrom, sKind, sIsRemind, sSystem, sFunction, iRefId, dTrxDate, sContent FROM sys_message "
         "WHERE sContent = ? ORDER BY rid"),
      {SU("请审核订单")});
  ASSERT_EQ(rs->RecordCount(), 2);
  for (rs->First(); !rs->Eof(); rs->Next()) {
    // The sender is the user behind the token, not the name sent in either forged field.
    EXPECT_EQ(rs->AsString(1), SU("演示用户"));
    // The call carried neither the kind nor the reminder flag, so both values are filled in by the
    // object.
    EXPECT_EQ(rs->AsString(2), SU("系统消息"));
    EXPECT_EQ(rs->AsString(3), SU("是"));
    EXPECT_EQ(rs->AsString(5), SU("销售管理-销售订单"));
    EXPECT_EQ(rs->AsInteger(6), 9);
    // Ten characters is a date without a time part.
    EXPECT_EQ(rs->AsString(7).size(), 10);
  }
  // Rows are ordered by rid, so the first one belongs to the first receiver named.
  rs->First();
  EXPECT_EQ(rs->AsString(0), SU("系统管理员"));

  // The receiver reads it among their own messages.
  const QString admin = LogOn(SU("Admin"), SU("admin1"));
  r = Call(SU("sys_notify"), SU("GetMessages"), {}, {}, admin);
  EXPECT_TRUE(Column(r.rstrs, SU("sContent")).contains(SU("请审核订单")));

  // One name over the limit, all different, so merging duplicates cannot bring the list back to
  // 1000. None of them exists, yet the limit is the expected answer, not the list of unknown
  // users.
  QStringList many;
  for (int i = 0; i < 1001; ++i) many << QStringLiteral("u%1").arg(i);
  struct TRefused {
    const char* name;
    QString users, content, message;
  } refused[] = {
      {"nobody known", SU("无此人"), SU("x"), SU("以下用户不存在或已停用，消息没有发给他们：无此人")},
      {"no receiver", SU("\n \n"), SU("x"), SU("请指定接收消息的用户。")},
      {"too many receivers", many.join(QLatin1Char('\n')), SU("x"), SU("一条消息最多发给 1000 个用户。")},
      {"too long", SU("系统管理员"), QString(4001, QLatin1Char('a')), SU("消息内容不能超过 4000 个字符。")},
  };
  for (const TRefused& c : refused) {
    SCOPED_TRACE(c.name);
    r = Write(demo, {{SU("UserNames"), c.users}, {SU("sContent"), c.content}});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, c.message);
  }
  // Counted before the last call, which does add a message: exactly 4000 characters is still
  // accepted, 4001 is not.
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message")), before + 2);
  r = Write(demo, {{SU("UserNames"), SU("系统管理员")}, {SU("sContent"), QString(4000, QLatin1Char('a'))}});
  EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
}

// TEST_P only defines the test bodies; they run for the parameters given when the suite is
// instantiated.
VEL_INSTANTIATE_DORVANE_TEST(NotifyObjectTest);

}  // namespace NotifyObject
