// Messages, memos and shortcuts belong to one user each: on both engines,
// in-process and over TCP, a user reads (data object, GetMessages,
// QueryBySQL), changes and deletes only their own rows, an insert takes the
// owner from the session, and "不再提醒" works for a level-1 user.
#include "DorvaneFixture.h"

#include "base/VelVariant.h"
#include "dorvane/schema/VelSuiteBuilder.h"

namespace OwnRows {

// Plants rows for three users in one suite, then calls the server with one user's session token
// and checks both the answer and what the tables hold afterwards. SetUp keeps the ids of the
// planted rows, so that a test can aim a call at a row its caller does not own. Data object calls
// go through DataCall, free queries through Sql, while Count reads the tables without the owner
// rule. The expected lists are exact, so a foreign row fails a test just as a missing one does.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Column(const QVariant& rstrs, const QString& field) { return AnswerColumn(rstrs, field); }

class OwnRowsTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    // A fatal failure or a skip in the base SetUp ends only that function, so it is asked for here
    // before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The owner columns below hold the user name "李四", not the logon code "li", so the two must
    // stay paired as they are here.
    VelSuiteBuilder::AddUser(Conn(), {{SU("sUserCode"), SU("li")}, {SU("sUserName"), SU("李四")}, {SU("iLevel"), 1}}, SU("li0001"));
    // Returns the id of the new row by reading the highest rid, which holds only while nothing
    // else inserts between the two statements.
    auto message = [&](const QString& user, const QString& content, const QString& date, const QString& time) {
      VelSuiteBuilder::InsertRow(Conn(), SU("sys_message"),
                                 {{SU("sUserName"), user}, {SU("sKind"), SU("系统消息")}, {SU("dTrxDate"), date},
                                  {SU("tTrxTime"), time}, {SU("sContent"), content}, {SU("sIsRemind"), SU("是")}});
      return Count(SU("SELECT MAX(rid) FROM sys_message"));
    };
    // The older message also gets the lower rid. Date order descending and rid order ascending
    // therefore give opposite lists, and the tests can tell them apart.
    DemoOld = message(SU("演示用户"), SU("旧消息"), SU("2026-12-01"), SU("08:00:00"));
    DemoNew = message(SU("演示用户"), SU("新消息"), SU("2026-12-02"), SU("09:00:00"));
    LiMessage = message(SU("李四"), SU("李四的消息"), SU("2026-12-03"), SU("10:00:00"));
    AdminMessage = message(SU("系统管理员"), SU("管理员的消息"), SU("2026-12-03"), SU("10:00:00"));
    // Memos carry their owner in hOwner, while messages and shortcuts carry it in sUserName, so
    // the rule is tried on both columns.
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_memo"), {{SU("hOwner"), SU("李四")}, {SU("sCaption"), SU("李四的备忘")}});
    LiMemo = Count(SU("SELECT MAX(rid) FROM sys_memo"));
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_memo"), {{SU("hOwner"), SU("演示用户")}, {SU("sCaption"), SU("我的备忘")}});
    DemoMemo = Count(SU("SELECT MAX(rid) FROM sys_memo"));
    // The demo user gets no shortcut here: an empty answer is expected until the insert test adds
    // one.
    VelSuiteBuilder::InsertRow(Conn(), SU("sys_shortcut"), {{SU("sUserName"), SU("李四")}, {SU("sCaption"), SU("客户资料")},
                                                             {SU("sTarget"), SU("基础资料-客户资料")}});
    LiShortcut = Count(SU("SELECT MAX(rid) FROM sys_shortcut"));
  }

  // A call of the message or shortcut function's data object.
  TVelCallResult DataCall(const QString& token, const QString& function, const QString& data, const QString& method,
                          const std::map<QString, QVariant>& session) {
    // The token decides who is calling; the data name also serves as the table name.
    const QVariant global = Params({{SU("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {SU("用户信息.会话令牌"), token},
                                    {SU("功能信息.功能名称"), function},
                                    {SU("数据信息.数据名称"), data},
                                    {SU("数据信息.表名"), data}});
    // Conditions and field values travel in the last argument, the session parameters; the record
    // argument stays empty.
    return Invoke(SU("sys_data"), method, global, QVariant(), Params(session));
  }
  TVelCallResult Messages(const QString& token, const QString& method, const std::map<QString, QVariant>& session) {
    return DataCall(token, SU("系统管理-系统消息"), SU("sys_message"), method, session);
  }
  TVelCallResult Sql(const QString& token, const QString& sql) {
    return Call(SU("sys_query"), SU("QueryBySQL"), Params({{SU("sqlstr"), sql}}), {}, token);
  }

  // Row ids read back in SetUp, named after the owner of the row.
  int DemoOld = 0, DemoNew = 0, LiMessage = 0, AdminMessage = 0, LiMemo = 0, DemoMemo = 0, LiShortcut = 0;
};

TEST_P(OwnRowsTest, EachUserReadsOnlyTheirOwnRows) {
  const QString demo = LogOn(SU("demo"), SU("demo01"));
  // The parameters name another user on purpose; the answer must still follow the token.
  TVelCallResult r = Call(SU("sys_notify"), SU("GetMessages"), Params({{SU("用户信息.用户姓名"), SU("李四")}}), {}, demo);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Column(r.rstrs, SU("sContent")), (QStringList{SU("新消息"), SU("旧消息")}));  // newest first

  // This condition is true for any row, so the owner condition has to bind the whole of it. Joined
  // without brackets, the OR would let the messages of other users through.
  r = Messages(demo, SU("query"), {{SU("wherestr"), SU("sys_message.sUserName = '李四' OR 1 = 1")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Column(r.rstrs, SU("sys_message_sContent")), (QStringList{SU("旧消息"), SU("新消息")}));
  // Locating a foreign row by its id is no error: the call succeeds with an empty result, as if
  // the row did not exist.
  r = Messages(demo, SU("query"), {{SU("会话信息.操作名称"), SU("记录定位")}, {SU("rid"), LiMessage}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Column(r.rstrs, SU("sys_message_sContent")).isEmpty());
  r = DataCall(demo, SU("系统管理-快捷方式"), SU("sys_shortcut"), SU("query"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Column(r.rstrs, SU("sys_shortcut_sCaption")).isEmpty());

  // Each query names its column sContent, by alias where needed, so that one comparison serves all
  // three tables.
  struct TCase {
    const char* sql;
    QStringList contents;
  } cases[] = {
      {"SELECT sContent FROM sys_message ORDER BY rid", {SU("旧消息"), SU("新消息")}},
      {"SELECT m.sContent FROM sys_message m WHERE m.sUserName = '李四'", {}},
      {"SELECT sCaption AS sContent FROM sys_memo", {SU("我的备忘")}},
      {"SELECT sCaption AS sContent FROM sys_shortcut", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sql);
    r = Sql(demo, SU(c.sql));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(Column(r.rstrs, SU("sContent")), c.contents);
  }
  // The id picks exactly one existing memo, of 李四, so an empty recordset can only come from the
  // owner rule. With SELECT * there is no single column to compare.
  r = Sql(demo, SU("SELECT * FROM sys_memo WHERE rid = ") + QString::number(LiMemo));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(VarToRecordset(r.rstrs)->IsEmpty());

  // The administrator too reads only their own.
  const QString admin = LogOn(SU("Admin"), SU("admin1"));
  r = Sql(admin, SU("SELECT sContent FROM sys_message"));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Column(r.rstrs, SU("sContent")), QStringList{SU("管理员的消息")});
  r = Call(SU("sys_notify"), SU("GetMessages"), {}, {}, admin);
  EXPECT_EQ(Column(r.rstrs, SU("sContent")), QStringList{SU("管理员的消息")});
}

TEST_P(OwnRowsTest, ChangesReachOnlyTheirOwnRows) {
  const QString demo = LogOn(SU("demo"), SU("demo01"));
  const QString table = SU("会话信息.操作表名"), op = SU("会话信息.操作名称");
  // Another user's message can be neither un-reminded nor deleted.
  TVelCallResult r = Messages(demo, SU("update"), {{table, SU("sys_message")}, {op, SU("修改")}, {SU("rid"), LiMessage},
                                                   {SU("sIsRemind"), SU("否")}});
  EXPECT_EQ(r.result, 0);
  r = Messages(demo, SU("delete"), {{table, SU("sys_message")}, {op, SU("删除")}, {SU("rid"), LiMessage}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, SU("要删除的记录不存在或已被删除。"));
  // One count covers both refused calls: the row is still there after the delete and still carries
  // "是" after the update.
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE rid = ? AND sIsRemind = ?"), {LiMessage, SU("是")}), 1);
  r = DataCall(demo, SU("系统管理-快捷方式"), SU("sys_shortcut"), SU("delete"),
               {{table, SU("sys_shortcut")}, {op, SU("删除")}, {SU("rid"), LiShortcut}});
  EXPECT_EQ(r.result, 0);
  // The table holds only the shortcut planted for 李四, so 1 means that it survived.
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_shortcut")), 1);

  // "不再提醒" by a level-1 user on their own message; the owner stays.
  r = Messages(demo, SU("update"), {{table, SU("sys_message")}, {op, SU("修改")}, {SU("rid"), DemoOld},
                                    {SU("sIsRemind"), SU("否")}, {SU("sUserName"), SU("李四")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The three conditions must hold on the same row: the flag was written, while the owner sent
  // along with it was dropped and not treated as an error.
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE rid = ? AND sIsRemind = ? AND sUserName = ?"),
                  {DemoOld, SU("否"), SU("演示用户")}),
            1);
  r = Messages(demo, SU("delete"), {{table, SU("sys_message")}, {op, SU("删除")}, {SU("rid"), DemoNew}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_message WHERE rid = ?"), {DemoNew}), 0);

  // An insert naming another owner stores the caller.
  r = DataCall(demo, SU("系统管理-快捷方式"), SU("sys_shortcut"), SU("insert"),
               {{table, SU("sys_shortcut")}, {op, SU("增加")}, {SU("sUserName"), SU("李四")}, {SU("sCaption"), SU("销售订单")},
                {SU("sTarget"), SU("销售管理-销售订单")}, {SU("sTargetKind"), SU("功能")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The answer to an insert is the stored row under its full column names, so the owner can be
  // checked without a second query.
  EXPECT_EQ(Column(r.rstrs, SU("sys_shortcut_sUserName")), QStringList{SU("演示用户")});
  r = DataCall(demo, SU("系统管理-快捷方式"), SU("sys_shortcut"), SU("query"), {});
  EXPECT_EQ(Column(r.rstrs, SU("sys_shortcut_sCaption")), QStringList{SU("销售订单")});
  // The table now holds two shortcuts; each user's query must return just their own.
  const QString li = LogOn(SU("li"), SU("li0001"));
  r = DataCall(li, SU("系统管理-快捷方式"), SU("sys_shortcut"), SU("query"), {});
  EXPECT_EQ(Column(r.rstrs, SU("sys_shortcut_sCaption")), QStringList{SU("客户资料")});
}

VEL_INSTANTIATE_DORVANE_TEST(OwnRowsTest);

}  // namespace OwnRows
