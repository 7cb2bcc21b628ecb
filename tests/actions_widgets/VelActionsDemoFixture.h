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
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "actions/widgets/VelInsertActions.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"

#include <gtest/gtest.h>
#include <memory>

class TVelActionsDemoTest : public TVelDemoSuiteTest {
protected:
  // The scripts filed before each test, relative to the source folder.
  virtual QStringList Scripts() const = 0;

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    RegisterActionClasses();
    Admin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    for (const QString& file : Scripts()) scripts.UploadFile(QStringLiteral(VELMOR_TEST_SOURCE_DIR "/") + file);
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  }
  void TearDown() override {
    FBuilder.reset();
    SetVelFunctionProvider(nullptr);
    SetVelGlobalObjects(nullptr);
    SetVelGrantManager(nullptr);
    FGrants.reset();
    FFunctions.reset();
    FObjects.reset();
    TVelDemoSuiteTest::TearDown();
  }

  // The process-wide session of that user, as the main window holds it.
  void Session(const QVariant& Global) {
    FBuilder.reset();
    FObjects = std::make_unique<TVelGlobalObjects>();
    FObjects->SetGlobalParamstr(Global);
    FFunctions = std::make_unique<TVelFunctionProvider>();
    FFunctions->SetGlobalParamstr(Global);
    FFunctions->Initialize();
    FGrants = std::make_unique<TVelGrantManager>();
    FGrants->SetGlobalParamstr(Global);
    FGrants->Initialize();
    SetVelGlobalObjects(FObjects.get());
    SetVelFunctionProvider(FFunctions.get());
    SetVelGrantManager(FGrants.get());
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

  QVariant Admin;
  TVelDialogRecorder Dialogs;
  std::unique_ptr<TVelGlobalObjects> FObjects;
  std::unique_ptr<TVelFunctionProvider> FFunctions;
  std::unique_ptr<TVelGrantManager> FGrants;
  std::unique_ptr<TVelFunctionBuilder> FBuilder;
};
