// The mail sender of velmor-server over real TCP on 127.0.0.1, on both
// engines: against a real SMTP server (python3-aiosmtpd, skipped when it
// is not installed) the stored message decodes to the Chinese subject, the
// body and the attachments' bytes, and STARTTLS with a certificate nobody
// signed is refused; against a scripted peer: the log-on, a refused log-on,
// a busy server that accepts on the third try, a permanent refusal, a
// silent server, the accounts taken in turn, and two senders on one suite
// sending each task once.
#include "VelTestDb.h"
#include "VelTestPorts.h"
#include "VelTestSmtpPeer.h"
#include "core/VelCrypto.h"
#include "platform/ado/VelConnection.h"
#include "server/VelMailService.h"
#include "server/VelSmtpMailer.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace {

// Runs mail tasks through the sender and checks each outcome from two sides: the status, result
// and try count left in the task's row, and what the SMTP server at the other end received. The
// fixture creates the mail tables; a test then typically starts a server, inserts an account row
// pointing at its port, inserts tasks and calls Pass, which makes one sending round at a clock
// time the test chooses. The server comes before the account row because the row needs its port.
QString MU(const char* utf8) { return QString::fromUtf8(utf8); }

// The Debian interpreter that has aiosmtpd, or empty.
QString AiosmtpdPython() {
  // The system interpreter is tried first, since a distribution package installs its modules for
  // that one, while the python3 on PATH may be a virtual environment without them.
  for (const QString& python : {QStringLiteral("/usr/bin/python3"), QStringLiteral("python3")}) {
    QProcess p;
    p.start(python, {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    // An interpreter that cannot start makes waitForFinished return false, and a missing module
    // gives a non-zero exit code, so both lead on to the next candidate.
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0) return python;
  }
  return {};
}

// aiosmtpd on a free loopback port, keeping each mail in a Maildir.
class TAiosmtpd {
public:
  // Returns once the port answers, or silently after 100 attempts; a server that did not come up
  // then shows as a failed assertion in the test. The mailbox folder must outlive this object, so
  // tests declare their QTemporaryDir first.
  TAiosmtpd(const QString& python, const QString& folder, int port, const QStringList& extra = {}) : FPort(port) {
    // -n keeps aiosmtpd from switching to the user nobody, which needs root. The extra options go
    // before -c, because what follows the handler class is passed to that class, here the folder.
    FProcess.start(python, QStringList{QStringLiteral("-m"), QStringLiteral("aiosmtpd"), QStringLiteral("-n"), QStringLiteral("-l"),
                                       QStringLiteral("127.0.0.1:%1").arg(port)} +
                               extra + QStringList{QStringLiteral("-c"), QStringLiteral("aiosmtpd.handlers.Mailbox"), folder});
    for (int i = 0; i < 100; ++i) {
      QTcpSocket probe;
      probe.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
      if (probe.waitForConnected(100)) return;
      // A refused connection fails at once instead of using up its 100 ms, so without this pause
      // the 100 attempts could be over before Python has started.
      QThread::msleep(100);
    }
  }
  ~TAiosmtpd() {
    FProcess.terminate();
    // The second wait after a kill makes sure the process is gone before FProcess is destroyed and
    // the mailbox folder is removed.
    if (!FProcess.waitForFinished(5000)) FProcess.kill();
    FProcess.waitForFinished(5000);
  }

private:
  QProcess FProcess;
  int FPort;
};

class MailSenderTest : public TVelDbTest {
protected:
  void SetUp() override {
    TVelDbTest::SetUp();
    // A skip or fatal failure in the base SetUp only returns from that function, so it has to be
    // asked for here before the connection is used.
    if (IsSkipped() || HasFatalFailure()) return;
    // The engines spell a self-numbering key and a binary column differently; these two fragments
    // are all that varies in the CREATE statements.
    const QString id = IsPg() ? MU("rid SERIAL PRIMARY KEY") : MU("rid INTEGER PRIMARY KEY AUTOINCREMENT");
    const QString blob = IsPg() ? MU("BYTEA") : MU("BLOB");
    Conn().ExecuteNative(MU("CREATE TABLE eip_email (%1, sAccount VARCHAR(60) NOT NULL DEFAULT '', sSender VARCHAR(254) NOT NULL DEFAULT '', "
                            "sReceiver VARCHAR(254), sReceiver_Name VARCHAR(100) NOT NULL DEFAULT '', sSubject VARCHAR(255), sContent TEXT, "
                            "sStatus VARCHAR(20), sSendTime VARCHAR(19) NOT NULL DEFAULT '', sResult VARCHAR(255) NOT NULL DEFAULT '', "
                            "iTries INTEGER NOT NULL DEFAULT 0)")
                             .arg(id));
    Conn().ExecuteNative(
        MU("CREATE TABLE eip_email_attach (%1, iEmailId INTEGER, iNo INTEGER, sName VARCHAR(255), iSize INTEGER, oContent %2)").arg(id, blob));
    Conn().ExecuteNative(MU("CREATE TABLE eip_email_account (%1, sName VARCHAR(60), sEmail VARCHAR(254), sSmtpHost VARCHAR(255), "
                            "iSmtpPort INTEGER, sSecurity VARCHAR(10), sSmtpUser VARCHAR(254) NOT NULL DEFAULT '', "
                            "sSmtpPassword VARCHAR(512) NOT NULL DEFAULT '', sEnabled VARCHAR(2))")
                             .arg(id));
  }
  // Adds an enabled account. A password is stored encrypted, and an empty one stays empty instead
  // of becoming cipher text. The default security 无 means no encryption.
  void Account(const QString& name, const QString& email, int port, const QString& security = MU("无"), const QString& user = QString(),
               const QString& password = QString(), const QString& host = MU("127.0.0.1")) {
    Conn().Execute(MU("INSERT INTO eip_email_account (sName, sEmail, sSmtpHost, iSmtpPort, sSecurity, sSmtpUser, sSmtpPassword, sEnabled) "
                      "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                   {name, email, host, port, security, user, password.isEmpty() ? QString() : VelEncryptSecret(password), MU("是")});
  }
  // Returns the new row's rid through MAX(rid), which is right only while no other connection
  // inserts tasks; the two-sender test adds its tasks before its threads start.
  qint64 Task(const QString& receiver, const QString& account = QString(), const QString& subject = MU("通知")) {
    Conn().Execute(MU("INSERT INTO eip_email (sAccount, sReceiver, sReceiver_Name, sSubject, sContent, sStatus) VALUES (?, ?, ?, ?, ?, ?)"),
                   {account, receiver, MU("周晓岚"), subject, MU("您好：\n请查收附件。"), MU("等待发送")});
    return Conn().QueryValue(MU("SELECT MAX(rid) FROM eip_email")).toLongLong();
  }
  void Attach(qint64 task, int no, const QString& name, const QByteArray& bytes) {
    Conn().Execute(MU("INSERT INTO eip_email_attach (iEmailId, iNo, sName, iSize, oContent) VALUES (?, ?, ?, ?, ?)"),
                   {task, no, name, qint64(bytes.size()), bytes});
  }
  // A column name cannot be bound as a parameter, so it goes into the SQL text; pass literals
  // only. Numbers come back as text, which is why iTries is compared with "1" or "3".
  QString Of(const char* column, qint64 task) {
    return Conn().QueryValue(MU("SELECT %1 FROM eip_email WHERE rid = ?").arg(MU(column)), {task}).toString();
  }
  // Makes one round at FNow plus the given minutes and returns the number of mails sent. Moving
  // the clock by hand reaches a later retry without waiting.
  int Pass(int maxTries = 3, int timeout = 10, int minutes = 0) {
    return FSender.SendOnce(Conn(), FNow.addSecs(60 * minutes), maxTries, timeout);
  }
  TVelMailService FSender;
  const QDateTime FNow = QDateTime::fromString(MU("2026-12-15T09:00:00"), Qt::ISODate);
};

TEST(SmtpMessage, HeaderTextsAreEncodedWordsOnOneLine) {
  EXPECT_EQ(VelSmtpMailer::EncodedWords(MU("Report")), QByteArray("Report"));
  // CR and LF each become a space, hence the two spaces. Left in, they would end the header line
  // and make the rest a Bcc header of its own.
  EXPECT_EQ(VelSmtpMailer::EncodedWords(MU("a\r\nBcc: x@y")), QByteArray("a  Bcc: x@y"));
  EXPECT_EQ(VelSmtpMailer::EncodedWords(MU("报价")), "=?UTF-8?B?" + MU("报价").toUtf8().toBase64() + "?=");
  // A long text is split into words between characters, never inside one.
  const QByteArray long_ = VelSmtpMailer::EncodedWords(QString(40, QChar(0x4e2d)));
  // A word may be 75 characters long and its frame takes 12, which leaves 60 of Base64, or 45
  // bytes. That is 15 of these three-byte characters, so 40 split into 15, 15 and 10.
  EXPECT_EQ(long_.count("=?UTF-8?B?"), 3);
  for (const QByteArray& w : long_.split(' ')) EXPECT_LE(w.trimmed().size(), 75);
  EXPECT_EQ(VelSmtpMailer::Mailbox(MU("A \"B\""), MU("a@b")), QByteArray("\"A \\\"B\\\"\" <a@b>"));
  EXPECT_EQ(VelSmtpMailer::Mailbox(QString(), MU("a@b")), QByteArray("a@b"));
  EXPECT_EQ(VelMaskedAddress(MU("zhouxl@example.com")), MU("z***@example.com"));
}

TEST_P(MailSenderTest, ARealSmtpServerStoresTheMailAsWritten) {
  const QString python = AiosmtpdPython();
  if (python.isEmpty()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/install-deps.sh test)";
  QTemporaryDir box;
  const int port = VelTestUnusedPort();
  // aiosmtpd makes the Maildir when the folder is not there yet.
  const QString maildir = box.filePath(MU("mail"));
  TAiosmtpd server(python, maildir, port);
  Account(MU("本机测试"), MU("demo@example.com"), port);
  // The subject has 20 characters, or 60 bytes in UTF-8, more than the 45 that fit into one
  // encoded word, so the reader has to join split words.
  const qint64 task = Task(MU("zhouxl@example.com"), MU("本机测试"), MU("十二月报价单和送货安排（请于周五前确认）"));
  QByteArray binary;
  // 3000 bytes run through the 256 byte values more than 11 times, so zero bytes and bare line
  // ends must survive the transfer too.
  for (int i = 0; i < 3000; ++i) binary += char(i % 256);
  Attach(task, 1, MU("报价单.txt"), MU("单价 12.50").toUtf8());
  Attach(task, 2, MU("data.bin"), binary);
  ASSERT_EQ(Pass(), 1) << Of("sResult", task).toStdString() << Of("sStatus", task).toStdString();
  EXPECT_EQ(Of("sStatus", task), MU("已发送"));
  EXPECT_EQ(Of("sSendTime", task), MU("2026-12-15 09:00:00"));

  // Python's own mail parser reads the stored message back.
  const char* script =
      "import sys, json, mailbox, base64, email.header, email.policy\n"
      "box = mailbox.Maildir(sys.argv[1], factory=None, create=False)\n"
      "out = []\n"
      "for key in box.keys():\n"
      "  m = email.message_from_bytes(box.get_bytes(key), policy=email.policy.default)\n"
      "  parts = []\n"
      "  for p in m.iter_parts():\n"
      "    name = p.get_filename()\n"
      "    parts.append({'name': name or '', 'type': p.get_content_type(),\n"
      "                  'data': base64.b64encode(p.get_payload(decode=True)).decode()})\n"
      "  out.append({'subject': str(m['subject']), 'from': str(m['from']), 'to': str(m['to']), 'type': m.get_content_type(),\n"
      "              'date': str(m['date'] or ''), 'id': str(m['message-id'] or ''), 'parts': parts})\n"
      "print(json.dumps(out))\n";
  QProcess p;
  // With -c, sys.argv[1] is the first argument after the script, here the Maildir. The script
  // opens it with create=False, so a missing mailbox ends in a non-zero exit code rather than an
  // empty list.
  p.start(python, {QStringLiteral("-c"), QString::fromLatin1(script), maildir});
  ASSERT_TRUE(p.waitForFinished(20000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const QJsonArray mails = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
  ASSERT_EQ(mails.size(), 1);
  const QJsonObject m = mails.at(0).toObject();
  EXPECT_EQ(m.value(MU("subject")).toString(), MU("十二月报价单和送货安排（请于周五前确认）"));
  EXPECT_EQ(m.value(MU("to")).toString(), MU("周晓岚 <zhouxl@example.com>"));
  EXPECT_EQ(m.value(MU("from")).toString(), MU("本机测试 <demo@example.com>"));
  EXPECT_EQ(m.value(MU("type")).toString(), MU("multipart/mixed"));
  EXPECT_FALSE(m.value(MU("date")).toString().isEmpty());
  EXPECT_TRUE(m.value(MU("id")).toString().endsWith(MU("@example.com>")));
  const QJsonArray parts = m.value(MU("parts")).toArray();
  ASSERT_EQ(parts.size(), 3);
  // The script wraps each payload in Base64 because JSON cannot carry raw bytes; this undoes it.
  const auto data = [&](int i) { return QByteArray::fromBase64(parts.at(i).toObject().value(MU("data")).toString().toLatin1()); };
  EXPECT_EQ(parts.at(0).toObject().value(MU("type")).toString(), MU("text/plain"));
  EXPECT_EQ(QString::fromUtf8(data(0)), MU("您好：\n请查收附件。"));
  // The encoded file name reads back as the Chinese name.
  EXPECT_EQ(parts.at(1).toObject().value(MU("name")).toString(), MU("报价单.txt"));
  EXPECT_EQ(data(1), MU("单价 12.50").toUtf8());
  EXPECT_EQ(parts.at(2).toObject().value(MU("name")).toString(), MU("data.bin"));
  EXPECT_EQ(data(2), binary);
}

TEST_P(MailSenderTest, StartTlsWithACertificateNobodySignedIsRefused) {
  const QString python = AiosmtpdPython();
  if (python.isEmpty()) GTEST_SKIP() << "python3-aiosmtpd is not installed (scripts/install-deps.sh test)";
  QTemporaryDir box, keys;
  const QString cert = keys.filePath(MU("cert.pem")), key = keys.filePath(MU("key.pem"));
  QProcess openssl;
  // -nodes leaves the key without a passphrase, so the server can load it without asking for one.
  openssl.start(MU("openssl"), {MU("req"), MU("-x509"), MU("-newkey"), MU("rsa:2048"), MU("-nodes"), MU("-subj"), MU("/CN=127.0.0.1"),
                                MU("-days"), MU("1"), MU("-keyout"), key, MU("-out"), cert});
  ASSERT_TRUE(openssl.waitForFinished(30000));
  ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
  const int port = VelTestUnusedPort();
  TAiosmtpd server(python, box.filePath(MU("mail")), port, {MU("--tlscert"), cert, MU("--tlskey"), key});
  // The account has a log-on, so a sender that went on after the failed certificate check would
  // hand the password to an unproven server.
  Account(MU("加密"), MU("demo@example.com"), port, MU("STARTTLS"), MU("demo"), MU("pw"));
  const qint64 task = Task(MU("a@example.com"), MU("加密"));
  EXPECT_EQ(Pass(), 0);
  // A failed handshake leaves the task waiting for another try, unlike the replies 535 and 550
  // below, which end in 发送失败 on the first one.
  EXPECT_EQ(Of("sStatus", task), MU("等待发送"));
  EXPECT_FALSE(Of("sResult", task).isEmpty());
  // The handler delivers into the "new" subfolder. entryList is also empty for a folder that does
  // not exist, so this holds even if no Maildir was made.
  EXPECT_TRUE(QDir(box.filePath(MU("mail/new"))).entryList(QDir::Files).isEmpty());
}

// Each block checks its own task by rid, since the rows of earlier blocks stay in the table.
// Accounts are deleted from the second block on, so a later round cannot use one whose peer is
// gone.
TEST_P(MailSenderTest, ThePeersAnswersDecideTheTasksFate) {
  {
    SCOPED_TRACE("log-on accepted on a loopback host");
    TVelTestSmtpPeer peer({true, 235});
    Account(MU("登录"), MU("in@example.com"), peer.Port(), MU("无"), MU("user"), MU("pw"));
    const qint64 task = Task(MU("a@example.com"), MU("登录"));
    EXPECT_EQ(Pass(), 1);
    EXPECT_EQ(Of("sStatus", task), MU("已发送")) << Of("sResult", task).toStdString();
    bool auth = false;
    // A sent mail alone does not show that a log-on took place, so the peer's recorded commands
    // are searched for AUTH.
    for (const QByteArray& c : peer.Commands()) auth = auth || c.startsWith("AUTH");
    EXPECT_TRUE(auth);
  }
  {
    SCOPED_TRACE("log-on refused: failed at once");
    TVelTestSmtpPeer peer({true, 535});
    // The account of the block before is used again and only moved to the port of the new peer.
    Conn().Execute(MU("UPDATE eip_email_account SET iSmtpPort = ?"), {peer.Port()});
    const qint64 task = Task(MU("b@example.com"), MU("登录"));
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(Of("sStatus", task), MU("发送失败"));
    EXPECT_EQ(Of("iTries", task), MU("1"));
    EXPECT_TRUE(Of("sResult", task).contains(MU("535"))) << Of("sResult", task).toStdString();
  }
  Conn().Execute(MU("DELETE FROM eip_email_account"));
  {
    SCOPED_TRACE("busy twice, then accepted");
    TVelTestSmtpPeer peer({false, 235, {421, 421, 250}});
    Account(MU("忙"), MU("busy@example.com"), peer.Port());
    const qint64 task = Task(MU("c@example.com"), MU("忙"));
    EXPECT_EQ(Pass(3, 10, 0), 0);
    EXPECT_EQ(Of("sStatus", task), MU("等待发送"));
    EXPECT_TRUE(Of("sResult", task).contains(MU("421"))) << Of("sResult", task).toStdString();
    // The clock moves on a minute before each further try. The replies 421, 421 and 250 use up the
    // three tries allowed, and iTries ends at 3 because the successful one counts too.
    EXPECT_EQ(Pass(3, 10, 1), 0);
    EXPECT_EQ(Pass(3, 10, 2), 1);
    EXPECT_EQ(Of("sStatus", task), MU("已发送"));
    EXPECT_EQ(Of("iTries", task), MU("3"));
    EXPECT_EQ(peer.Messages().size(), 1);
  }
  Conn().Execute(MU("DELETE FROM eip_email_account"));
  {
    SCOPED_TRACE("refused for good");
    TVelTestSmtpPeer peer({false, 235, {550}});
    Account(MU("拒绝"), MU("no@example.com"), peer.Port());
    const qint64 task = Task(MU("d@example.com"), MU("拒绝"));
    // The task fails on this first round although two of its three tries are left.
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(Of("sStatus", task), MU("发送失败"));
  }
  Conn().Execute(MU("DELETE FROM eip_email_account"));
  {
    SCOPED_TRACE("a silent server: the time-out, another try later");
    TVelTestSmtpPeer peer({false, 235, {250}, 250, true});
    Account(MU("无声"), MU("mute@example.com"), peer.Port());
    const qint64 task = Task(MU("e@example.com"), MU("无声"));
    // The time-out is cut from 10 to 1, so the test does not wait long for a reply that will not
    // come.
    EXPECT_EQ(Pass(3, 1), 0);
    EXPECT_EQ(Of("sStatus", task), MU("等待发送"));
    EXPECT_EQ(Of("iTries", task), MU("1"));
    EXPECT_FALSE(Of("sResult", task).isEmpty());
  }
  Conn().Execute(MU("DELETE FROM eip_email_account"));
  {
    SCOPED_TRACE("a password is never sent in the clear to another host");
    // The host lies in a range reserved for documentation. Security 无 with a password was accepted
    // in the first block; here the host is not loopback, and the task fails.
    Account(MU("外网"), MU("out@example.com"), 25, MU("无"), MU("user"), MU("pw"), MU("192.0.2.1"));
    const qint64 task = Task(MU("f@example.com"), MU("外网"));
    EXPECT_EQ(Pass(), 0);
    EXPECT_EQ(Of("sStatus", task), MU("发送失败"));
    EXPECT_EQ(Of("sResult", task), MU("邮件帐户“外网”未加密，不能发送登录密码"));
  }
}

TEST_P(MailSenderTest, RandomChoiceTakesTheEnabledAccountsInTurn) {
  TVelTestSmtpPeer peer({});
  Account(MU("甲"), MU("a@example.com"), peer.Port());
  Account(MU("乙"), MU("b@example.com"), peer.Port());
  // Inserted directly because Account writes 是 into sEnabled. It points at the same peer, so a
  // mail sent through it would show up in froms.
  Conn().Execute(MU("INSERT INTO eip_email_account (sName, sEmail, sSmtpHost, iSmtpPort, sSecurity, sEnabled) VALUES (?, ?, ?, ?, ?, ?)"),
                 {MU("停用"), MU("off@example.com"), MU("127.0.0.1"), peer.Port(), MU("无"), MU("否")});
  for (int i = 0; i < 4; ++i) Task(MU("x%1@example.com").arg(i));
  EXPECT_EQ(Pass(), 4);
  QStringList froms;
  // MAIL FROM: is 10 characters long. The rest is cut at the first > so that parameters after the
  // address do not matter, and the > is put back.
  for (const QByteArray& c : peer.Commands())
    if (c.startsWith("MAIL FROM:")) froms << QString::fromUtf8(c.mid(10)).section(QLatin1Char('>'), 0, 0) + QStringLiteral(">");
  EXPECT_EQ(froms, (QStringList{MU("<a@example.com>"), MU("<b@example.com>"), MU("<a@example.com>"), MU("<b@example.com>")}));
}

TEST_P(MailSenderTest, TwoSendersOnOneSuiteSendEachTaskOnce) {
  TVelTestSmtpPeer peer({});
  Account(MU("本机"), MU("demo@example.com"), peer.Port());
  QSet<QString> receivers;
  for (int i = 0; i < 50; ++i) {
    receivers << MU("r%1@example.com").arg(i);
    Task(MU("r%1@example.com").arg(i), MU("本机"));
  }
  std::atomic<int> sent{0};
  const auto run = [&] {
    TVelMailService sender;
    // Each thread has its own sender and connection, so the two share only the database, the peer
    // and the atomic counter.
    std::unique_ptr<TVelConnection> db = TVelConnection::Open(Db().ConnectionString(), Db().OpenOptions());
    // One round need not take all waiting tasks while the other sender is at work, so each thread
    // makes 20.
    for (int i = 0; i < 20; ++i) sent += sender.SendOnce(*db, FNow, 3, 10);
  };
  std::thread a(run), b(run);
  a.join();
  b.join();
  EXPECT_EQ(sent.load(), 50);
  EXPECT_EQ(Conn().QueryValue(MU("SELECT COUNT(*) FROM eip_email WHERE sStatus = ?"), {MU("已发送")}).toInt(), 50);
  QStringList to;
  // mid(9) drops RCPT TO: and the opening bracket, chopped(1) the closing one.
  for (const QByteArray& c : peer.Commands())
    if (c.startsWith("RCPT TO:")) to << QString::fromUtf8(c.mid(9).chopped(1));
  // The list is counted before it becomes a set: a task sent twice would give 51 entries, yet the
  // set would still equal receivers.
  EXPECT_EQ(to.size(), 50);
  EXPECT_EQ(QSet<QString>(to.begin(), to.end()), receivers);
}

VEL_INSTANTIATE_DB_TEST(MailSenderTest);

}  // namespace
