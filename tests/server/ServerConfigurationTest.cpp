// The server's configuration file, its log and the service manager's lines.
#include "server/VelRemoteService.h"
#include "server/VelServerConfiguration.h"
#include "server/VelServerLog.h"
#include "server/VelService.h"
#include "VelWireTestKit.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QSettings>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace VelServer;

namespace {

// Checks how the server reads and writes its settings, how its log filters and keeps lines, and
// how the service manager turns settings into a listening port. The configuration tests load a
// temporary folder and compare the settings; the manager tests change them in memory, call Start
// or Refresh, then read back the log and the port. GB18030 gives the characters of GB2312 the same
// bytes, so this encoder also serves files whose XML declaration names GB2312.
QByteArray Gb(const QString& text) {
  QStringEncoder e("GB18030");
  return e.encode(text);
}

// A data folder with its own QSettings store, so the earlier store of a
// real user is never read.
class TConfigFolder {
public:
  TConfigFolder() {
    // The path is process-wide and affects QSettings objects created afterwards, so this object
    // must exist before a store is opened, and two of them must not be in use at once.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.path() + QStringLiteral("/settings"));
  }
  ~TConfigFolder() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString()); }
  QString Path() const { return FDir.path(); }
  QString File() const { return FDir.path() + QStringLiteral("/VelmorServer.txt"); }
  void Write(const QByteArray& bytes) const {
    QFile f(File());
    // A failed ASSERT leaves only Write, not the calling test, which would go on without the file.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

private:
  QTemporaryDir FDir;
};

// Puts the settings into one line: log switch and account name, then switch and number for chat,
// email, remote and sms. %10 is read as a two-digit marker, not as %1 followed by a zero.
QString Values(TVelConfigurationManager& c) {
  return QStringLiteral("%1|%2|%3:%4|%5:%6|%7:%8|%9:%10")
      .arg(c.ApplicationSettings().ShowLog() ? "是" : "否", c.ApplicationSettings().AccountName())
      .arg(c.ChatServiceSettings().Enabled() ? "是" : "否")
      .arg(c.ChatServiceSettings().Port())
      .arg(c.EmailServiceSettings().Enabled() ? "是" : "否")
      .arg(c.EmailServiceSettings().SendInterval())
      .arg(c.RemoteServiceSettings().Enabled() ? "是" : "否")
      .arg(c.RemoteServiceSettings().Port())
      .arg(c.SmsServiceSettings().Enabled() ? "是" : "否")
      .arg(c.SmsServiceSettings().Interval());
}

const char* kDefaults = "否||是:9001|是:5|是:8801|否:10";

}  // namespace

TEST(ServerConfiguration, ReadsTheFileByItsRules) {
  // A missing file is no read error, while one that cannot be parsed is; both leave the defaults.
  // A bad value costs only itself: the port "88x1" gives 8801, and an interval of -5 becomes 0.
  // Port 74337 is kept as written here, because the service manager is the one that refuses it.
  struct Case {
    const char* name;
    QByteArray file;  // empty: no file
    const char* values;
    bool readError;
  } cases[] = {
      {"missing file", "", kDefaults, false},
      {"not XML", "this is no XML <", kDefaults, true},
      {"every value", Gb(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<Configuration>\n"
                                        "\t<Application ShowLog=\"是\" AccountName=\"试用帐套\"/>\n"
                                        "\t<ChatService Enabled=\"否\" Port=\"9100\"/>\n"
                                        "\t<EmailService Enabled=\"否\" SendInterval=\"30\"/>\n"
                                        "\t<RemoteService Enabled=\"否\" Port=\"8802\"/>\n"
                                        "\t<SmsService Enabled=\"是\" Interval=\"7\"/>\n</Configuration>\n")),
       "是|试用帐套|否:9100|否:30|否:8802|是:7", false},
      {"bad integer", "<Configuration><RemoteService Enabled=\"是\" Port=\"88x1\"/></Configuration>", kDefaults, false},
      {"sms interval -5", "<Configuration><SmsService Enabled=\"是\" Interval=\"-5\"/></Configuration>",
       "否||是:9001|是:5|是:8801|是:0", false},
      {"ShowLog other than 是", Gb(QStringLiteral("<Configuration><Application ShowLog=\"yes\"/></Configuration>")),
       kDefaults, false},
      {"missing section keeps its defaults",
       "<Configuration><ChatService Enabled=\"\xe5\x90\xa6\" Port=\"1\"/></Configuration>", "否||否:1|是:5|是:8801|否:10", false},
      {"port beyond 16 bits is read as written", "<Configuration><RemoteService Port=\"74337\"/></Configuration>",
       "否||是:9001|是:5|是:74337|否:10", false},
  };
  for (const Case& k : cases) {
    TConfigFolder folder;
    if (!k.file.isEmpty()) folder.Write(k.file);
    TVelConfigurationManager c(folder.Path());
    c.SetUseAutoRun(false);
    c.Load();
    EXPECT_EQ(Values(c), QString::fromUtf8(k.values)) << k.name;
    EXPECT_EQ(!c.ReadError().isEmpty(), k.readError) << k.name << " " << c.ReadError().toStdString();
  }
}

TEST(ServerConfiguration, WritesTheExactBytes) {
  TConfigFolder folder;
  TVelConfigurationManager c(folder.Path());
  c.SetUseAutoRun(false);
  c.Load();
  c.ApplicationSettings().SetAccountName(QStringLiteral("试用帐套 <1> & \"2\""));
  c.Save();
  QFile f(folder.File());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  // The file holds each section, though only the account name was set. In the attribute <, >, &
  // and the quotation mark must be escaped, or the file would not parse again.
  EXPECT_EQ(f.readAll(), Gb(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n"
                                           "<Configuration>\n"
                                           "\t<Application ShowLog=\"否\" AccountName=\"试用帐套 &lt;1&gt; &amp; &quot;2&quot;\"/>\n"
                                           "\t<ChatService Enabled=\"是\" Port=\"9001\"/>\n"
                                           "\t<EmailService Enabled=\"是\" SendInterval=\"5\"/>\n"
                                           "\t<RemoteService Enabled=\"是\" Port=\"8801\"/>\n"
                                           "\t<SmsService Enabled=\"否\" Interval=\"10\"/>\n"
                                           "</Configuration>\n")));
  // And it reads back.
  TVelConfigurationManager again(folder.Path());
  again.SetUseAutoRun(false);
  again.Load();
  EXPECT_EQ(again.ApplicationSettings().AccountName(), QStringLiteral("试用帐套 <1> & \"2\""));
}

TEST(ServerConfiguration, WithoutTheFileTheEarlierStoreIsReadOnce) {
  TConfigFolder folder;
  {
    // The inner scope matters: destroying the QSettings object writes its values out before the
    // manager looks for them. The folder above has already redirected the store.
    QSettings legacy(QStringLiteral("Velmor"), QStringLiteral("VelmorServer"));
    legacy.setValue(QStringLiteral("Server/AccountName"), QStringLiteral("旧帐套"));
    legacy.setValue(QStringLiteral("RemoteService/Port"), 8805);
  }
  TVelConfigurationManager c(folder.Path());
  c.SetUseAutoRun(false);
  c.Load();
  EXPECT_EQ(c.ApplicationSettings().AccountName(), QStringLiteral("旧帐套"));
  EXPECT_EQ(c.RemoteServiceSettings().Port(), 8805);
  c.ApplicationSettings().SetAccountName(QStringLiteral("新帐套"));
  c.Save();
  TVelConfigurationManager next(folder.Path());
  next.SetUseAutoRun(false);
  next.Load();
  // The earlier store still holds 旧帐套, so the new name shows that the saved file now wins. The
  // port taken over from that store is kept as well.
  EXPECT_EQ(next.ApplicationSettings().AccountName(), QStringLiteral("新帐套"));
  EXPECT_EQ(next.RemoteServiceSettings().Port(), 8805);
}

TEST(ServerConfiguration, AWriteFailureRaises) {
  TConfigFolder folder;
  TVelConfigurationManager c(folder.Path() + QStringLiteral("/no/such/folder"));
  c.SetUseAutoRun(false);
  // The parent folder does not exist; Save does not create it but reports the failure by throwing.
  EXPECT_THROW(c.Save(), EVelError);
}

TEST(ServerLog, GatesOrdinaryLinesCapsAndSaves) {
  TVelApplicationSettings settings;
  TVelLog log(&settings);
  QSignalSpy batches(&log, &TVelLog::LinesAdded);
  log.Write(QStringLiteral("ordinary while off"));
  log.Write(QStringLiteral("important while off"), true);
  // The log keeps a pointer to the settings, so the switch takes effect from the next line on. The
  // ordinary line written before is not brought back, which leaves two lines.
  settings.SetShowLog(true);
  log.Write(QStringLiteral("ordinary while on"));
  ASSERT_EQ(log.Lines().size(), 2);
  EXPECT_TRUE(log.Lines()[0].endsWith(QStringLiteral("    important while off")));
  EXPECT_TRUE(log.Lines()[1].endsWith(QStringLiteral("    ordinary while on")));
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d    ")).match(log.Lines()[0]).hasMatch());

  // Lines written together reach a view as one batch.
  QCoreApplication::processEvents();
  // The signal is counted after processEvents, because the batch is delivered through the event
  // loop.
  ASSERT_EQ(batches.size(), 1);
  EXPECT_EQ(batches[0][0].toStringList(), log.Lines());

  // With the two earlier lines this makes 103. The log keeps the newest 100, so the first one left
  // is 行 2.
  for (int i = 1; i <= 101; ++i) log.Write(QStringLiteral("行 %1").arg(i));
  ASSERT_EQ(log.Lines().size(), TVelLog::kMaxLines);
  EXPECT_TRUE(log.Lines().first().endsWith(QStringLiteral("    行 2")));
  EXPECT_TRUE(log.Lines().last().endsWith(QStringLiteral("    行 101")));
  QCoreApplication::processEvents();
  ASSERT_EQ(batches.size(), 2);
  // 101 lines were written since the last batch, but the view receives just the 100 that the log
  // still holds.
  EXPECT_EQ(batches[1][0].toStringList(), log.Lines());

  QTemporaryDir dir;
  const QString file = dir.filePath(QStringLiteral("日志.txt"));
  log.Save(file);
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
  QStringDecoder d("GB18030");
  // The file has no byte order mark, and the last line ends with a line feed too.
  EXPECT_EQ(QString(d.decode(bytes)), log.Lines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

TEST(ServerLog, WritesFromManyThreads) {
  TVelLog log;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&log, t] {
      // Without settings, ordinary lines are kept as well. Eight threads write 1600 lines, far
      // over the cap, so adding and dropping lines overlap between threads.
      for (int i = 0; i < 200; ++i) log.Write(QStringLiteral("t%1 %2").arg(t).arg(i));
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(log.Lines().size(), TVelLog::kMaxLines);
}

namespace {

// A service manager over a configuration and a log that keeps every line.
struct TManagerHarness {
  // The order of the members matters: Folder redirects the settings store before Config is built
  // on its path, and Log and Manager hold pointers to members above them. Destruction runs the
  // other way round.
  TConfigFolder Folder;
  TVelConfigurationManager Config{Folder.Path()};
  TVelLog Log{&Config.ApplicationSettings()};
  TVelServiceManager Manager{&Config, &Log};
  TManagerHarness() {
    Config.SetUseAutoRun(false);
    Manager.Initialize();
  }
  QStringList Texts() const {
    QStringList t;
    // The time takes 19 characters and the gap after it 4, which makes 23.
    for (const QString& l : Log.Lines()) t << l.mid(23);  // without the time
    return t;
  }
};

}  // namespace

TEST(ServiceManager, WritesTheStartResults) {
  QTcpServer taken;
  // Port 0 lets the system pick a free port. The listener holds it until the test ends, so the
  // "taken port" case finds it in use.
  ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
  const quint16 free = VelTestUnusedPort();
  struct Case {
    const char* name;
    bool enabled;
    // Wider than a port number, so that 74337 arrives whole. Cut to 16 bits it would be 74337 -
    // 65536 = 8801, the same as the fallback, and only the log line would tell the two apart.
    qint64 port;
    bool showLog;
    QStringList lines;
    bool running;
  } cases[] = {
      {"start", true, free, true, {QStringLiteral("远程连接  [日志] 启动成功")}, true},
      {"start, log switch off", true, free, false, {}, true},
      {"taken port", true, taken.serverPort(), false,
       {QStringLiteral("远程连接  [异常] 启动时发生错误：端口 %1 已被其他程序占用").arg(taken.serverPort())}, false},
      {"switched off", false, free, false, {QStringLiteral("远程连接  [日志] 未启动：设置中未开启此服务")}, false},
      {"port 0", true, 0, false, {QStringLiteral("远程连接  [日志] 端口号 0 无效（应在 1 到 65535 之间），改用 8801")}, false},
      {"port 74337", true, 74337, false, {QStringLiteral("远程连接  [日志] 端口号 74337 无效（应在 1 到 65535 之间），改用 8801")}, false},
  };
  for (const Case& k : cases) {
    // A new harness for each case releases the port at the end of the round, so the next case can
    // listen on the same free port.
    TManagerHarness h;
    h.Config.ApplicationSettings().SetShowLog(k.showLog);
    h.Config.RemoteServiceSettings().SetEnabled(k.enabled);
    h.Config.RemoteServiceSettings().SetPort(k.port);
    h.Manager.Start();
    TVelRemoteService* r = h.Manager.RemoteService();
    QStringList texts = h.Texts();
    if (k.port == 0 || k.port > 65535) {
      // The refused port falls back to 8801, which may be in use here.
      ASSERT_FALSE(texts.isEmpty()) << k.name;
      EXPECT_EQ(texts[0], k.lines[0]) << k.name;
      EXPECT_EQ(r->Port(), 8801) << k.name;
      // Whether 8801 can be opened depends on the machine, so this only asks that the service
      // counts as enabled exactly when it listens there. Later log lines are left unchecked for
      // the same reason.
      EXPECT_EQ(r->Enabled(), r->ListeningPort() == 8801) << k.name;
      continue;
    }
    EXPECT_EQ(texts, k.lines) << k.name << ": " << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(r->Enabled(), k.running) << k.name;
    // The description names the configured port even when the service is not running.
    EXPECT_EQ(r->Description(),
              QStringLiteral("远程端口:%1%2").arg(k.port).arg(k.running ? QStringLiteral("[开启]") : QStringLiteral("[关闭]")))
        << k.name;
  }
}

TEST(ServiceManager, RefreshListensOnTheNewPort) {
  TManagerHarness h;
  const quint16 first = VelTestUnusedPort();
  h.Config.RemoteServiceSettings().SetPort(first);
  h.Manager.Start();
  ASSERT_TRUE(h.Manager.RemoteService()->Enabled());
  // The ports must differ; with equal ones Refresh would have nothing to change, and the refused
  // connection below could not be expected.
  quint16 second = VelTestUnusedPort();
  while (second == first) second = VelTestUnusedPort();
  h.Config.RemoteServiceSettings().SetPort(second);
  h.Manager.Refresh();
  EXPECT_EQ(h.Manager.RemoteService()->ListeningPort(), second);
  QTcpSocket s;
  s.connectToHost(QStringLiteral("127.0.0.1"), first);
  // A refused connection shows that the old listener was closed, not just joined by a second one.
  EXPECT_FALSE(s.waitForConnected(2000));
  h.Manager.Stop();
  EXPECT_FALSE(h.Manager.RemoteService()->Enabled());
}

TEST(Service, EnabledStartsAndStops) {
  TVelRemoteService s;
  // Used directly, the service accepts port 0 and lets the system choose; the manager would
  // replace it with 8801. ListeningPort gives the real number.
  s.SetPort(0);
  s.SetEnabled(true);
  EXPECT_TRUE(s.Enabled());
  const quint16 port = s.ListeningPort();
  // A restart on port 0 would most likely get another port, so the unchanged number shows that the
  // listener was left alone.
  s.SetEnabled(true);  // nothing changes
  EXPECT_EQ(s.ListeningPort(), port);
  s.SetEnabled(false);
  EXPECT_FALSE(s.Enabled());
  EXPECT_EQ(s.ListeningPort(), 0);
}
