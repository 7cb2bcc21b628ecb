#pragma once
// The demo suite with the demo company's rows (its upgrade items and
// customers) and the older demo database beside it, for the upgrade
// windows: Connected() makes a window of class W and connects it.
#include "VelTestDemoSession.h"
#include "suites/VelDemoOldSuite.h"

#include <QMetaObject>
#include <QSemaphore>
#include <QTemporaryDir>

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

  QTemporaryDir FFolder;
  QString FOld;
};
