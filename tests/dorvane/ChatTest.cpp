// Chat on the business server and through velmor-server's chat service,
// both engines: messages are stored as the log-on user, the conversation
// queries read only the caller's own conversations, and the service admits
// only peers whose token belongs to the name they give, relays messages at
// once, keeps its limits and passes on user notices after a commit.
#include "DorvaneFixture.h"

#include "VelTestClock.h"
#include "core/VelChatFrames.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "server/VelChatService.h"

#include <QDeadlineTimer>
#include <QTest>
#include <QTcpSocket>
#include <mutex>

namespace ChatTests {

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }
const QString kChat = QStringLiteral("coa_chat");

// One peer of the chat service, read as the tests need it.
class TPeer {
public:
  bool Open(quint16 port) {
    FSocket.connectToHost(QStringLiteral("127.0.0.1"), port);
    return FSocket.waitForConnected(60000);
  }
  void Send(const QByteArray& bytes) {
    FSocket.write(bytes);
    FSocket.flush();
    FSocket.waitForBytesWritten(60000);
  }
  void Hello(const QString& name, const QString& token, bool window = true) {
    Send((window ? VelChatFrames::Line(QStringLiteral("ONLINE")) : QByteArray()) + VelChatFrames::Line(name) +
         VelChatFrames::Line(token));
  }
  void Chat(const QString& to, const QByteArray& content) {
    Send(VelChatFrames::Line(QStringLiteral("CHAT")) + VelChatFrames::Line(to) + VelChatFrames::Stream(content));
  }
  // The next line, or "<none>" when none comes in time.
  QString Line(int ms = 60000) {
    QDeadlineTimer deadline(ms);
    QString line;
    for (;;) {
      if (FReader.NextLine(line)) return line;
      if (deadline.hasExpired() || !Fill(deadline)) return QStringLiteral("<none>");
    }
  }
  QByteArray Bytes(qint64 n, int ms = 60000) {
    QDeadlineTimer deadline(ms);
    QByteArray bytes;
    while (!FReader.NextBytes(n, bytes))
      if (deadline.hasExpired() || !Fill(deadline)) return QByteArray();
    return bytes;
  }
  // Reads up to the command (skipping others) and answers its list block.
  QStringList List(const QString& head) {
    for (QString l = Line(); l != QLatin1String("<none>"); l = Line())
      if (l == head) {
        EXPECT_EQ(Line(), QStringLiteral("STRINGBEGIN"));
        QStringList items;
        for (QString i = Line(); i != QLatin1String("STRINGEND") && i != QLatin1String("<none>"); i = Line()) items << i;
        return items;
      }
    return {QStringLiteral("<none>")};
  }
  // Reads up to a "CHAT" and answers sender, the time line (windows) and content.
  QStringList NextChat(bool window = true) {
    for (QString l = Line(); l != QLatin1String("<none>"); l = Line())
      if (l == QLatin1String("CHAT")) {
        QStringList out{Line()};
        if (window) out << Line();
        EXPECT_EQ(Line(), QStringLiteral("STREAM"));
        out << QString::fromUtf8(Bytes(Line().toLongLong()));
        return out;
      }
    return {};
  }
  bool Closed(int ms = 60000) {
    if (FSocket.state() == QAbstractSocket::UnconnectedState) return true;
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
      if (!FSocket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) {
        if (FSocket.state() == QAbstractSocket::UnconnectedState) return true;
        if (FSocket.error() == QAbstractSocket::RemoteHostClosedError) return true;
      } else {
        FReader.Append(FSocket.readAll());
      }
    }
    return FSocket.state() == QAbstractSocket::UnconnectedState;
  }
  QTcpSocket& Socket() { return FSocket; }

private:
  bool Fill(const QDeadlineTimer& deadline) {
    if (FSocket.bytesAvailable() == 0 && !FSocket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())))) return false;
    FReader.Append(FSocket.readAll());
    return true;
  }
  QTcpSocket FSocket;
  TVelChatReader FReader;
};

}  // namespace

class ChatTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Row("sys_data", {{"sDataName", kChat}, {"sKind", U("实体")}, {"sCaption", U("内部聊天")}, {"sTableName", kChat}});
    Row("sys_function", {{"sSystem", U("办公管理")}, {"sFunction", U("办公管理-内部聊天")}, {"sCaption", U("内部聊天")},
                         {"sDataName", kChat}, {"sEnabled", U("是")}, {"iLevel", 1}, {"sGrant", QString()}});
    FAdmin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    FDemo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  }
  void TearDown() override {
    FService.reset();
    DorvaneTest::TearDown();
  }
  void Row(const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); }

  TVelCallResult Send(const QString& token, const QString& to, const QByteArray& content) {
    return Call(QStringLiteral("sys_chat_history"), QStringLiteral("Insert"),
                Params({{QStringLiteral("sReceiver"), to}, {QStringLiteral("oContent"), content}}), {}, token);
  }
  // A data-object call of the chat function as the token's user.
  TVelCallResult Conversation(const QString& token, const QString& method, const QString& op, std::map<QString, QVariant> values) {
    values[QStringLiteral("会话信息.操作名称")] = op;
    const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {QStringLiteral("用户信息.会话令牌"), token},
                                    {QStringLiteral("功能信息.功能名称"), U("办公管理-内部聊天")},
                                    {QStringLiteral("功能信息.数据名称"), kChat},
                                    {QStringLiteral("数据信息.数据名称"), kChat},
                                    {QStringLiteral("数据信息.表名"), kChat}});
    return Invoke(QStringLiteral("sys_data"), method, global, {}, Params(values));
  }
  // The chat service on a free port, calling this suite's business server.
  quint16 StartService(int HelloMs = TVelChatService::kHelloMs, int MaxConnections = TVelChatService::kMaxConnections) {
    auto server = ServerFor(Suite());
    VelBusinessServer::SetLocalFactory([server]() -> TVelBusinessServerPtr { return server; });
    FService = std::make_unique<TVelChatService>();
    FService->SetOnLog([this](TVelService*, const QString& line, bool) {
      std::lock_guard<std::mutex> lock(FLogMutex);
      FLog << line;
    });
    FService->SetLimits(HelloMs, MaxConnections);
    FService->SetGlobalParamstr(Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()}, {QStringLiteral("帐套信息.帐套位置"), QString()}}));
    FService->SetPort(0);
    EXPECT_TRUE(FService->Start());
    return FService->ListeningPort();
  }

  // The service's log lines so far.
  QStringList LogLines() {
    std::lock_guard<std::mutex> lock(FLogMutex);
    return FLog;
  }

  QString FAdmin, FDemo;
  std::unique_ptr<TVelChatService> FService;
  std::mutex FLogMutex;
  QStringList FLog;
};

TEST_P(ChatTest, MessagesAreStoredAsTheLogOnUserAndReadOnlyByThePair) {
  TVelFixedClock clock(2026, 3, 2, 9, 0, 0);
  // The name the caller claims is not the sender: the session's user is.
  TVelCallResult r = Call(QStringLiteral("sys_chat_history"), QStringLiteral("Insert"),
                          Params({{QStringLiteral("sReceiver"), U("系统管理员")}, {QStringLiteral("oContent"), QByteArray("<p>你好</p>")}}),
                          {}, FDemo);
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(ParamText(r.rstrs, QStringLiteral("dTrxDate")), QStringLiteral("2026-03-02"));
  EXPECT_EQ(ParamText(r.rstrs, QStringLiteral("tTrxTime")), QStringLiteral("09:00:00"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_chat WHERE sSender = ? AND sReceiver = ? AND sStatus = ?"),
                  {U("演示用户"), U("系统管理员"), U("未读")}),
            1);

  struct Case {
    QString To;
    QByteArray Content;
    QString Error;
  };
  for (const Case& c : {Case{U("某人"), "x", U("用户“某人”不存在。")},
                        Case{U("系统管理员"), QByteArray(1024 * 1024 + 1, 'x'), U("消息内容超过 1 MB，不能发送。")}}) {
    r = Send(FDemo, c.To, c.Content);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, c.Error);
  }
  // Nobody writes the table through the data object.
  r = Conversation(FDemo, QStringLiteral("insert"), U("增加"), {{"sSender", U("系统管理员")}, {"sReceiver", U("演示用户")}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_chat")), 1);

  // Admin: demo is pending; the pair's unread message.
  r = Conversation(FAdmin, QStringLiteral("query"), U("需要处理"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sSender")), QStringList{U("演示用户")});
  // Whatever sReceiver says, the reader is the caller: demo reads nothing
  // of what he sent to Admin.
  r = Conversation(FDemo, QStringLiteral("query"), U("未读消息"), {{"sSender", U("演示用户")}, {"sReceiver", U("系统管理员")}});
  EXPECT_TRUE(AnswerColumn(r.rstrs, QStringLiteral("sSender")).isEmpty());
  r = Conversation(FAdmin, QStringLiteral("query"), U("未读消息"), {{"sSender", U("演示用户")}});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("tTrxTime")), QStringList{QStringLiteral("09:00:00")});

  // A message arriving after the unread query stays unread when the shown
  // ones are marked.
  clock.Set(QDateTime(QDate(2026, 3, 2), QTime(9, 0, 5)));
  ASSERT_EQ(Send(FDemo, U("系统管理员"), "<p>还在吗</p>").result, 1);
  r = Conversation(FAdmin, QStringLiteral("insert"), U("处理消息"), {{"sSender", U("演示用户")}, {"sUntil", QStringLiteral("2026-03-02 09:00:00")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  r = Conversation(FAdmin, QStringLiteral("query"), U("未读消息"), {{"sSender", U("演示用户")}});
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("tTrxTime")), QStringList{QStringLiteral("09:00:05")});

  // Admin answers; the history holds both directions in order, for either
  // side, and nothing of other pairs.
  ASSERT_EQ(Send(FAdmin, U("演示用户"), "<p>在</p>").result, 1);
  ASSERT_EQ(Send(FAdmin, U("销售经理"), "<p>别人</p>").result, 1);
  for (const QString& token : {FAdmin, FDemo}) {
    const QString other = token == FAdmin ? U("演示用户") : U("系统管理员");
    r = Conversation(token, QStringLiteral("query"), U("聊天记录"), {{"sSender", other}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("sSender")), (QStringList{U("演示用户"), U("演示用户"), U("系统管理员")}));
  }
  // The plain list of the function shows only what the caller received.
  r = Conversation(FDemo, QStringLiteral("query"), U("查询"), {});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("coa_chat_sSender")), QStringList{U("系统管理员")});
}

TEST_P(ChatTest, WindowsChatThroughTheServiceAndSeeWhoIsOnline) {
  if (IsTcp()) GTEST_SKIP() << "the service is the transport here";
  const quint16 port = StartService();
  ASSERT_NE(port, 0);
  TPeer admin, demo;
  ASSERT_TRUE(admin.Open(port));
  admin.Hello(U("系统管理员"), FAdmin);
  EXPECT_EQ(admin.List(QStringLiteral("USERLIST")), QStringList{U("系统管理员")});
  ASSERT_TRUE(demo.Open(port));
  demo.Hello(U("演示用户"), FDemo);
  EXPECT_EQ(demo.List(QStringLiteral("USERLIST")).size(), 2);
  EXPECT_EQ(admin.List(QStringLiteral("USERLIST")).size(), 2);

  demo.Chat(U("系统管理员"), QByteArray("<p>你好</p>"));
  const QStringList got = admin.NextChat();
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(got[0], U("演示用户"));
  EXPECT_EQ(got[1].size(), 19);
  EXPECT_EQ(got[2], U("<p>你好</p>"));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_chat WHERE sSender = ? AND sStatus = ?"), {U("演示用户"), U("未读")}), 1);

  // A message to an unknown user comes back as CHATERROR.
  demo.Chat(U("某人"), QByteArray("x"));
  QString l;
  do l = demo.Line(); while (l != QLatin1String("CHATERROR") && l != QLatin1String("<none>"));
  EXPECT_EQ(demo.Line(), U("用户“某人”不存在。"));

  // Admin leaves: demo's list loses him.
  admin.Send(VelChatFrames::Line(QStringLiteral("OFFLINE")));
  EXPECT_EQ(demo.List(QStringLiteral("USERLIST")), QStringList{U("演示用户")});
}

TEST_P(ChatTest, ForgedNamesAndOversizedMessagesAreRefused) {
  if (IsTcp()) GTEST_SKIP() << "the service is the transport here";
  const quint16 port = StartService();
  // demo's token under Admin's name, a made-up token and none at all: each
  // is refused with its reason, which the log names too, never the token.
  struct Case {
    QString Token;
    QString Reason;
  };
  for (const Case& c : {Case{FDemo, U("登录令牌属于另一用户。")}, Case{QStringLiteral("nonsense"), U("您尚未登录或登录已失效，请重新登录。")},
                        Case{QString(), U("未提供登录令牌。")}}) {
    TPeer forged;
    ASSERT_TRUE(forged.Open(port));
    forged.Hello(U("系统管理员"), c.Token);
    forged.Chat(U("演示用户"), "forged");
    EXPECT_EQ(forged.Line(), QStringLiteral("REFUSED"));
    EXPECT_EQ(forged.Line(), c.Reason);
    EXPECT_TRUE(forged.Closed());
    EXPECT_TRUE(LogLines().contains(U("拒绝用户“系统管理员”的连接：") + c.Reason)) << LogLines().join(u'|').toStdString();
  }
  EXPECT_FALSE(LogLines().join(u'|').contains(FDemo));
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM coa_chat")), 0);

  // A block over 1 MiB closes that connection only.
  TPeer admin, demo, big;
  ASSERT_TRUE(admin.Open(port));
  admin.Hello(U("系统管理员"), FAdmin);
  ASSERT_TRUE(demo.Open(port));
  demo.Hello(U("演示用户"), FDemo);
  ASSERT_TRUE(big.Open(port));
  big.Hello(U("演示用户"), FDemo);
  big.Send(VelChatFrames::Line(QStringLiteral("CHAT")) + VelChatFrames::Line(U("系统管理员")) + VelChatFrames::Line(QStringLiteral("STREAM")) +
           VelChatFrames::Line(QString::number(TVelChatService::kMaxStream + 1)));
  EXPECT_TRUE(big.Closed());
  demo.Chat(U("系统管理员"), "<p>still here</p>");
  const QStringList got = admin.NextChat();
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(got[2], QStringLiteral("<p>still here</p>"));
}

// A window opened minutes into the session, after a pause with no call,
// is admitted with the log-on's token: its admission is the session's first
// call in a while and writes the last-seen stamp.
TEST_P(ChatTest, AWindowOpenedMinutesIntoTheSessionIsAdmitted) {
  if (IsTcp()) GTEST_SKIP() << "the service is the transport here";
  const quint16 port = StartService();
  for (int minutes : {2, 7, 30}) {
    TVelFixedClock clock(QDateTime::currentDateTime().addSecs(minutes * 60));
    TPeer demo;
    ASSERT_TRUE(demo.Open(port));
    demo.Hello(U("演示用户"), FDemo);
    EXPECT_EQ(demo.List(QStringLiteral("USERLIST")), QStringList{U("演示用户")}) << minutes << " minutes in";
    TPeer main;
    ASSERT_TRUE(main.Open(port));
    main.Hello(U("演示用户"), FDemo, false);
    EXPECT_FALSE(main.Closed(300)) << minutes << " minutes in";
  }
}

// A desktop's token is admitted for as long as its log-on lives, whatever
// else logs on meanwhile: a log-on made after the service's first check, a
// second log-on of the same user from another program, checks minutes
// apart; windows and main windows alike, the log-ons made through either
// transport. A log-off ends its own token only, and a peer announcing it
// is told so.
TEST_P(ChatTest, ATokenIsAdmittedWhileItsLogOnLives) {
  const quint16 port = StartService();
  std::vector<std::unique_ptr<TPeer>> peers;
  // The first line the service answers a hello with.
  const auto hello = [&](const QString& name, const QString& token, bool window) {
    peers.push_back(std::make_unique<TPeer>());
    if (!peers.back()->Open(port)) return QStringLiteral("<no connection>");
    peers.back()->Hello(name, token, window);
    return peers.back()->Line();
  };
  const QString admin = U("系统管理员"), demo = U("演示用户");
  ASSERT_EQ(hello(admin, FAdmin, true), QStringLiteral("USERLIST"));
  const QString late = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  for (int minutes : {0, 3, 9}) {
    TVelFixedClock clock(QDateTime::currentDateTime().addSecs(minutes * 60));
    const QString other = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    for (const QString& token : {FDemo, late, other})
      for (bool window : {true, false})
        EXPECT_EQ(hello(demo, token, window), window ? QStringLiteral("USERLIST") : QStringLiteral("ONLINEUSERS"))
            << minutes << " minutes in, " << (token == FDemo ? "first" : token == late ? "late" : "other") << " log-on";
  }
  const TVelCallResult off = Call(QStringLiteral("sys_system"), QStringLiteral("Logout"), {}, {}, late);
  ASSERT_EQ(off.result, 1) << off.rststr.toStdString();
  EXPECT_EQ(hello(demo, late, true), QStringLiteral("REFUSED"));
  EXPECT_EQ(peers.back()->Line(), U("您尚未登录或登录已失效，请重新登录。"));
  EXPECT_EQ(hello(demo, FDemo, true), QStringLiteral("USERLIST"));
}

// A peer that does not name itself in time is dropped; beyond the cap a
// new connection is closed at once, and taken again once a place is free.
TEST_P(ChatTest, SilentPeersAreDroppedAndConnectionsCapped) {
  if (IsTcp()) GTEST_SKIP() << "the service is the transport here";
  const quint16 port = StartService(1500, 2);
  TPeer admin, silent, third;
  ASSERT_TRUE(admin.Open(port));
  admin.Hello(U("系统管理员"), FAdmin);
  EXPECT_EQ(admin.List(QStringLiteral("USERLIST")), QStringList{U("系统管理员")});
  ASSERT_TRUE(silent.Open(port));
  ASSERT_TRUE(third.Open(port));
  EXPECT_TRUE(third.Closed(5000)) << "the third connection is over the cap";
  EXPECT_TRUE(silent.Closed()) << "no name within the hello time";
  EXPECT_FALSE(admin.Closed(300)) << "a named peer stays";
  // A place is free again: a new peer is taken and may name itself.
  TPeer demo;
  ASSERT_TRUE(demo.Open(port));
  demo.Hello(U("演示用户"), FDemo);
  EXPECT_EQ(demo.List(QStringLiteral("USERLIST")).size(), 2);
  EXPECT_EQ(FService->ConnectionCount(), 2);
}

TEST_P(ChatTest, APeerThatNeverReadsIsDroppedWhileOthersGoOn) {
  if (IsTcp()) GTEST_SKIP() << "the service is the transport here";
  const QString manager = LogOn(QStringLiteral("manager"), QStringLiteral("manager1"));
  const quint16 port = StartService();
  TPeer admin, sleeper, other;
  ASSERT_TRUE(sleeper.Open(port));
  sleeper.Socket().setReadBufferSize(4096);
  sleeper.Hello(U("演示用户"), FDemo);
  ASSERT_TRUE(admin.Open(port));
  admin.Hello(U("系统管理员"), FAdmin);
  ASSERT_TRUE(other.Open(port));
  other.Hello(U("销售经理"), manager);
  EXPECT_EQ(other.List(QStringLiteral("USERLIST")).size(), 3);
  // Pushes pile up for the sleeper until it is dropped.
  const QByteArray big(900 * 1024, 'x');
  QDeadlineTimer deadline(60000);
  while (FService->ConnectionCount() == 3 && !deadline.hasExpired()) {
    admin.Chat(U("演示用户"), big);
    QTest::qWait(20);
  }
  EXPECT_EQ(FService->ConnectionCount(), 2);
  // The other two still talk, and see the sleeper gone.
  EXPECT_EQ(other.List(QStringLiteral("USERLIST")).size(), 2);
  admin.Chat(U("销售经理"), "<p>go on</p>");
  const QStringList got = other.NextChat();
  ASSERT_EQ(got.size(), 3);
  EXPECT_EQ(got[2], QStringLiteral("<p>go on</p>"));
}

TEST_P(ChatTest, CommunicatorsGetNoticesOfCommittedCallsOnly) {
  if (IsTcp()) GTEST_SKIP() << "the service is the transport here";
  TVelModuleOperation op;
  op.Name = U("测试通知");
  op.Table = kChat;
  op.Handler = [](TVelCallContext& c, const TVelModuleCall&) -> TVelRecordsetPtr {
    VelQueueUserNotice(U("演示用户"), U("内部短信"), c.SessionText(QStringLiteral("text")));
    if (c.SessionText(QStringLiteral("fail")) == QLatin1String("1")) throw EVelError(U("不行"));
    return nullptr;
  };
  VelModuleOperations::Register(op);
  struct TTakeBack {
    ~TTakeBack() { VelModuleOperations::Remove(TVelModuleKind::mkOperation, U("测试通知"), QString(), kChat); }
  } takeBack;
  const quint16 port = StartService();
  TPeer demo;
  ASSERT_TRUE(demo.Open(port));
  demo.Hello(U("演示用户"), FDemo, false);
  EXPECT_EQ(demo.List(QStringLiteral("ONLINEUSERS")), QStringList{U("演示用户")});
  EXPECT_EQ(Conversation(FAdmin, QStringLiteral("insert"), U("测试通知"), {{"text", U("回滚的")}, {"fail", "1"}}).result, 0);
  EXPECT_EQ(Conversation(FAdmin, QStringLiteral("insert"), U("测试通知"), {{"text", U("周会改到周五")}}).result, 1);
  QString l;
  do l = demo.Line(); while (l != QLatin1String("NOTICE") && l != QLatin1String("<none>"));
  EXPECT_EQ(demo.Line(), U("内部短信"));
  EXPECT_EQ(demo.Line(), U("周会改到周五"));
}

VEL_INSTANTIATE_DORVANE_TEST(ChatTest);

}  // namespace ChatTests
