// Which suite velmor-server serves and what it says when it cannot: the
// same table with a window (offscreen, boxes through the dialogs seam) and
// headless (the staged program: stderr and the exit status).
#include "ServerFolder.h"
#include "VelTestDialogs.h"
#include "platform/com/VelBusinessServer.h"
#include "server/startup/VelServerStartup.h"

#include <QSettings>
#include <gtest/gtest.h>
#include <signal.h>

using namespace VelServer;

namespace {

// One row of the table that both WithAWindow and Headless walk. MakeFolder turns the fields down
// to accountName into a data folder, and the tests compare what the startup does with the rest. A
// row that needs a choice leaves served empty and fills offered instead.
struct TStartupCase {
  const char* name;
  QStringList locals;
  bool remote;         // a suite known only by its server, named "远程"
  // Null, not merely empty, means that MakeFolder does not call WriteConfig.
  QString accountName; // in VelmorServer.txt
  // Expected: the served suite, or the message and exit status.
  QString served;
  // Must be in QStringList::sort order, since WithAWindow sorts the received names before
  // comparing and takes the last entry as the suite served: 乙 (U+4E59) comes before 甲 (U+7532).
  QStringList offered;  // the names the choice lists (several suites)
  QString message;
  // The status of a headless run. With a window, the kExitChooseSuite row ends in kExitOk, because
  // the callback makes the choice.
  int status;
};

// A remote suite never counts as a candidate: alone it gives the same failure as no suite, and
// naming it still serves 甲. With one local suite the configured name has no say; with two it
// decides, and 丙, matching neither, leads to the choice.
const TStartupCase kCases[] = {
    {"no suite", {}, false, QString(), QString(), {}, QStringLiteral("没有可用的本地帐套。"), kExitFailure},
    {"only a remote suite", {}, true, QStringLiteral("远程"), QString(), {}, QStringLiteral("没有可用的本地帐套。"), kExitFailure},
    {"one suite, no name", {QStringLiteral("甲")}, false, QString(), QStringLiteral("甲"), {}, QString(), kExitOk},
    {"one suite, another name", {QStringLiteral("甲")}, true, QStringLiteral("乙"), QStringLiteral("甲"), {}, QString(), kExitOk},
    {"one suite and a remote one named", {QStringLiteral("甲")}, true, QStringLiteral("远程"), QStringLiteral("甲"), {}, QString(), kExitOk},
    {"two suites, one named", {QStringLiteral("甲"), QStringLiteral("乙")}, false, QStringLiteral("乙"), QStringLiteral("乙"), {}, QString(), kExitOk},
    {"two suites, none named", {QStringLiteral("甲"), QStringLiteral("乙")}, true, QStringLiteral("丙"), QString(),
     {QStringLiteral("乙"), QStringLiteral("甲")}, QString(), kExitChooseSuite},
};

bool MakeFolder(TServerFolder& f, const TStartupCase& k) {
  if (!f.IsValid()) return false;
  for (const QString& n : k.locals)
    if (!f.AddLocal(n)) return false;
  if (k.remote && !f.AddRemote(QStringLiteral("远程"))) return false;
  if (!k.accountName.isNull()) f.WriteConfig(k.accountName, VelTestUnusedPort());
  return true;
}

// Sends user-scope native QSettings to a temporary directory, so the rows neither read nor change
// the settings of whoever runs the tests. The path is process-wide and QSettings objects that
// already exist keep their old one, so create this before any startup object.
class TSettingsScope {
public:
  TSettingsScope() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FDir.path()); }
  ~TSettingsScope() { QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString()); }

private:
  QTemporaryDir FDir;
};

}  // namespace

TEST(ServerStartup, WithAWindow) {
  TSettingsScope settings;
  for (const TStartupCase& k : kCases) {
    TServerFolder folder;
    ASSERT_TRUE(MakeFolder(folder, k)) << k.name << ": the staged program folder is missing";
    TVelDialogRecorder dialogs;
    QStringList offered;
    TVelServerOptions options;
    TVelServerStartup startup(options, folder.Path());
    startup.Configuration().SetUseAutoRun(false);
    // The window's choice picks the last suite offered.
    const int status = startup.Prepare([&](const QStringList& names, int& exitStatus) -> std::optional<QString> {
      // Stays empty when Prepare never asks, which is what the rows without offered names check.
      offered = names;
      exitStatus = kExitOk;
      // Sorting a copy makes the pick independent of the order offered: from 乙 and 甲 it is 甲, the
      // same name as k.offered.last() below.
      QStringList sorted = names;
      sorted.sort();
      return sorted.last();
    });
    // Stands ahead of the checks because failing rows leave through continue; every row thus hands
    // an empty factory on to the next.
    VelBusinessServer::SetLocalFactory({});
    offered.sort();
    EXPECT_EQ(offered, k.offered) << k.name;
    // Only kExitFailure rows stop here; the kExitChooseSuite row goes on to the success checks
    // with the suite picked above.
    if (k.status == kExitFailure) {
      EXPECT_EQ(status, kExitFailure) << k.name;
      // Comparing whole lists demands exactly one box with exactly this text.
      EXPECT_EQ(dialogs.Texts(), QStringList{k.message}) << k.name;
      continue;
    }
    EXPECT_EQ(status, kExitOk) << k.name << ": " << dialogs.Texts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(dialogs.Texts().isEmpty()) << k.name;
    const QString served = k.offered.isEmpty() ? k.served : k.offered.last();
    EXPECT_EQ(startup.SuiteName(), served) << k.name;
    EXPECT_EQ(startup.Global().GetValue(QStringLiteral("帐套信息.帐套名称")).toString(), served) << k.name;
    EXPECT_EQ(startup.Global().GetValue(QStringLiteral("运行信息.服务目录")).toString(), folder.Path()) << k.name;
    EXPECT_EQ(startup.Global().GetValue(QStringLiteral("帐套信息.帐套位置")).toString(), QString()) << k.name;
    EXPECT_FALSE(startup.Global().GetValue(QStringLiteral("产品信息.产品名称")).toString().isEmpty()) << k.name;
    // The chosen suite is the one the next start takes without asking.
    startup.SaveConfiguration();
    EXPECT_TRUE(folder.ReadConfig().contains(QStringLiteral("AccountName=\"%1\"").arg(served))) << k.name;
  }
}

TEST(ServerStartup, Headless) {
  for (const TStartupCase& k : kCases) {
    TServerFolder folder;
    ASSERT_TRUE(MakeFolder(folder, k)) << k.name << ": the staged program folder is missing";
    TServerProcess server(folder);
    // The port is given here because some rows have no settings file written for them.
    server.Start({QStringLiteral("--headless"), QStringLiteral("--port"), QString::number(VelTestUnusedPort())});
    if (k.status == kExitOk) {
      ASSERT_TRUE(server.WaitReady()) << k.name << ": " << server.Stderr().toStdString();
      EXPECT_TRUE(server.Stderr().contains(QStringLiteral("服务器路径：") + folder.Path())) << k.name;
      EXPECT_TRUE(server.Stderr().contains(QStringLiteral("远程连接  [日志] 启动成功"))) << k.name;
      server.Signal(SIGTERM);
      ASSERT_TRUE(server.WaitEnd(15000)) << k.name;
      EXPECT_EQ(server.ExitCode(), kExitOk) << k.name << ": " << server.Stderr().toStdString();
      EXPECT_TRUE(folder.ReadConfig().contains(QStringLiteral("AccountName=\"%1\"").arg(k.served))) << k.name;
      continue;
    }
    // No signal is sent: the run has to end by itself, and only then are its exit code and stderr
    // final.
    ASSERT_TRUE(server.WaitEnd(30000)) << k.name;
    EXPECT_EQ(server.ExitCode(), k.status) << k.name << ": " << server.Stderr().toStdString();
    const QString err = server.Stderr();
    // The choice row has no message, and contains() with an empty string would be true for
    // whatever was printed.
    if (!k.message.isEmpty()) { EXPECT_TRUE(err.contains(k.message)) << k.name << ": " << err.toStdString(); }
    // The line break and indent require each name to begin a line of its own, so a mention inside
    // a sentence does not count.
    for (const QString& n : k.offered) EXPECT_TRUE(err.contains(QStringLiteral("\n  ") + n)) << k.name << ": " << err.toStdString();
    // An early end writes no configuration.
    EXPECT_EQ(folder.ReadConfig().contains(QStringLiteral("ChatService")), false) << k.name;
  }
}

TEST(ServerStartup, Options) {
  struct Case {
    QStringList args;
    QString error;
    bool headless;
    QString data, config, account;
    // Wider than a port number so that 70000 stays 70000 and does not wrap to 4464: the parser
    // refuses text that is no integer, but passes a number above 65535 on.
    qint64 port;  // -1: none
  } cases[] = {
      {{}, QString(), false, QString(), QString(), QString(), -1},
      {{QStringLiteral("--no-gui"), QStringLiteral("--data"), QStringLiteral("/srv/v"), QStringLiteral("--port=8802")},
       QString(), true, QStringLiteral("/srv/v"), QString(), QString(), 8802},
      {{QStringLiteral("--headless"), QStringLiteral("--config=/etc/v.txt"), QStringLiteral("--account"), QStringLiteral("试用帐套")},
       QString(), true, QString(), QStringLiteral("/etc/v.txt"), QStringLiteral("试用帐套"), -1},
      {{QStringLiteral("--port"), QStringLiteral("70000")}, QString(), false, QString(), QString(), QString(), 70000},
      {{QStringLiteral("--port"), QStringLiteral("x")}, QStringLiteral("端口号“x”不是整数。"), false, QString(), QString(), QString(), -1},
      {{QStringLiteral("--data")}, QStringLiteral("选项 --data 后面缺少值。"), false, QString(), QString(), QString(), -1},
      {{QStringLiteral("--verbose")}, QStringLiteral("不认识的选项：--verbose"), false, QString(), QString(), QString(), -1},
  };
  for (const Case& k : cases) {
    const TVelServerOptions o = ParseServerOptions(k.args);
    const std::string name = k.args.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(o.Error, k.error) << name;
    // After an error the other fields are not compared, so their values in those rows are mere
    // fillers.
    if (!k.error.isEmpty()) continue;
    EXPECT_EQ(o.Headless, k.headless) << name;
    EXPECT_EQ(o.DataDir, k.data) << name;
    EXPECT_EQ(o.ConfigFile, k.config) << name;
    EXPECT_EQ(o.Account, k.account) << name;
    // An absent port becomes -1, which tells it apart from a port that was given.
    EXPECT_EQ(o.Port.value_or(-1), k.port) << name;
  }
}
