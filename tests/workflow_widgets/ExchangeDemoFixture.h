#pragma once
// The demo suite as the import and export actions meet it: runtime, record
// and workflow classes registered, the scripts of the functions a test
// names filed, demo logged on with its session, the first function's
// window open with its rows, and the demo's example workbooks in a
// temporary folder.
#include "VelTestDemoSession.h"
#include "actions/widgets/VelInsertActions.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_data_loader_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "suites/VelDemoImportFiles.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

class TVelExchangeDemoTest : public TVelDemoSessionTest {
protected:
  // The functions whose scripts are filed; the first one is opened.
  virtual QStringList Functions() const = 0;

  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterActionClasses();
    RegisterWorkflowClasses();
  }
  QStringList ScriptFiles() const override {
    QStringList files;
    for (const QString& f : Functions()) files << SourceDir() + QStringLiteral("/data/demo/Script/功能设计-") + f + QStringLiteral(".txt");
    return files;
  }
  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    ASSERT_TRUE(Demo.isValid());
    FWindow = Open(Demo, Functions().first());
    ASSERT_NE(FWindow, nullptr);
    ASSERT_NO_THROW(VelWriteDemoImportFiles(FDir.path()));
  }
  void TearDown() override {
    FBuilder.reset();
    TVelDemoSessionTest::TearDown();
  }
  // A function window with its rows in the session of that user.
  Tfrm_sys_maintain* Open(const QVariant& Global, const QString& Function) {
    FBuilder.reset();
    Session(Global);
    FBuilder = std::make_unique<TVelFunctionBuilder>();
    FBuilder->SetGlobalParamstr(Global);
    auto* w = FBuilder->Build<Tfrm_sys_maintain>(Function);
    if (w) {
      // The test's own query stands in for the window's first one, which
      // would otherwise run later, whenever events are next processed (on
      // a slow machine in the middle of the test), and list the rows anew.
      w->DelayTimer()->stop();
      EXPECT_TRUE(w->Refresh());
    }
    return w;
  }
  // Presses the window's toolbar button; Drive works the loader it opens.
  void Press(const char* caption, const std::function<void(Tfrm_sys_data_loader&)>& Drive) {
    bool shown = false;
    Dialogs.QueueModal([&](QObject* o) {
      auto* loader = qobject_cast<Tfrm_sys_data_loader*>(o);
      EXPECT_NE(loader, nullptr);
      if (!loader) return int(mrCancel);
      shown = true;
      Drive(*loader);
      return int(mrCancel);
    });
    Click(caption);
    EXPECT_TRUE(shown) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  }
  // Clicks the window's toolbar button of that caption.
  void Click(const char* caption) {
    QToolButton* button = FWindow->ButtonManager()->Button(QString::fromUtf8(caption));
    ASSERT_NE(button, nullptr) << caption;
    EXPECT_TRUE(button->isEnabled()) << caption;
    button->click();
  }
  int Count(const char* table, const char* where = "1 = 1") {
    return Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM ") + QString::fromUtf8(table) + QStringLiteral(" WHERE ") +
                             QString::fromUtf8(where)).toInt();
  }
  int Products(const char* where = "1 = 1") { return Count("bas_product", where); }
  QString File(const char* name) const { return FDir.filePath(QString::fromUtf8(name)); }

  QVariant Demo;
  QTemporaryDir FDir;
  std::unique_ptr<TVelFunctionBuilder> FBuilder;
  Tfrm_sys_maintain* FWindow = nullptr;
};
