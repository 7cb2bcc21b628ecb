#pragma once
// The demo suite with the demo company's rows (its upgrade items and
// customers) and the older demo database beside it, for the upgrade
// windows: Connected() makes a window of class W and connects it.
#include "VelTestDemoSession.h"
#include "suites/VelDemoOldSuite.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QPushButton>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

// From a run's thread: Call runs on the window's thread, through its
// event queue; true once it has run there within 10 s (false: the window's
// thread was not taking its events while the run went on).
template <class F>
bool VelOnWindowThread(QObject* Window, F Call) {
  auto done = std::make_shared<QSemaphore>();
  QMetaObject::invokeMethod(
      Window,
      [done, Call] {
        Call();
        done->release();
      },
      Qt::QueuedConnection);
  return done->tryAcquire(1, 10000);
}

template <class W>
class TVelUpgradeWindowTest : public TVelDemoSessionTest {
protected:
  void RegisterClasses() override {}
  QStringList ScriptFiles() const override { return {}; }
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FOld = FFolder.filePath(QString::fromUtf8("旧版试用帐套.mdb"));
    VelWriteOldDemoSuite(FOld);
  }

  QString OldConnection() const { return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + FOld; }

  std::unique_ptr<W> Connected() {
    auto w = std::make_unique<W>();
    w->SetGlobalParamstr(Admin);
    EXPECT_TRUE(w->FormInit());
    EXPECT_TRUE(w->ConnectTo(OldConnection()));
    return w;
  }

  // 连接 to an old database on a server that takes the connection and
  // answers nothing for a second: meanwhile the window takes its events,
  // with only 取消 enabled; 取消 gives the attempt up without a message,
  // else the failure is shown. Either way the window stays unconnected.
  void ConnectToASilentServer(bool Cancel) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&silent] {
      while (QTcpSocket* s = silent.nextPendingConnection()) QTimer::singleShot(1000, s, [s] { s->abort(); });
    });
    auto w = std::make_unique<W>();
    w->SetGlobalParamstr(Admin);
    ASSERT_TRUE(w->FormInit());
    bool ran = false, cancelEnabled = false, connectEnabled = true, exitEnabled = true;
    QTimer::singleShot(200, w.get(), [&] {
      ran = true;
      cancelEnabled = w->btn_cancel->isEnabled();
      connectEnabled = w->btn_connect->isEnabled();
      exitEnabled = w->btn_exit->isEnabled();
      if (Cancel) w->btn_cancel->click();
    });
    Dialogs.Clear();
    EXPECT_FALSE(w->ConnectTo(QStringLiteral("Provider=SQLOLEDB;Data Source=127.0.0.1,%1;Initial Catalog=old;User ID=old;Password=old")
                                  .arg(silent.serverPort())));
    EXPECT_TRUE(ran) << "the window took its events while connecting";
    EXPECT_TRUE(cancelEnabled);
    EXPECT_FALSE(connectEnabled);
    EXPECT_FALSE(exitEnabled);
    EXPECT_FALSE(w->btn_cancel->isEnabled());
    EXPECT_TRUE(w->btn_connect->isEnabled());
    if (Cancel) {
      EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
    } else {
      ASSERT_EQ(Dialogs.Texts().size(), 1);
      EXPECT_TRUE(Dialogs.Texts().first().startsWith(QString::fromUtf8("无法连接旧版本数据库："))) << Dialogs.Texts().first().toStdString();
    }
    Dialogs.Clear();
  }

  QTemporaryDir FFolder;
  QString FOld;
};
