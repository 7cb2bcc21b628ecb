#pragma once
// The demo suite on both engines as function windows meet it: Admin logged
// on, the function scripts a test names filed, and Session() putting up the
// process-wide session objects of the main window (global objects, function
// catalogue, grants) for a logged-on user. The window fixtures of the
// runtime, statement and action tests build on it.
//
//   class OrdersWindowTest : public TVelDemoSessionTest {
//   protected:
//     void RegisterClasses() override { RegisterRuntimeClasses(); }
//     QStringList ScriptFiles() const override {
//       return {SourceDir() + "/data/demo/Script/功能设计-销售管理-销售订单.txt"};
//     }
//   };
//   TEST_P(OrdersWindowTest, ...) { Session(Admin); ... }
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelScript.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class TVelDemoSessionTest : public TVelDemoSuiteTest {
protected:
  // The classes the test's windows are made of, registered first.
  virtual void RegisterClasses() = 0;
  // The scripts filed as Admin before each test (full paths).
  virtual QStringList ScriptFiles() const = 0;
  // Whether a button whose action class this test program lacks is left
  // out of the filed functions.
  virtual bool SkipUnknownActions() const { return true; }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterClasses();
    Admin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.SetSkipUnknownActions(SkipUnknownActions());
    for (const QString& file : ScriptFiles()) scripts.UploadFile(file);
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  }
  void TearDown() override {
    EndSession();
    TVelDemoSuiteTest::TearDown();
  }

  // The session objects of the main window for a logged-on user, made anew
  // (so that rows a test added are seen).
  void Session(const QVariant& Global) {
    EndSession();
    Objects = std::make_unique<TVelGlobalObjects>();
    Objects->SetGlobalParamstr(Global);
    Functions = std::make_unique<TVelFunctionProvider>();
    Functions->SetGlobalParamstr(Global);
    Functions->Initialize();
    Grants = std::make_unique<TVelGrantManager>();
    Grants->SetGlobalParamstr(Global);
    Grants->Initialize();
    SetVelGlobalObjects(Objects.get());
    SetVelFunctionProvider(Functions.get());
    SetVelGrantManager(Grants.get());
  }
  void EndSession() {
    SetVelGrantManager(nullptr);
    SetVelFunctionProvider(nullptr);
    SetVelGlobalObjects(nullptr);
    Grants.reset();
    Functions.reset();
    Objects.reset();
  }

  QVariant Admin;
  std::unique_ptr<TVelGlobalObjects> Objects;
  std::unique_ptr<TVelFunctionProvider> Functions;
  std::unique_ptr<TVelGrantManager> Grants;
  TVelDialogRecorder Dialogs;
};

// An action of a function set up as the function's window sets it up: the
// function's global values over User's and its schema, which Schema keeps.
template <class TAction>
std::unique_ptr<TAction> VelTestFunctionAction(TVelFunctionProvider& Functions, const QVariant& User, const QString& Function,
                                               std::unique_ptr<TVelFunctionSchema>& Schema) {
  TVelParameters g(User);
  g.AddParamstr(Functions.GetFunctionParamStr(Function));
  Schema = std::make_unique<TVelFunctionSchema>();
  Schema->SetGlobalParamstr(g.Str());
  Schema->Initialize();
  auto action = std::make_unique<TAction>();
  action->SetGlobalParamstr(Schema->GlobalParamstr());
  action->SetFunctionSchema(Schema.get());
  return action;
}
