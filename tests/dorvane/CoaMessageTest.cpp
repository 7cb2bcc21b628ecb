// Internal messages, motto comments and the forum on the business server,
// both engines: senders, owners, posters and moments are the server's,
// receivers and topics are checked, read marks are the receiver's own, and
// the receiver of a message is told once the call commits.
#include "DorvaneFixture.h"

#include "VelTestClock.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "server/VelChatService.h"

#include <QDeadlineTimer>
#include <QTcpSocket>

namespace CoaMessageTests {

namespace {

// Sends messages, motto comments and forum posts as two logged-on users and checks both the call's
// answer and the stored rows. SetUp registers the functions the calls name and then fetches the
// two session tokens. The tests build their calls on Data, which turns a function name, an
// operation and a map of values into one sys_data call, and they read the tables back by direct
// SQL. Many calls claim a false sender, owner or poster on purpose, so that a stored row shows
// whose word counted. The last test also runs a chat service on a local socket and reads what it
// sends to the receiver.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Holds the two session tokens and, for the last test, the chat service. The token given to a
// helper decides who is acting; the names inside the values are mere claims.
class CoaMessageTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip or a fatal failure in the base leaves only the base's own SetUp, so it has to be
    // asked for here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    Function(U("办公管理-内部短信"), QStringLiteral("coa_message"), U("新短信\r\n回复\r\n转发\r\n查看"));
    Function(U("办公管理-座右铭"), QStringLiteral("coa_motto"), U("增加\r\n顶\r\n踩"));
    Function(U("办公管理-座右铭-评论"), QStringLiteral("coa_motto_comment"), QString());
    Function(U("办公管理-论坛"), QStringLiteral("coa_forum"), U("增加\r\n回复"));
    FAdmin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    FDemo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
  // The service goes before the base takes down what it set up. In tests that never started one,
  // reset() on the empty pointer does nothing.
  void TearDown() override {
    FService.reset();
    DorvaneTest::TearDown();
  }
  // Registers a function together with the data object it works on. The table name serves as the
  // data object's name as well, and Data relies on that when it fills in the table. The grants are
  // one text with a line for each operation.
  void Function(const QString& name, const QString& table, const QString& grants) {
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_data"),
                               {{"sDataName", table}, {"sKind", U("实体")}, {"sCaption", name}, {"sTableName", table}});
    VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("sys_function"),
                               {{"sSystem", U("办公管理")}, {"sFunction", name}, {"sCaption", name}, {"sDataName", table},
                                {"sEnabled", U("是")}, {"iLevel", 0}, {"sGrant", grants}});
  }
  // A data-object call of a function as the token's user.
  TVelCallResult Data(const QString& token, const QString& function, const QString& method, const QString& op,
                      std::map<QString, QVariant> values) {
    // Set after the caller's values, so the op argument wins over an operation name in the map.
    values[QStringLiteral("会话信息.操作名称")] = op;
    // The data object is looked up from the function's row, so a test names just the function. It
    // must have been registered by Function first, as the first row is read without a check.
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT sDataName FROM sys_function WHERE sFunction = ?"), {function});
    rs->First();
    const QString data = rs->AsString(0);
    // A table given by the caller stays; otherwise the data object's name is used, which is also
    // its table here.
    if (!values.count(QStringLiteral("会话信息.操作表名"))) values[QStringLiteral("会话信息.操作表名")] = data;
    const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {QStringLiteral("用户信息.会话令牌"), token},
                                    {QStringLiteral("功能信息.功能名称"), function},
                                    {QStringLiteral("功能信息.数据名称"), data},
                                    {QStringLiteral("数据信息.数据名称"), data},
                                    {QStringLiteral("数据信息.表名"), data}});
    return Invoke(QStringLiteral("sys_data"), method, global, {}, Params(values));
  }
  // One copy of a message as the client's send handler writes it.
  TVelCallResult SendCopy(const QString& token, const QString& kind, const QString& receiver, std::map<QString, QVariant> extra = {}) {
    // The defaults claim the administrator as sender whichever token is used, and give the status
    // that suits the kind: 已阅 for an outbox copy, 待阅 for any other.
    std::map<QString, QVariant> v{{"sKind", kind},
                                  {"sSender", U("系统管理员")},
                                  {"sReceiver", receiver},
                                  {"sStatus", kind == U("发件箱") ? U("已阅") : U("待阅")},
                                  {"sCaption", U("周会")},
                                  {"sContent", U("周会改到周五")},
                                  {"sImportant", U("一般")},
                                  {"sUrgency", U("一般")}};
    // Applied last, so an extra value replaces a default, even sKind. The status default was
    // worked out from the kind argument before that and does not follow.
    for (const auto& [k, value] : extra) v[k] = value;
    return Data(token, U("办公管理-内部短信"), QStringLiteral("insert"), U("增加"), v);
  }
  // The highest rid stands for the row just inserted, so call it right after the insert and before
  // the next one.
  qint64 LastRid(const QString& table) {
    TVelRecordsetPtr rs = Conn().QueryNative(QStringLiteral("SELECT MAX(rid) FROM %1").arg(table));
    rs->First();
    return rs->AsInteger(0);
  }
  QString FAdmin, FDemo;
  // Filled only by TheReceiverIsToldAfterTheCommitOnly and released in TearDown.
  std::unique_ptr<TVelChatService> FService;
};

// Three copies are stored, three sends are refused, and then two users list what they own.
TEST_P(CoaMessageTest, CopiesAreWrittenAsTheServerSays) {
  // demo claims to be the administrator and to own the outbox copy of
  // someone else; the server makes him the sender and the owner.
  // The outbox copy names its receivers that are users, each once.
  TVelCallResult r = SendCopy(FDemo, U("发件箱"), U("销售经理;无此人；销售经理;系统管理员"), {{"hOwner", U("销售经理")}, {"sStatus", U("待阅")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_message_sSender")), QStringList{U("演示用户")});
  // The four names sent, split by both ; and the full-width ；, come down to two: 无此人 is no user
  // and the second 销售经理 is a repeat. The rest is joined by the plain semicolon. The status sent
  // was 待阅 and is stored as 已阅.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_message WHERE sKind = ? AND sSender = ? AND sReceiver = ? AND sStatus = ? "
                                 "AND hOwner = ?"),
                  {U("发件箱"), U("演示用户"), U("销售经理;系统管理员"), U("已阅"), U("演示用户")}),
            1);
  // "a;;b": the client skips the empty item, two inbox copies, each the
  // receiver's own and 待阅 whatever was sent.
  for (const QString& to : {U("系统管理员"), U("销售经理")}) {
    r = SendCopy(FDemo, U("收件箱"), to, {{"sStatus", U("已阅")}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  // Comparing hOwner and hCreater with sReceiver row by row lets one count of 2 cover both
  // receivers.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_message WHERE sKind = ? AND sSender = ? AND sStatus = ? AND hOwner = sReceiver "
                                 "AND hCreater = sReceiver"),
                  {U("收件箱"), U("演示用户"), U("待阅")}),
            2);
  struct Case {
    QString Kind, Receiver, Error;
  };
  // Each case has one thing wrong. The empty receiver is reported with empty quotes, and 草稿 goes
  // with an existing user so that the kind alone is at fault.
  for (const Case& c : {Case{U("收件箱"), U("某人"), U("收件人“某人”不存在。")}, Case{U("收件箱"), QString(), U("收件人“”不存在。")},
                        Case{U("草稿"), U("系统管理员"), U("短信类别只能是“发件箱”或“收件箱”。")}}) {
    r = SendCopy(FDemo, c.Kind, c.Receiver);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, c.Error);
  }
  // One outbox and two inbox copies; the three refused sends left no row.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_message")), 3);

  // Each reads only their own copies: Admin his inbox copy, demo his outbox one.
  r = Data(FAdmin, U("办公管理-内部短信"), QStringLiteral("query"), U("查询"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The outbox copy names the administrator among its receivers, yet he does not get it: ownership
  // decides, not the receiver column. The copy of 销售经理 appears in neither list.
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_message_sKind")), QStringList{U("收件箱")});
  r = Data(FDemo, U("办公管理-内部短信"), QStringLiteral("query"), U("查询"), {});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_message_sKind")), QStringList{U("发件箱")});
}

TEST_P(CoaMessageTest, OnlyTheReceiverMarksAMessageRead) {
  ASSERT_EQ(SendCopy(FAdmin, U("收件箱"), U("演示用户")).result, 1);
  const qint64 rid = LastRid(QStringLiteral("coa_message"));
  // Sends the whole record back as it was stored, with the status alone changed to 已阅. Whatever a
  // test puts in extra is then the only other difference.
  const auto mark = [&](const QString& token, std::map<QString, QVariant> extra) {
    std::map<QString, QVariant> v{{"rid", rid},         {"sKind", U("收件箱")},     {"sSender", U("系统管理员")}, {"sReceiver", U("演示用户")},
                                  {"sStatus", U("已阅")}, {"sCaption", U("周会")}, {"sContent", U("周会改到周五")}, {"sImportant", U("一般")},
                                  {"sUrgency", U("一般")}};
    for (const auto& [k, value] : extra) v[k] = value;
    return Data(token, U("办公管理-内部短信"), QStringLiteral("update"), U("修改"), v);
  };
  // Neither the sender nor a changed text.
  EXPECT_EQ(mark(FAdmin, {}).result, 0);
  EXPECT_EQ(mark(FDemo, {{"sContent", U("改过的")}}).result, 0);
  // Both refused calls left the one copy unread.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_message WHERE sStatus = ?"), {U("待阅")}), 1);
  const TVelCallResult r = mark(FDemo, {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // Status and text are tested on the same row, so marking it read must not have touched the
  // content.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_message WHERE sStatus = ? AND sContent = ?"), {U("已阅"), U("周会改到周五")}), 1);
  // Nor is an outbox copy changed by its sender.
  ASSERT_EQ(SendCopy(FAdmin, U("发件箱"), QString()).result, 1);
  // This copy was accepted with an empty receiver, for which an inbox copy is refused.
  const qint64 out = LastRid(QStringLiteral("coa_message"));
  // Here the caller owns the copy and still may not set it from 已阅 back to 待阅.
  EXPECT_EQ(Data(FAdmin, U("办公管理-内部短信"), QStringLiteral("update"), U("修改"),
                 {{"rid", out}, {"sKind", U("发件箱")}, {"sSender", U("系统管理员")}, {"sStatus", U("待阅")}, {"sCaption", U("周会")},
                  {"sContent", U("周会改到周五")}})
                .result,
            0);
}

TEST_P(CoaMessageTest, MottoCommentsAreTheCallersTopOrDown) {
  // Written straight to the table, since the motto is just something for the comments to point at.
  VelSuiteBuilder::InsertRow(Conn(), QStringLiteral("coa_motto"), {{"sMotto", U("天道酬勤")}, {"sPerson", U("系统管理员")}});
  const qint64 motto = LastRid(QStringLiteral("coa_motto"));
  // Calls with demo's token but claims the administrator as the person; the count below finds the
  // rows under demo's name.
  const auto comment = [&](const QString& evaluate, qint64 id) {
    return Data(FDemo, U("办公管理-座右铭-评论"), QStringLiteral("insert"), U("增加"),
                {{"iMottoId", id}, {"sPerson", U("系统管理员")}, {"sEvaluate", evaluate}});
  };
  // Each click is one more comment.
  for (const QString& e : {U("顶"), U("顶"), U("踩")}) {
    const TVelCallResult r = comment(e, motto);
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  // Three rows for one person and one motto, two of them the same 顶, so a repeat is neither merged
  // nor refused.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_motto_comment WHERE sPerson = ? AND iMottoId = ?"), {U("演示用户"), motto}), 3);
  TVelCallResult r = comment(U("赞"), motto);
  EXPECT_EQ(r.rststr, U("评论只能是“顶”或“踩”。"));
  // The motto has the highest rid in its table, so a number 100 above it cannot exist.
  r = comment(U("顶"), motto + 100);
  EXPECT_EQ(r.rststr, U("座右铭不存在或已被删除。"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_motto_comment")), 3);
}

TEST_P(CoaMessageTest, ForumRepliesNameATopicAndCarryThePostersStamp) {
  // The server's stamps are compared to the second below, so the clock has to stand still before
  // the first post.
  TVelFixedClock clock(2026, 3, 2, 9, 0, 0);
  // Gives demo a face that differs from the one each post sends, so the answer shows which of the
  // two was used.
  Conn().ExecuteNative(QStringLiteral("UPDATE sys_user SET sFace = ? WHERE sUserName = ?"), {U("默认\\红衣"), U("演示用户")});
  // Each post claims the administrator, another face and a moment in 2020. None of these may turn
  // up in the answer checked below.
  const auto post = [&](const QString& token, qint64 parent, const QByteArray& content, std::map<QString, QVariant> extra = {}) {
    std::map<QString, QVariant> v{{"iParentId", parent}, {"sCaption", U("主题")}, {"oContent", content}, {"sPerson", U("系统管理员")},
                                  {"sFace", U("H")},     {"dTrxDate", QStringLiteral("2020-01-01")}, {"tTrxTime", QStringLiteral("00:00:00")}};
    for (const auto& [k, value] : extra) v[k] = value;
    return Data(token, U("办公管理-论坛"), QStringLiteral("insert"), U("增加"), v);
  };
  // Parent 0 makes the post a topic; a reply gives the topic's rid instead.
  TVelCallResult r = post(FAdmin, 0, "<p>topic</p>");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const qint64 topic = LastRid(QStringLiteral("coa_forum"));
  clock.Set(QDateTime(QDate(2026, 3, 2), QTime(9, 5, 0)));
  r = post(FDemo, topic, "<p>second</p>");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_forum_sPerson")), QStringList{U("演示用户")});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_forum_sFace")), QStringList{U("默认\\红衣")});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_forum_dTrxDate")), QStringList{QStringLiteral("2026-03-02")});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_forum_tTrxTime")), QStringList{QStringLiteral("09:05:00")});
  const qint64 reply = LastRid(QStringLiteral("coa_forum"));
  // The clock goes back from 09:05 to 09:01, so the reply stored later has the earlier time.
  // Without this, order by time and order by rid would look the same.
  clock.Set(QDateTime(QDate(2026, 3, 2), QTime(9, 1, 0)));
  ASSERT_EQ(post(FAdmin, topic, "<p>first</p>").result, 1);

  // A reply under a reply, a missing topic and an oversized post are refused.
  struct Case {
    qint64 Parent;
    QByteArray Content;
    QString Error;
  };
  // The first parent exists but is itself a reply. The last content is 1,048,577 bytes, one more
  // than the limit, under a valid topic.
  for (const Case& c : {Case{reply, "x", U("主题不存在或已被删除。")}, Case{topic + 100, "x", U("主题不存在或已被删除。")},
                        Case{topic, QByteArray(1024 * 1024 + 1, 'x'), U("帖子内容超过 1 MB，不能保存。")}}) {
    r = post(FDemo, c.Parent, c.Content);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, c.Error);
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_forum")), 3);

  // The thread: the topic, then the replies by time, from the topic or a reply.
  for (qint64 from : {topic, reply}) {
    r = Data(FDemo, U("办公管理-论坛"), QStringLiteral("query"), U("论坛内容"), {{"rid", from}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    // Sorted by rid the times would read 09:00, 09:05, 09:01.
    EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_forum_tTrxTime")),
              (QStringList{QStringLiteral("09:00:00"), QStringLiteral("09:01:00"), QStringLiteral("09:05:00")}));
  }
  // A change keeps the poster and the moment.
  r = Data(FDemo, U("办公管理-论坛"), QStringLiteral("update"), U("修改"),
           {{"rid", reply}, {"iParentId", 0}, {"oContent", QByteArray("<p>edited</p>")}, {"sPerson", U("系统管理员")}, {"tTrxTime", QStringLiteral("23:59:59")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The parent is kept too, although 0 was sent, so a reply cannot be turned into a topic. The
  // time is neither the 23:59:59 sent nor the clock's 09:01 at the change.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_forum WHERE rid = ? AND iParentId = ? AND sPerson = ? AND tTrxTime = ?"),
                  {reply, topic, U("演示用户"), QStringLiteral("09:05:00")}),
            1);
}

TEST_P(CoaMessageTest, TheReceiverIsToldAfterTheCommitOnly) {
  if (IsTcp()) GTEST_SKIP() << "the chat service is the transport here";
  auto server = ServerFor(Suite());
  // The lambda holds its own copy of server, so the factory can go on handing out that same object
  // after this function has returned.
  VelBusinessServer::SetLocalFactory([server]() -> TVelBusinessServerPtr { return server; });
  FService = std::make_unique<TVelChatService>();
  FService->SetGlobalParamstr(Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()}, {QStringLiteral("帐套信息.帐套位置"), QString()}}));
  // Port 0 leaves the choice of a free port to the system; ListeningPort tells the client which
  // one it became.
  FService->SetPort(0);
  ASSERT_TRUE(FService->Start());
  QTcpSocket demo;
  demo.connectToHost(QStringLiteral("127.0.0.1"), FService->ListeningPort());
  ASSERT_TRUE(demo.waitForConnected(60000));
  // The client introduces itself with two lines, the user name and that user's session token.
  demo.write((U("演示用户") + QStringLiteral("\r\n") + FDemo + QStringLiteral("\r\n")).toUtf8());
  demo.flush();
  QByteArray got;
  // Reads for the whole time given instead of stopping at the first data, so that later or
  // unwanted messages are caught as well.
  const auto readFor = [&](int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
      if (demo.waitForReadyRead(50)) got += demo.readAll();
  };
  // Takes in whatever the service sends on connecting; it is then thrown away so that the checks
  // see just what the two sends cause.
  readFor(500);
  got.clear();
  // A refused send tells nobody; a stored one tells the receiver.
  EXPECT_EQ(SendCopy(FAdmin, U("收件箱"), U("演示用户"), {{"sCaption", U("不行")}, {"sKind", U("草稿")}}).result, 0);
  ASSERT_EQ(SendCopy(FAdmin, U("收件箱"), U("演示用户"), {{"sCaption", U("周会改到周五")}}).result, 1);
  // The long limit matters only on failure, as the loop ends with the first NOTICE.
  QDeadlineTimer deadline(60000);
  while (!got.contains("NOTICE") && !deadline.hasExpired())
    if (demo.waitForReadyRead(50)) got += demo.readAll();
  // Gives the rest of the message time to arrive, and a second notice time to show itself.
  readFor(200);
  // Decoded once all bytes are in, because a read may end in the middle of a Chinese character.
  const QString text = QString::fromUtf8(got);
  EXPECT_TRUE(text.contains(U("NOTICE\r\n内部短信\r\n系统管理员：周会改到周五\r\n"))) << text.toStdString();
  EXPECT_FALSE(text.contains(U("不行")));
  // Exactly one notice for two sends: the stored copy's, with nothing from the refused one.
  EXPECT_EQ(text.count(QStringLiteral("NOTICE")), 1);
}

VEL_INSTANTIATE_DORVANE_TEST(CoaMessageTest);

}  // namespace CoaMessageTests
