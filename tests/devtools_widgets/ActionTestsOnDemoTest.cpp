// The button and node tests of the console (功能按钮测试, 功能节点测试) on
// the demo's customers of each engine: the record actions run their own
// self-tests on a copy of the suite, the query nodes too.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/VelRowActionClasses.h"
#include "core/VelClassRegistry.h"
#include "definitions/VelScript.h"
#include "devtools/VelTester.h"
#include "devtools/VelTestRegistry.h"
#include "devtools/widgets/VelActionTest.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <gtest/gtest.h>

namespace ActionTestsOnDemo {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

class ActionTestsOnDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    RegisterActionClasses();
    RegisterRowActionClasses();
    ClearTestClassesForTest();
    RegisterTestClasses();
    Admin = LogOn(U("Admin"), U("admin1"));
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.SetSkipUnknownActions(true);
    scripts.UploadFile(SourceDir() + U("/data/demo/Script/功能设计-基础资料-客户资料.txt"));
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  }
  void TearDown() override {
    ClearTestClassesForTest();
    TVelDemoSuiteTest::TearDown();
  }
  QStringList Run(const QString& ClassName) {
    QStringList lines;
    TVelTester tester;
    tester.SetGlobalParamstr(Admin);
    tester.SelectClasses({ClassName});
    tester.Prepare();
    tester.SetOnReport([&](void*, const QString&, const QString& Item, const QString& Content, TVelTestResult Result,
                           const QString& Reason, const QString&) {
      lines << TestResultName(Result) + U("|") + Item + U("|") + Content + U("|") + Reason;
    });
    tester.Test(U("基础资料-客户资料"), tkFunction);
    return lines;
  }
  QVariant Admin;
  TVelDialogRecorder Dialogs;
};

TEST_P(ActionTestsOnDemoTest, TheCustomersButtonsAndNodesRunTheirSelfTests) {
  // 增加, 复制, 修改 and 删除 test themselves with sample records stored in
  // this copy of the suite; the buttons whose classes this program lacks
  // are errors.
  const QStringList buttons = Run(U("TVelButtonTest"));
  ASSERT_GE(buttons.size(), 4);
  EXPECT_EQ(buttons.mid(0, 4), QStringList(4, U("成功|功能按钮测试|功能按钮测试|")));
  for (const QString& line : buttons.mid(4)) EXPECT_TRUE(line.startsWith(U("错误|功能按钮测试|"))) << line.toStdString();
  // The query nodes run; the node of another class asks for a manual test.
  const QStringList nodes = Run(U("TVelNodeTest"));
  EXPECT_EQ(nodes.count(U("成功|功能节点测试|功能节点测试|")), 5);
  EXPECT_TRUE(nodes.contains(U("提示|功能节点测试|按地区|该操作不支持自动测试，需要进行手工测试"))) << nodes.join(u' ').toStdString();
}

VEL_INSTANTIATE_DB_TEST(ActionTestsOnDemoTest);

}  // namespace ActionTestsOnDemo
