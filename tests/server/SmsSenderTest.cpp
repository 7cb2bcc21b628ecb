// The SMS sender of velmor-server: the gateway body for each content type,
// and the outbox pass over a real suite table on both engines against a
// gateway on 127.0.0.1 that answers as it is told (sent, refused, wrong
// answer, gone) — claims, retries, the final failure and the stale claim.
#include "VelTestDb.h"
#include "VelTestPorts.h"
#include "platform/ado/VelConnection.h"
#include "server/VelHttpSmsGateway.h"
#include "server/VelOutboxSender.h"
#include "server/VelSmsService.h"
#include "server/VelServerConfiguration.h"

#include <QDateTime>
#include <QStringList>
#include <arpa/inet.h>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

// A blocking HTTP gateway on 127.0.0.1: each request gets the next canned
// status and body (the last one repeats); requests are kept.
class TStubGateway {
public:
  // The socket is listening before the thread starts, so a client may connect to Url() as soon as
  // the constructor returns; a request that comes before the first accept() waits in the listen
  // queue.
  explicit TStubGateway(QList<QPair<int, QByteArray>> Answers) : FAnswers(std::move(Answers)) {
    FSocket = VelTestListenLoopback(FPort);
    FThread = std::thread([this] { Serve(); });
  }
  // shutdown() is what wakes a thread blocked in accept(): the call then returns a negative value
  // and Serve ends. The flag ends the loop when the thread is busy with a request at that moment.
  // The join must come before the members go, because Serve uses the mutex and both lists.
  ~TStubGateway() {
    FStop = true;
    ::shutdown(FSocket, SHUT_RDWR);
    ::close(FSocket);
    FThread.join();
  }
  QString Url() const { return QStringLiteral("http://127.0.0.1:%1/sms").arg(FPort); }
  // Returns a copy taken under the lock, since Serve appends from its own thread.
  QList<QByteArray> Requests() {
    std::lock_guard<std::mutex> lock(FMutex);
    return FRequests;
  }

private:
  void Serve() {
    while (!FStop) {
      const int c = ::accept(FSocket, nullptr, nullptr);
      if (c < 0) return;
      QByteArray request;
      char buf[4096];
      // Full length of the request in bytes, or -1 until the blank line after the headers has
      // arrived.
      qsizetype need = -1;
      while (true) {
        const ssize_t r = ::recv(c, buf, sizeof buf, 0);
        if (r <= 0) break;
        request.append(buf, int(r));
        const qsizetype end = request.indexOf("\r\n\r\n");
        if (end >= 0 && need < 0) {
          // The search runs on a lower-case copy because header names ignore case; the offsets fit
          // the original as both have the same length. 15 is the length of "content-length:". With
          // the headers ending at offset 120 and a length of 30, need is 120 + 4 + 30 = 154.
          // Without the header the request ends at the blank line.
          const qsizetype at = request.toLower().indexOf("content-length:");
          need = end + 4 + (at >= 0 ? request.mid(at + 15, request.indexOf("\r\n", at) - at - 15).trimmed().toLongLong() : 0);
        }
        // The client keeps its side open while it waits for the answer, so reading on until recv()
        // returns 0 would leave both sides waiting.
        if (need >= 0 && request.size() >= need) break;
      }
      QPair<int, QByteArray> answer;
      {
        // The request is stored before the answer goes out, so a caller that has its answer finds
        // the request in Requests(). The last answer is never taken off the list, which is how it
        // repeats.
        std::lock_guard<std::mutex> lock(FMutex);
        FRequests << request;
        answer = FAnswers.size() > 1 ? FAnswers.takeFirst() : FAnswers.value(0);
      }
      // One connection carries one request: "Connection: close" tells the client not to reuse it
      // for the next. MSG_NOSIGNAL keeps a client that has already gone from ending the test
      // process with SIGPIPE.
      const QByteArray reply = "HTTP/1.1 " + QByteArray::number(answer.first) + " X\r\nContent-Length: " +
                               QByteArray::number(answer.second.size()) + "\r\nConnection: close\r\n\r\n" + answer.second;
      ::send(c, reply.constData(), size_t(reply.size()), MSG_NOSIGNAL);
      ::close(c);
    }
  }

  int FSocket = -1;
  int FPort = 0;
  std::atomic<bool> FStop{false};
  std::thread FThread;
  std::mutex FMutex;
  QList<QPair<int, QByteArray>> FAnswers;
  QList<QByteArray> FRequests;
};

// The form case shows that a space becomes %20 and a plus sign %2B, and that a placeholder inside
// the content is sent as text instead of being filled in. Body takes the caption before the
// content, whatever their order in the template. The JSON case checks that quotes and line breaks
// are escaped inside the template's own quotes.
TEST(SmsGateway, BodyValuesAreEncodedForTheContentType) {
  VelServer::TVelSmsServiceSettings s;
  s.BodyTemplate = SU("to={mobile}&text={content}&title={caption}");
  const TVelHttpSmsGateway form(s);
  EXPECT_EQ(form.Body(SU("+86 138"), SU("a&b=c"), SU("明天{mobile}")),
            SU("to=%2B86%20138&text=%E6%98%8E%E5%A4%A9%7Bmobile%7D&title=a%26b%3Dc"));
  s.ContentType = SU("json");
  s.BodyTemplate = SU("{\"to\":\"{mobile}\",\"text\":\"{content}\"}");
  const TVelHttpSmsGateway json(s);
  EXPECT_EQ(json.Body(SU("138"), QString(), SU("他说\"好\"\n")), SU("{\"to\":\"138\",\"text\":\"他说\\\"好\\\"\\n\"}"));
}

class SmsSenderTest : public TVelDbTest {
protected:
  void SetUp() override {
    TVelDbTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // checked here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // Both forms number the rows from 1 in insertion order; the tests rely on this when they index
    // tasks and refer to them by id.
    const QString id = IsPg() ? SU("rid SERIAL PRIMARY KEY") : SU("rid INTEGER PRIMARY KEY AUTOINCREMENT");
    Conn().ExecuteNative(SU("CREATE TABLE sys_sms_task (%1, sMobile VARCHAR(30), sCaption VARCHAR(100), sContent TEXT, "
                            "sStatus VARCHAR(20), sSendTime VARCHAR(19) NOT NULL DEFAULT '', sResult VARCHAR(255) NOT NULL DEFAULT '', "
                            "iTries INTEGER NOT NULL DEFAULT 0)").arg(id));
  }
  // For a task in status 正在发送, sendTime stands for the moment it was claimed.
  void Task(const QString& mobile, const QString& status = SU("等待发送"), const QString& sendTime = QString()) {
    Conn().Execute(SU("INSERT INTO sys_sms_task (sMobile, sCaption, sContent, sStatus, sSendTime) VALUES (?, ?, ?, ?, ?)"),
                   {mobile, SU("通知"), SU("明天送货"), status, sendTime});
  }
  // Values come in rid order, so index 0 is the first task inserted. The column name goes into the
  // SQL text as it is, hence constants only.
  QStringList Column(const char* column) {
    QStringList out;
    TVelRecordsetPtr rs = Conn().Query(SU("SELECT %1 FROM sys_sms_task ORDER BY rid").arg(SU(column)));
    for (rs->First(); !rs->Eof(); rs->Next()) out << rs->AsString(0);
    return out;
  }
  // Runs one outbox pass with the caller's clock and returns how many tasks were sent. Sender and
  // gateway are new for each pass, so the count of tries has to survive in the table.
  int Pass(const VelServer::TVelSmsServiceSettings& s, const QDateTime& now) {
    TVelOutboxSender sender(SU("sys_sms_task"));
    sender.SetMaxTries(int(s.MaxTries));
    const TVelHttpSmsGateway gateway(s);
    return sender.SendWaiting(
        Conn(), [&](const TVelRecordset& t) { return gateway.Send(t.AsString(SU("sMobile")), t.AsString(SU("sCaption")), t.AsString(SU("sContent"))); },
        now);
  }
};

TEST_P(SmsSenderTest, TasksAreSentRetriedAndFinallyFailed) {
  // Task 1 is accepted; task 2 meets a refusal, an answer without the
  // success text and a server error: three tries, then 发送失败.
  TStubGateway gateway({{200, "result=OK"}, {500, "busy"}, {200, "result=ERR"}, {503, "down"}});
  VelServer::TVelSmsServiceSettings s;
  s.GatewayUrl = gateway.Url();
  s.AuthHeader = SU("X-Token");
  s.AuthToken = SU("secret-1");
  // With this set, status 200 alone is not enough: the answer "result=ERR" counts as a failed try
  // because it lacks the text.
  s.SuccessText = SU("OK");
  s.MaxTries = 3;
  s.Timeout = 5;
  Task(SU("13800000001"));
  Task(SU("13800000002"));
  const QDateTime now = QDateTime::fromString(SU("2026-12-15T09:00:00"), Qt::ISODate);
  // This pass uses up two answers: 200 for task 1 and 500 for task 2. Task 2 goes back to waiting
  // with one try counted.
  EXPECT_EQ(Pass(s, now), 1);
  EXPECT_EQ(Column("sStatus"), (QStringList{SU("已发送"), SU("等待发送")}));
  EXPECT_EQ(Column("sSendTime").value(0), SU("2026-12-15 09:00:00"));
  EXPECT_EQ(Column("iTries"), (QStringList{SU("1"), SU("1")}));
  EXPECT_TRUE(Column("sResult").value(1).startsWith(SU("HTTP 500"))) << Column("sResult").value(1).toStdString();
  EXPECT_EQ(Pass(s, now.addSecs(60)), 0);
  EXPECT_EQ(Column("sResult").value(1), SU("网关未确认：result=ERR"));
  // The 503 is the third failed try, which reaches MaxTries and makes the failure final.
  EXPECT_EQ(Pass(s, now.addSecs(120)), 0);
  EXPECT_EQ(Column("sStatus"), (QStringList{SU("已发送"), SU("发送失败")}));
  EXPECT_EQ(Column("iTries"), (QStringList{SU("1"), SU("3")}));
  // Nothing more is sent; the requests carried the form body and the token header.
  EXPECT_EQ(Pass(s, now.addSecs(180)), 0);
  const QList<QByteArray> requests = gateway.Requests();
  // One request for task 1 and three for task 2. The stub would have repeated its 503, so a fourth
  // try would show up here as a fifth request.
  ASSERT_EQ(requests.size(), 4);
  EXPECT_TRUE(requests[0].contains("X-Token: secret-1\r\n"));
  EXPECT_TRUE(requests[0].endsWith("mobile=13800000001&content=%E6%98%8E%E5%A4%A9%E9%80%81%E8%B4%A7"));
}

TEST_P(SmsSenderTest, AClaimedTaskIsSentOnceAndAStaleClaimFails) {
  TStubGateway gateway({{200, "ok"}});
  VelServer::TVelSmsServiceSettings s;
  s.GatewayUrl = gateway.Url();
  s.Timeout = 5;
  const QDateTime now = QDateTime::fromString(SU("2026-12-15T09:00:00"), Qt::ISODate);
  // Claimed by another server a minute ago, and eleven minutes ago.
  Task(SU("13800000003"), SU("正在发送"), SU("2026-12-15 08:59:00"));
  Task(SU("13800000004"), SU("正在发送"), SU("2026-12-15 08:49:00"));
  // At 09:00 the claim of 08:59 is still respected, while that of 08:49 is given up. The stale
  // task is failed and not sent again, since its message may already have gone out.
  EXPECT_EQ(Pass(s, now), 0);
  EXPECT_EQ(Column("sStatus"), (QStringList{SU("正在发送"), SU("发送失败")}));
  EXPECT_EQ(Column("sResult").value(1), SU("发送结果未知"));
  EXPECT_TRUE(gateway.Requests().isEmpty());
  // A gateway address that is no http(s) one sends nothing.
  Task(SU("13800000005"));
  s.GatewayUrl = SU("file:///etc/passwd");
  EXPECT_EQ(Pass(s, now), 0);
  // Index 2 is the task just added; the two claimed rows come before it.
  EXPECT_EQ(Column("sResult").value(2), SU("短信网关地址无效"));
}

TEST_P(SmsSenderTest, SmsRowsShowTheirTasksStatusAndTime) {
  TStubGateway gateway({{200, "ok"}, {500, "busy"}});
  VelServer::TVelSmsServiceSettings s;
  s.GatewayUrl = gateway.Url();
  s.Timeout = 5;
  // A single try makes the 500 answer final in the one pass below.
  s.MaxTries = 1;
  Conn().ExecuteNative(SU("CREATE TABLE eip_sms (rid INTEGER PRIMARY KEY, iTaskId BIGINT, sStatus VARCHAR(20), sSendTime VARCHAR(19))"));
  Task(SU("13800000006"));
  Task(SU("13800000007"));
  // Two rows with their tasks, one whose task is gone, one without a task.
  Conn().ExecuteNative(SU("INSERT INTO eip_sms (rid, iTaskId, sStatus, sSendTime) VALUES (1, 1, '等待发送', ''), (2, 2, '等待发送', ''), "
                          "(3, 99, '等待发送', ''), (4, NULL, NULL, NULL)"));
  const QDateTime now = QDateTime::fromString(SU("2026-12-15T09:00:00"), Qt::ISODate);
  EXPECT_EQ(Pass(s, now), 1);
  VelSyncSmsRows(Conn());
  QStringList rows;
  TVelRecordsetPtr rs = Conn().QueryNative(SU("SELECT sStatus, sSendTime FROM eip_sms ORDER BY rid"));
  for (rs->First(); !rs->Eof(); rs->Next()) rows << rs->AsString(0) + SU("|") + rs->AsString(1);
  // The failed task has no send time, so its row gets only the status. Row 3 keeps its values
  // because task 99 does not exist, and the NULLs of row 4 read as empty strings.
  EXPECT_EQ(rows, (QStringList{SU("已发送|2026-12-15 09:00:00"), SU("发送失败|"), SU("等待发送|"), SU("|")}));
  // Nothing changed: a second pass leaves the rows as they are.
  VelSyncSmsRows(Conn());
  EXPECT_EQ(Conn().QueryNative(SU("SELECT COUNT(*) FROM eip_sms WHERE sStatus = '已发送'"))->IntegerAt(0, 0), 1);
}

// TEST_P cases run only once they are instantiated with their parameters.
VEL_INSTANTIATE_DB_TEST(SmsSenderTest);

// Looks the token up among the attributes as they would be written: it must be there, but not in
// plain text. The masked number keeps just the last four digits.
TEST(SmsSettings, TheTokenIsSealedInTheFile) {
  VelServer::TVelSmsServiceSettings s;
  s.AuthToken = SU("secret-1");
  QString written;
  for (const auto& [name, value] : s.Attributes())
    if (name == SU("AuthToken")) written = value;
  EXPECT_FALSE(written.isEmpty());
  EXPECT_FALSE(written.contains(SU("secret-1")));
  EXPECT_EQ(VelMaskedNumber(SU("+86 138-0000-1234")), SU("***1234"));
}

}  // namespace
