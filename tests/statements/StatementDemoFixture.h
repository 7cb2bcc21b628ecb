#pragma once
// The demo suite on both engines with the statement windows registered,
// Admin logged on and the scripts a test names uploaded; Session() puts up
// the process-wide session objects of the main window for a user.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "definitions/VelScript.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_gbf_frm.h"

#include <QPushButton>

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "StatementTestSupport.h"

// Answers the next query dialog "输入" with one value and "确定".
inline std::function<int(QObject*)> VelAnswerQueryDialog(const QString& Name, const QString& Value) {
  return [Name, Value](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_gbf*>(o);
    if (!d) return int(mrCancel);
    TVelParameters v;
    v.SetValue(Name, Value);
    d->SetSessionParamstr(v.Str());
    d->ConfirmButton()->click();
    return d->result();
  };
}

class TVelStatementDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  // The scripts to upload, as paths below the source folder.
  virtual QStringList Scripts() const = 0;

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    RegisterStatementClasses();
    Admin = LogOn(SU("Admin"), SU("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.SetSkipUnknownActions(true);
    for (const QString& script : Scripts()) scripts.UploadFile(SourceDir() + script);
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  }
  void TearDown() override {
    SetVelGrantManager(nullptr);
    SetVelFunctionProvider(nullptr);
    SetVelGlobalObjects(nullptr);
    Functions.reset();
    Grants.reset();
    Objects.reset();
    TVelDemoSuiteTest::TearDown();
  }
  // The session objects of the main window for a logged-on user.
  void Session(const QVariant& Global) {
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

  QVariant Admin;
  std::unique_ptr<TVelGlobalObjects> Objects;
  std::unique_ptr<TVelFunctionProvider> Functions;
  std::unique_ptr<TVelGrantManager> Grants;
  TVelDialogRecorder Dialogs;
};
