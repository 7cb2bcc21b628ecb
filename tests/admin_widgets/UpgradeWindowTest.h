#pragma once
// The demo suite with the demo company's rows (its upgrade items and
// customers) and the older demo database beside it, for the upgrade
// windows: Connected() makes a window of class W and connects it.
#include "VelTestDemoSession.h"
#include "suites/VelDemoOldSuite.h"

#include <QTemporaryDir>

#include <memory>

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
