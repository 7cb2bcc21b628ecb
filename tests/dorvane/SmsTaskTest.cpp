// The SMS outbox as callers write it, on both engines, in-process and over
// TCP: a task is the caller's, made today and waiting, whatever the call
// says; a bad mobile number is refused; what the sender records never
// changes through a call; each user lists only their own tasks.
#include "DorvaneFixture.h"

#include "base/VelClock.h"
#include "dorvane/objects/VelSmsTasks.h"

namespace SmsTasks {

// Stores, changes, lists and deletes SMS tasks through the general sys_data calls and reads
// sys_sms_task back with direct SQL, so the stored row is checked and not just the answer. Tasks
// builds a call and both Insert helpers go through it; the token passed in decides which user is
// calling. Stored and Last look at the table afterwards, with the newest rid as the link between a
// call and its row. The rule for mobile numbers is also tested alone, without a server.
QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

class SmsTaskTest : public DorvaneTest {
protected:
  TVelCallResult Tasks(const QString& token, const QString& method, const std::map<QString, QVariant>& session) {
    const QVariant global = Params({{SU("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {SU("用户信息.会话令牌"), token},
                                    {SU("功能信息.功能名称"), SU("系统管理-短信平台")},
                                    {SU("数据信息.数据名称"), SU("sys_sms_task")},
                                    {SU("数据信息.表名"), SU("sys_sms_task")}});
    // Works on a copy because the caller's map is const; the table name goes in last, so it wins
    // over one the caller may have set.
    std::map<QString, QVariant> s = session;
    s[SU("会话信息.操作表名")] = SU("sys_sms_task");
    return Invoke(SU("sys_data"), method, global, QVariant(), Params(s));
  }
  TVelCallResult Insert(const QString& token, const QString& mobile, const std::map<QString, QVariant>& extra = {}) {
    std::map<QString, QVariant> s{{SU("会话信息.操作名称"), SU("增加")}, {SU("sCaption"), SU("送货")},
                                  {SU("sContent"), SU("明天送货")}, {SU("sMobile"), mobile}};
    // std::map::insert keeps keys that are already there, so extra can add columns but cannot
    // replace the operation name, caption, content or mobile number set above.
    s.insert(extra.begin(), extra.end());
    return Insert(token, s);
  }
  TVelCallResult Insert(const QString& token, const std::map<QString, QVariant>& s) { return Tasks(token, SU("insert"), s); }
  QString Stored(const char* column, qint64 rid) {
    return Conn().QueryValue(SU("SELECT %1 FROM sys_sms_task WHERE rid = ?").arg(SU(column)), {rid}).toString();
  }
  qint64 Last() { return Count(SU("SELECT MAX(rid) FROM sys_sms_task")); }
};

// Five digits pass and four do not, 21 are too many, and a plus sign, spaces and hyphens may stand
// between digits, but no letter or semicolon.
TEST(SmsTaskRules, MobileNumbers) {
  const struct {
    const char* number;
    bool ok;
  } cases[] = {{"13800000000", true}, {"+86 138-0000-0000", true}, {"12345", true}, {"1234", false},
               {"123456789012345678901", false}, {"138o0000000", false}, {"138;0000000", false}, {"", false}};
  for (const auto& c : cases) EXPECT_EQ(VelSmsTasks::IsMobileNumber(SU(c.number)), c.ok) << c.number;
}

TEST_P(SmsTaskTest, ATaskIsTheCallersAndWaitsWhateverTheCallSays) {
  const QString demo = LogOn(SU("demo"), SU("demo01"));
  // The extra values try to forge what the server must set itself: owner, box, status, tries,
  // result and date. The number has outer blanks, which are trimmed, and inner ones, which stay.
  TVelCallResult r = Insert(demo, SU(" 138 0000 1111 "),
                            {{SU("sPerson"), SU("系统管理员")}, {SU("sKind"), SU("收件箱")}, {SU("sStatus"), SU("已发送")},
                             {SU("iTries"), 7}, {SU("sResult"), SU("ok")}, {SU("dCreateDate"), SU("2001-01-01")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const qint64 rid = Last();
  EXPECT_EQ(Stored("sPerson", rid), SU("演示用户"));
  EXPECT_EQ(Stored("sKind", rid), SU("发件箱"));
  EXPECT_EQ(Stored("sStatus", rid), SU("等待发送"));
  EXPECT_EQ(Stored("iTries", rid).toInt(), 0);
  EXPECT_TRUE(Stored("sResult", rid).isEmpty());
  EXPECT_EQ(Stored("dCreateDate", rid).left(10), VelToday().toString(SU("yyyy-MM-dd")));
  EXPECT_EQ(Stored("sMobile", rid), SU("138 0000 1111"));

  // A bad number is refused and nothing is stored.
  const int before = Count(SU("SELECT COUNT(*) FROM sys_sms_task"));
  r = Insert(demo, SU("138-abc"));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, SU("手机号码“138-abc”格式不正确。"));
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_sms_task")), before);

  // A change keeps what the sender records and who made the task when.
  Conn().ExecuteNative(SU("UPDATE sys_sms_task SET sStatus = '发送失败', sResult = '网关拒绝', iTries = 3 WHERE rid = %1").arg(rid));
  // The update before this plays the sender. The call then tries to put the task back to waiting
  // with no tries and another owner; it still succeeds, because those columns are kept rather than
  // the whole call refused.
  r = Tasks(demo, SU("update"), {{SU("会话信息.操作名称"), SU("修改")}, {SU("rid"), rid}, {SU("sCaption"), SU("改期")},
                                 {SU("sMobile"), SU("13800001111")}, {SU("sStatus"), SU("等待发送")}, {SU("iTries"), 0},
                                 {SU("sPerson"), SU("系统管理员")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Stored("sCaption", rid), SU("改期"));
  EXPECT_EQ(Stored("sStatus", rid), SU("发送失败"));
  EXPECT_EQ(Stored("sResult", rid), SU("网关拒绝"));
  EXPECT_EQ(Stored("iTries", rid).toInt(), 3);
  EXPECT_EQ(Stored("sPerson", rid), SU("演示用户"));
}

TEST_P(SmsTaskTest, EachUserListsOnlyTheirOwnTasks) {
  const QString demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_EQ(Insert(demo, SU("13800000001")).result, 1);
  const QString admin = LogOn(SU("Admin"), SU("admin1"));
  ASSERT_EQ(Insert(admin, SU("13800000002")).result, 1);
  const auto listed = [&](const QString& token) {
    // The condition holds for all rows, so the restriction to the caller's own tasks has to come
    // from the server.
    TVelCallResult r = Tasks(token, SU("query"), {{SU("wherestr"), SU("1 = 1")}});
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    return AnswerColumn(r.rstrs, SU("sys_sms_task_sMobile"));
  };
  EXPECT_EQ(listed(demo), QStringList{SU("13800000001")});
  EXPECT_EQ(listed(admin), QStringList{SU("13800000002")});
  // Another user's task cannot be deleted.
  const qint64 adminTask = Last();
  // The admin's task was inserted last, so its rid is the largest. Counting the row afterwards
  // shows that the refusal also left it in place.
  TVelCallResult r = Tasks(demo, SU("delete"), {{SU("会话信息.操作名称"), SU("删除")}, {SU("rid"), adminTask}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(SU("SELECT COUNT(*) FROM sys_sms_task WHERE rid = ?"), {adminTask}), 1);
}

VEL_INSTANTIATE_DORVANE_TEST(SmsTaskTest);

}  // namespace SmsTasks
