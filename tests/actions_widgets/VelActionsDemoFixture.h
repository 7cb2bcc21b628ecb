#pragma once
// The demo suite as the record actions meet it: the runtime and action
// classes registered, Admin logged on, the named function scripts filed,
// and function windows opened as the main window opens them (the session's
// global objects, catalogue and grants set for the process).
//
//   class PeriodsOnDemoTest : public TVelActionsDemoTest {
//   protected:
//     QStringList Scripts() const override { return {"data/Script/功能设计-业务期间.txt"}; }
//   };
//   TEST_P(PeriodsOnDemoTest, ...) { Tfrm_sys_maintain* w = Open(Admin, "业务期间"); ... }
#include "VelTestDemoSession.h"
#include "actions/widgets/VelInsertActions.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

class TVelActionsDemoTest : public TVelDemoSessionTest {
protected:
  // The scripts filed before each test, relative to the source folder.
  virtual QStringList Scripts() const = 0;
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterActionClasses();
  }
  QStringList ScriptFiles() const override {
    QStringList files;
    for (const QString& file : Scripts()) files << SourceDir() + QLatin1Char('/') + file;
    return files;
  }
  bool SkipUnknownActions() const override { return false; }

  void TearDown() override {
    FBuilder.reset();
    TVelDemoSessionTest::TearDown();
  }

  // The process-wide session of that user, as the main window holds it,
  // and the builder of its windows.
  void Session(const QVariant& Global) {
    FBuilder.reset();
    TVelDemoSessionTest::Session(Global);
    FBuilder = std::make_unique<TVelFunctionBuilder>();
    FBuilder->SetGlobalParamstr(Global);
  }
  // A function window with its rows, in the session of the first user
  // that opens one (Session makes it anew for another).
  Tfrm_sys_maintain* Open(const QVariant& Global, const QString& Function) {
    if (!FBuilder) Session(Global);
    auto* w = FBuilder->Build<Tfrm_sys_maintain>(Function);
    EXPECT_NE(w, nullptr);
    if (w) {
      // The test's own query stands in for the window's first one, which
      // would otherwise run later, whenever events are next processed (on
      // a slow machine in the middle of the test), and list the rows anew.
      w->DelayTimer()->stop();
      EXPECT_TRUE(w->Refresh());
    }
    return w;
  }
  // Makes the row whose field holds that value the current one.
  static bool Select(Tfrm_sys_maintain* w, const QString& Field, const QString& Value) {
    for (int row = 1; row <= w->Grid()->_RowCount(); ++row) {
      w->Grid()->Set_Row(row);
      if (w->Grid()->GetFieldValue(Field).toString() == Value) {
        w->GridCellClick();
        return true;
      }
    }
    return false;
  }

  std::unique_ptr<TVelFunctionBuilder> FBuilder;
};
