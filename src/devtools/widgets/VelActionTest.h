#pragma once
// The action tests: each visible toolbar button (功能按钮测试) or tree node
// (功能节点测试) of a function runs its own self-test once on a hidden grid
// of the function's default layout.
#include "devtools/VelFunctionTest.h"

#include <memory>

class QWidget;
class TVelActionInfo;
class TVelDBGrid;
class TVelGridActionAdapter;

class TVelActionTest : public TVelFunctionTest {
  VEL_TEST_CLASS(TVelActionTest)
public:
  TVelActionTest();
  ~TVelActionTest() override;
  void Test(const QString& TestObject) override;

protected:
  void TestAction(const TVelActionInfo& Info);

  std::unique_ptr<QWidget> FGridHost;
  std::unique_ptr<TVelDBGrid> FGrid;
  std::unique_ptr<TVelGridActionAdapter> FGridAdapter;
};

class TVelButtonTest : public TVelActionTest {
  VEL_TEST_CLASS(TVelButtonTest)
public:
  QString GetTestName() const override { return QStringLiteral("功能按钮测试"); }
  void Test(const QString& TestObject) override;
};

class TVelNodeTest : public TVelActionTest {
  VEL_TEST_CLASS(TVelNodeTest)
public:
  QString GetTestName() const override { return QStringLiteral("功能节点测试"); }
  void Test(const QString& TestObject) override;
};

// Registers the ten built-in test classes, each once (a second call, from
// a second main window, adds nothing).
void RegisterTestClasses();
