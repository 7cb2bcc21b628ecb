#pragma once
// 布局测试: every layout entry of a system points to an existing function.
#include "devtools/VelBaseTest.h"

class TVelDeployTest : public TVelBaseTest {
  VEL_TEST_CLASS(TVelDeployTest)
public:
  TVelTestKind GetTestKind() const override { return tkDeploy; }
  QString GetTestName() const override { return QStringLiteral("布局测试"); }
  void Test(const QString& TestObject) override;
};
