#pragma once
// The demo suite on both engines with the runtime windows registered, the
// scripts a test names uploaded as Admin, Admin and demo logged on, and
// Session() putting up the main window's process-wide session objects for
// a user.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "definitions/VelScript.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

class TVelRuntimeDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  // The demo scripts to upload, by function name.
  virtual QStringList Scripts() const = 0;

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    Admin = LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.SetSkipUnknownActions(true);
    for (const QString& name : Scripts())
      scripts.UploadFile(SourceDir() + QStringLiteral("/data/demo/Script/功能设计-") + name + QStringLiteral(".txt"));
    Demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    ASSERT_TRUE(Demo.isValid());
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  }
  void TearDown() override {
    EndSession();
    TVelDemoSuiteTest::TearDown();
  }
  // The session objects of the main window for a logged-on user (made anew,
  // so that rows a test added are seen).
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
  QVariant Demo;
  std::unique_ptr<TVelGlobalObjects> Objects;
  std::unique_ptr<TVelFunctionProvider> Functions;
  std::unique_ptr<TVelGrantManager> Grants;
  TVelDialogRecorder Dialogs;
};
