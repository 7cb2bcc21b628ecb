// Office messages on the business server, on both engines: an SMS row and
// its outbox task are written together; a mail task is the caller's and
// waits whatever the call says, with checked addresses and bounded
// attachments; a mail account's password is stored sealed and never
// answered.
#include "DorvaneFixture.h"

#include "core/VelCrypto.h"
#include "dorvane/modules/hr/VelEipMail.h"
#include "platform/ado/VelRecordset.h"

namespace EipMail {

QString MU(const char* utf8) { return QString::fromUtf8(utf8); }

class EipMailTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FToken = LogOn(MU("demo"), MU("demo01"));
  }
  // Global values that name the function and its data beside the token. The same text serves as
  // data name and table name, so it suits only functions where the two are equal.
  QVariant FunctionGlobal(const QString& function, const QString& table) const {
    return Params({{MU("帐套信息.帐套名称"), VelDemoSuiteName()},
                   {MU("用户信息.会话令牌"), FToken},
                   {MU("功能信息.功能名称"), function},
                   {MU("数据信息.数据名称"), table},
                   {MU("数据信息.表名"), table}});
  }
  // Runs a sys_data method with all values in the session parameters and an empty record. The
  // table name is assigned by index, so it replaces one already in the map.
  TVelCallResult Data(const QString& function, const QString& table, const QString& method, std::map<QString, QVariant> s) {
    s[MU("会话信息.操作表名")] = table;
    return Invoke(MU("sys_data"), method, FunctionGlobal(function, table), QVariant(), Params(s));
  }
  // Uses emplace where Data assigns: a table or operation name the test has put in the map wins
  // over the default. The function name is a parameter so that a test can call with one that has
  // no right to the mail outbox.
  TVelCallResult SendEmail(std::map<QString, QVariant> s, const QString& function = MU("办公管理-邮件")) {
    s.emplace(MU("会话信息.操作表名"), MU("eip_email"));
    s.emplace(MU("会话信息.操作名称"), MU("增加"));
    return Invoke(MU("Tcio_eip_special"), MU("SendEmail"), FunctionGlobal(function, MU("eip_email")), QVariant(), Params(s));
  }
  QString Text(const QString& sql, const QVariantList& params = {}) { return Conn().QueryValue(sql, params).toString(); }
  QString FToken;
};

// A domain without a dot and non-ASCII names are accepted. Spaces, angle brackets, line breaks and
// a second @ are refused, since such text could add a header or another receiver to a mail.
TEST(EipMailRules, MailAddresses) {
  const struct {
    const char* address;
    bool ok;
  } cases[] = {{"a@example.com", true},       {"张三@例子.中国", true}, {"a@b", true},          {"", false},
               {"a", false},                  {"@example.com", false}, {"a@", false},          {"a@@b", false},
               {"a@b@c", false},              {"a b@c", false},        {"a@b\r\nBcc: x@y", false}, {"<a@b>", false},
               {"a@b>", false}};
  for (const auto& c : cases) EXPECT_EQ(VelEipMail::IsMailAddress(MU(c.address)), c.ok) << c.address;
  // The limit is on the whole address: 64 + 1 + 189 = 254 characters pass, and one more, 255, is
  // refused.
  EXPECT_TRUE(VelEipMail::IsMailAddress(QString(64, QLatin1Char('a')) + QStringLiteral("@") + QString(189, QLatin1Char('b'))));
  EXPECT_FALSE(VelEipMail::IsMailAddress(QString(64, QLatin1Char('a')) + QStringLiteral("@") + QString(190, QLatin1Char('b'))));
  EXPECT_EQ(VelEipMail::AddressRefusal(MU("x")), MU("邮件地址“x”不正确。"));
}

TEST_P(EipMailTest, AnSmsRowQueuesItsTaskInTheSameTransaction) {
  // Office and business messages have their own tables but share sys_sms_task, so both must behave
  // alike.
  for (const auto& [function, table] : {std::pair{"办公管理-手机短信", "eip_sms"}, std::pair{"商务管理-手机短信", "biz_sms"}}) {
    SCOPED_TRACE(table);
    // Counted anew for each table, because the first round leaves its task behind for the second.
    const int tasks = Count(MU("SELECT COUNT(*) FROM sys_sms_task"));
    // The spaces round the number must be trimmed, and the iTaskId of 999 must be replaced by the
    // number of the task really written.
    TVelCallResult r = Data(MU(function), MU(table), MU("insert"),
                            {{MU("会话信息.操作名称"), MU("增加")}, {MU("sPerson"), MU("王建国")}, {MU("sMobile"), MU(" 13800000102 ")},
                             {MU("sContent"), MU("明天送货")}, {MU("iTaskId"), 999}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    const qint64 rid = Count(MU("SELECT MAX(rid) FROM %1").arg(MU(table)));
    // The task is looked up through the row's own iTaskId. If the 999 had been stored, the checks
    // below would look for task 999 and not find the new one.
    const qint64 task = Count(MU("SELECT iTaskId FROM %1 WHERE rid = ?").arg(MU(table)), {rid});
    EXPECT_EQ(Count(MU("SELECT COUNT(*) FROM sys_sms_task")), tasks + 1);
    // The person addressed becomes the task's caption, while the task's sPerson is the user logged
    // on, not the 王建国 of the request.
    EXPECT_EQ(Text(MU("SELECT sCaption FROM sys_sms_task WHERE rid = ?"), {task}), MU("王建国"));
    EXPECT_EQ(Text(MU("SELECT sPerson FROM sys_sms_task WHERE rid = ?"), {task}), MU("演示用户"));
    EXPECT_EQ(Text(MU("SELECT sMobile FROM sys_sms_task WHERE rid = ?"), {task}), MU("13800000102"));
    EXPECT_EQ(Text(MU("SELECT sContent FROM sys_sms_task WHERE rid = ?"), {task}), MU("明天送货"));
    EXPECT_EQ(Text(MU("SELECT sStatus FROM sys_sms_task WHERE rid = ?"), {task}), MU("等待发送"));

    // A refused number leaves neither the row nor a task.
    const int rows = Count(MU("SELECT COUNT(*) FROM %1").arg(MU(table)));
    r = Data(MU(function), MU(table), MU("insert"),
             {{MU("会话信息.操作名称"), MU("增加")}, {MU("sPerson"), MU("王建国")}, {MU("sMobile"), MU("13x")}, {MU("sContent"), MU("x")}});
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, MU("手机号码“13x”格式不正确。"));
    EXPECT_EQ(Count(MU("SELECT COUNT(*) FROM %1").arg(MU(table))), rows);
    // Still tasks + 1: the one task is from the accepted insert above, and the refused call added
    // none.
    EXPECT_EQ(Count(MU("SELECT COUNT(*) FROM sys_sms_task")), tasks + 1);
  }
}

TEST_P(EipMailTest, AMailTaskIsTheCallersAndWaitsWithItsAttachments) {
  // The request tries to set what the server must decide: sPerson and sStatus are sent with other
  // values and have to be ignored. Line breaks in the name and subject, and paths in the
  // attachment names, must not reach the stored task as they are.
  TVelCallResult r = SendEmail({{MU("sReceiver"), MU("zhouxl@example.com")},
                                {MU("sReceiver_Name"), MU("周晓岚\r\nBcc: x@y")},
                                {MU("sSender"), MU("demo@example.com")},
                                {MU("sSubject"), MU("报价\n单")},
                                {MU("sContent"), MU("请查收附件。")},
                                {MU("sPerson"), MU("系统管理员")},
                                {MU("sStatus"), MU("已发送")},
                                {MU("附件数量"), 2},
                                {MU("附件名称1"), MU("C:\\文档\\报价单.txt")},
                                {MU("附件大小1"), 3},
                                {MU("附件内容1"), QByteArray("abc")},
                                {MU("附件名称2"), MU("../../etc/passwd")},
                                {MU("附件内容2"), QByteArray("\x00\x01\x02", 3)}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr row = VarToRecordset(r.rstrs);
  ASSERT_TRUE(row && !row->IsEmpty());
  row->First();
  // The answer gives the new row's number, so the checks below read exactly this task.
  const qint64 rid = row->AsInteger(MU("eip_email_rid"));
  EXPECT_EQ(row->AsString(MU("eip_email_sStatus")), MU("等待发送"));
  EXPECT_EQ(Text(MU("SELECT sPerson FROM eip_email WHERE rid = ?"), {rid}), MU("演示用户"));
  EXPECT_EQ(Text(MU("SELECT sAccount FROM eip_email WHERE rid = ?"), {rid}), MU("本机测试"));
  // Each line break character becomes one space: "\n" in the subject gives one, "\r\n" in the
  // receiver's name gives two. "Bcc: x@y" then stays plain text within the name.
  EXPECT_EQ(Text(MU("SELECT sSubject FROM eip_email WHERE rid = ?"), {rid}), MU("报价 单"));
  EXPECT_EQ(Text(MU("SELECT sReceiver_Name FROM eip_email WHERE rid = ?"), {rid}), MU("周晓岚  Bcc: x@y"));
  // Only the last part of a path is kept, with backslashes as well as slashes as separators.
  EXPECT_EQ(Text(MU("SELECT sName FROM eip_email_attach WHERE iEmailId = ? AND iNo = 1"), {rid}), MU("报价单.txt"));
  EXPECT_EQ(Text(MU("SELECT sName FROM eip_email_attach WHERE iEmailId = ? AND iNo = 2"), {rid}), MU("passwd"));
  // No size was sent for the second attachment, so the 3 comes from its content.
  EXPECT_EQ(Count(MU("SELECT iSize FROM eip_email_attach WHERE iEmailId = ? AND iNo = 2"), {rid}), 3);
  // The content begins with a zero byte, so the length is given explicitly on both sides; as a C
  // string it would be empty. This also shows that binary content passes both transports and
  // engines unchanged.
  EXPECT_EQ(Conn().QueryValue(MU("SELECT oContent FROM eip_email_attach WHERE iEmailId = ? AND iNo = 2"), {rid}).toByteArray(),
            QByteArray("\x00\x01\x02", 3));

  // "随机选择": no sender, no account.
  r = SendEmail({{MU("sReceiver"), MU("wangjg@example.com")}, {MU("sSender"), QString()}, {MU("附件数量"), 0}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_TRUE(Text(MU("SELECT sAccount FROM eip_email WHERE rid = (SELECT MAX(rid) FROM eip_email)")).isEmpty());
}

TEST_P(EipMailTest, BadTasksAreRefusedAndLeaveNothing) {
  // Half the limit plus one byte: each attachment alone is within the limit, but two together
  // exceed it, so only a check of the sum can refuse them.
  const QByteArray big(int(VelEipMail::kMaxAttachBytes / 2) + 1, 'x');
  // Each case breaks one rule, and the exact message shows that this rule caused the refusal. The
  // count must agree with the entries both ways: 1 without an entry and 0 with an entry are both
  // refused. "a@b;c@d" is treated as one wrong address, so a task has a single receiver.
  const struct {
    const char* name;
    std::map<QString, QVariant> session;
    const char* message;
  } cases[] = {
      {"bad receiver", {{MU("sReceiver"), MU("a@b\r\nBcc: c@d")}}, "邮件地址“a@b\r\nBcc: c@d”不正确。"},
      {"two receivers", {{MU("sReceiver"), MU("a@b;c@d")}}, "邮件地址“a@b;c@d”不正确。"},
      {"unknown sender", {{MU("sReceiver"), MU("a@b")}, {MU("sSender"), MU("x@y")}}, "发件人“x@y”不是启用的邮件帐户。"},
      {"count without entries", {{MU("sReceiver"), MU("a@b")}, {MU("附件数量"), 1}}, "附件数量与附件不符。"},
      {"entries beyond the count",
       {{MU("sReceiver"), MU("a@b")}, {MU("附件数量"), 0}, {MU("附件名称1"), MU("a.txt")}, {MU("附件内容1"), QByteArray("a")}},
       "附件数量与附件不符。"},
      {"over 20 MB",
       {{MU("sReceiver"), MU("a@b")},
        {MU("附件数量"), 2},
        {MU("附件名称1"), MU("a.bin")},
        {MU("附件内容1"), big},
        {MU("附件名称2"), MU("b.bin")},
        {MU("附件内容2"), big}},
       "附件总大小超过 20 MB。"},
  };
  // Taken once before the loop and compared after the last call, so a row left by any of the
  // refused calls shows up. Attachments are counted too, since they have a table of their own.
  const int tasks = Count(MU("SELECT COUNT(*) FROM eip_email")), attachments = Count(MU("SELECT COUNT(*) FROM eip_email_attach"));
  for (const auto& c : cases) {
    const TVelCallResult r = SendEmail(c.session);
    EXPECT_EQ(r.result, 0) << c.name;
    EXPECT_EQ(r.rststr, MU(c.message)) << c.name;
  }
  // Another function's name does not reach the mail outbox.
  const TVelCallResult r = SendEmail({{MU("sReceiver"), MU("a@b")}}, MU("办公管理-通讯录"));
  // Only the refusal is checked here, not its text; the counts below cover this call as well.
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(MU("SELECT COUNT(*) FROM eip_email")), tasks);
  EXPECT_EQ(Count(MU("SELECT COUNT(*) FROM eip_email_attach")), attachments);
}

TEST_P(EipMailTest, AnAccountPasswordIsSealedAndNeverAnswered) {
  const QString function = MU("办公管理-邮件帐户"), table = MU("eip_email_account");
  TVelCallResult r = Data(function, table, MU("insert"),
                          {{MU("会话信息.操作名称"), MU("增加")}, {MU("sName"), MU("外发")}, {MU("sEmail"), MU("out@example.com")},
                           {MU("sSmtpHost"), MU("smtp.example.com")}, {MU("iSmtpPort"), 587}, {MU("sSecurity"), MU("STARTTLS")},
                           {MU("sSmtpUser"), MU("out")}, {MU("sSmtpPassword"), MU("s3cret!")}, {MU("sEnabled"), MU("是")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const qint64 rid = Count(MU("SELECT MAX(rid) FROM eip_email_account"));
  // Read straight from the table, since the server's answers leave the password out.
  const QString sealed = Text(MU("SELECT sSmtpPassword FROM eip_email_account WHERE rid = ?"), {rid});
  EXPECT_TRUE(VelIsSealedSecret(sealed)) << sealed.toStdString();
  // Opening the sealed value must give back the exact password, so it is encrypted and not hashed:
  // a mail log-on needs the plain text.
  EXPECT_EQ(VelDecryptSecret(sealed), MU("s3cret!"));
  // The raw answer is searched as well as its fields, so the password would also be noticed under
  // another field name. An answer that holds no recordset passes the check below it.
  EXPECT_FALSE(r.rstrs.toByteArray().contains("s3cret")) << "the insert's answer";
  if (TVelRecordsetPtr answered = VarToRecordset(r.rstrs)) { EXPECT_FALSE(answered->HasField(MU("eip_email_account_sSmtpPassword"))); }

  // The list answers no password at all.
  r = Data(function, table, MU("query"), {{MU("wherestr"), MU("1 = 1")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  TVelRecordsetPtr list = VarToRecordset(r.rstrs);
  ASSERT_TRUE(list);
  // Both spellings are tried, with the table's prefix and without, because a query could answer a
  // field under either name.
  EXPECT_FALSE(list->HasField(MU("eip_email_account_sSmtpPassword")));
  EXPECT_FALSE(list->HasField(MU("sSmtpPassword")));

  // A change without a password keeps it; a sealed value sent back is kept
  // as it is; a new one is sealed.
  const auto update = [&](const QVariant& password) {
    // Each update also changes the SMTP host, so it is a real change of the account even when no
    // password is sent.
    std::map<QString, QVariant> s{{MU("会话信息.操作名称"), MU("修改")}, {MU("rid"), rid}, {MU("sSmtpHost"), MU("mail.example.com")}};
    // An invalid variant leaves the parameter out, while an empty string is sent as an empty
    // value; the two cases reach the server differently.
    if (password.isValid()) s[MU("sSmtpPassword")] = password;
    const TVelCallResult u = Data(function, table, MU("update"), s);
    EXPECT_EQ(u.result, 1) << u.rststr.toStdString();
    return Text(MU("SELECT sSmtpPassword FROM eip_email_account WHERE rid = ?"), {rid});
  };
  // These three must come before the new password, as they compare with the value sealed at the
  // insert. Absent, empty and already sealed all leave it unchanged. Sealing the sealed text again
  // would make the stored password open to that text instead of "s3cret!".
  EXPECT_EQ(update(QVariant()), sealed);
  EXPECT_EQ(update(QString()), sealed);
  EXPECT_EQ(update(sealed), sealed);
  EXPECT_EQ(VelDecryptSecret(update(MU("n3w"))), MU("n3w"));

  // A bad address or security is refused.
  r = Data(function, table, MU("update"), {{MU("会话信息.操作名称"), MU("修改")}, {MU("rid"), rid}, {MU("sEmail"), MU("no-at")}});
  // The message alone shows the refusal: a successful update would not answer with this text.
  EXPECT_EQ(r.rststr, MU("邮件地址“no-at”不正确。"));
  r = Data(function, table, MU("update"), {{MU("会话信息.操作名称"), MU("修改")}, {MU("rid"), rid}, {MU("sSecurity"), MU("TLS1")}});
  EXPECT_EQ(r.rststr, MU("安全连接只能是 STARTTLS、SSL 或 无。"));
}

// The TEST_P bodies run only through this line, four times each: two engines by two transports.
// EipMailRules needs no server or database, so it is a plain TEST and runs once.
VEL_INSTANTIATE_DORVANE_TEST(EipMailTest);

}  // namespace EipMail
