#pragma once
// The demo suite on both engines with the statement windows registered,
// Admin logged on and the scripts a test names uploaded; Session() puts up
// the process-wide session objects of the main window for a user.
#include "VelTestDemoSession.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_gbf_frm.h"

#include <QPushButton>

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>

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

class TVelStatementDemoTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  // The scripts to upload, as paths below the source folder.
  virtual QStringList Scripts() const = 0;
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterStatementClasses();
  }
  QStringList ScriptFiles() const override {
    QStringList files;
    for (const QString& script : Scripts()) files << SourceDir() + script;
    return files;
  }
};
