#pragma once
// The demo suite on both engines with the runtime windows registered, the
// scripts a test names uploaded as Admin, Admin and demo logged on, and
// Session() putting up the main window's process-wide session objects for
// a user.
#include "VelTestDemoSession.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QStringList>
#include <gtest/gtest.h>

class TVelRuntimeDemoTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  // The demo scripts to upload, by function name.
  virtual QStringList Scripts() const = 0;
  void RegisterClasses() override { RegisterRuntimeClasses(); }
  QStringList ScriptFiles() const override {
    QStringList files;
    for (const QString& name : Scripts())
      files << SourceDir() + QStringLiteral("/data/demo/Script/功能设计-") + name + QStringLiteral(".txt");
    return files;
  }

  void SetUp() override {
    TVelDemoSessionTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
    ASSERT_TRUE(Demo.isValid());
  }

  QVariant Demo;
};
