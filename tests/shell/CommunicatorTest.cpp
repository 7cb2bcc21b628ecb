#include "base/VelError.h"
#include "shell/VelCommunicator.h"
#include "VelTestChatService.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
// The port is text, so that a test can also pass something that is no number.
QVariant Session(const QString& host, const QString& port) {
  TVelParameters g;
  g.SetValue(QStringLiteral("系统管理.服务器地址"), host);
  g.SetValue(QStringLiteral("系统管理.服务器端口号"), port);
  g.SetValue(QStringLiteral("用户信息.用户姓名"), QStringLiteral("张三"));
  g.SetValue(QStringLiteral("用户信息.会话令牌"), QStringLiteral("token-1"));
  return g.Str();
}
}  // namespace

TEST(Communicator, AnnouncesSendsAndDeliversToTheFirstClaimingHandler) {
  TVelTestChatService service;
  TVelCommunicator c;
  c.SetGlobalParamstr(Session(QStringLiteral("127.0.0.1"), QString::number(service.Port())));
  c.Initialize();
  ASSERT_TRUE(c.Enabled());
  ASSERT_TRUE(service.WaitForLines(2));
  EXPECT_EQ(service.Lines().mid(0, 2), (QStringList{QStringLiteral("张三"), QStringLiteral("token-1")}));

  c.ChatWith(QStringList{QStringLiteral("李四"), QStringLiteral("王五")}, QByteArray("你好"));
  c.Online();
  ASSERT_TRUE(service.WaitForLines(7));
  // The number after STREAM counts bytes, not characters: 你好 is 6 in UTF-8.
  EXPECT_EQ(service.Lines().mid(2, 4),
            (QStringList{QStringLiteral("CHAT"), QStringLiteral("李四,王五"), QStringLiteral("STREAM"), QString::number(QByteArray("你好").size())}));
  EXPECT_TRUE(service.Received().endsWith("USERONLINE\r\n"));

  QStringList calls;
  c.AddChatHandler([&](const QString&, const QByteArray&, bool&) { calls << QStringLiteral("first"); });
  c.AddChatHandler([&](const QString& from, const QByteArray& content, bool& handled) {
    calls << QStringLiteral("second:") + from + QLatin1Char(':') + QString::fromUtf8(content);
    // Claiming the message ends the round: neither the third handler nor the default one is
    // called.
    handled = true;
  });
  c.AddChatHandler([&](const QString&, const QByteArray&, bool&) { calls << QStringLiteral("third"); });
  c.SetDefaultChatHandler([&](const QString&, const QByteArray&, bool&) { calls << QStringLiteral("default"); });
  QStringList users;
  c.SetOnUserStatusChanged([&](const QStringList& u) { users = u; });

  // A message arriving in pieces is delivered once it is whole.
  const QByteArray content("多行\r\n内容");
  const QByteArray whole = "CHAT\r\n李四\r\nSTREAM\r\n" + QByteArray::number(content.size()) + "\r\n" + content;
  // Nine bytes are CHAT with its line end and the first character of 李四, so the cut falls inside
  // the sender's name. The content itself holds a line break, so its end can be found only by the
  // length.
  service.SendRaw(whole.left(9));
  QTest::qWait(50);
  EXPECT_TRUE(calls.isEmpty());
  service.SendRaw(whole.mid(9));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.isEmpty(); }, 60000));
  EXPECT_EQ(calls, (QStringList{QStringLiteral("first"), QStringLiteral("second:李四:多行\r\n内容")}));

  service.SendUsers({QStringLiteral("张三"), QStringLiteral("\\STRINGEND")});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !users.isEmpty(); }, 60000));
  // The second name arrives without its leading backslash.
  EXPECT_EQ(users, (QStringList{QStringLiteral("张三"), QStringLiteral("STRINGEND")}));
}

TEST(Communicator, ShowsNoticesAndStopsWhenTheTokenIsRefused) {
  TVelTestChatService service;
  TVelCommunicator c;
  c.SetGlobalParamstr(Session(QStringLiteral("127.0.0.1"), QString::number(service.Port())));
  QStringList notices;
  c.SetOnNotice([&](const QString& kind, const QString& text) { notices << kind + QLatin1Char('|') + text; });
  c.Initialize();
  ASSERT_TRUE(service.WaitForClient());
  service.SendRaw(QStringLiteral("NOTICE\r\n内部短信\r\n系统管理员：周会改到周五\r\n").toUtf8());
  ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 60000));
  EXPECT_EQ(notices, QStringList{QStringLiteral("内部短信|系统管理员：周会改到周五")});
  service.SendRaw("REFUSED\r\n");
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.Refused(); }, 60000));
  EXPECT_FALSE(c.Enabled());
}

TEST(Communicator, UnclaimedContentsAreKeptWithinABound) {
  TVelTestChatService service;
  TVelCommunicator c;
  c.SetGlobalParamstr(Session(QStringLiteral("127.0.0.1"), QString::number(service.Port())));
  c.Initialize();
  ASSERT_TRUE(service.WaitForClient());
  // With no handler, contents pile up. Five more than the bound are sent, numbered from 0; 0 to 4
  // are dropped, so the oldest left is 5.
  for (int i = 0; i < TVelCommunicator::kMaxUnclaimed + 5; ++i) service.SendChat(QStringLiteral("x"), QByteArray::number(i));
  // The size alone would be met before the last five have come, so the newest content is awaited
  // as well.
  ASSERT_TRUE(QTest::qWaitFor([&] { return c.Unclaimed().size() == size_t(TVelCommunicator::kMaxUnclaimed) &&
                                           c.Unclaimed().back().second == QByteArray::number(TVelCommunicator::kMaxUnclaimed + 4); }, 5000));
  EXPECT_EQ(c.Unclaimed().front().second, QByteArray("5"));
}

TEST(Communicator, SilentWithoutAServiceAndHandlerIds) {
  TVelCommunicator c;
  c.SetGlobalParamstr(Session(QStringLiteral("127.0.0.1"), QStringLiteral("abc")));
  c.Initialize();
  EXPECT_FALSE(c.Enabled());
  c.Online();  // nothing sent, nothing raised
  c.Offline();
  try {
    // Unlike Online and Offline, sending a message without a connection throws.
    c.ChatWith(QStringLiteral("a"), QByteArray("b"));
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("连接已断开"));
  }
  // A port nobody listens on is silent too.
  TVelCommunicator d;
  d.SetGlobalParamstr(Session(QStringLiteral("127.0.0.1"), QStringLiteral("1")));
  d.Initialize();
  EXPECT_FALSE(d.Enabled());

  QStringList order;
  for (int i = 0; i < 3; ++i) c.AddChatHandler([&order, i](const QString&, const QByteArray&, bool&) { order << QString::number(i); });
  c.RemoveChatHandler(0);
  EXPECT_EQ(c.ChatHandlerCount(), 2);
  // Two handlers are left after the removal, and this loop adds kMaxHandlers - 2 more, which fills
  // the list exactly. Empty handlers count too, so the next one is refused.
  for (int i = 3; i < TVelCommunicator::kMaxHandlers + 1; ++i) c.AddChatHandler(nullptr);
  try {
    c.AddChatHandler(nullptr);
    FAIL();
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("最多只允许同时和255人进行聊天"));
  }
}
