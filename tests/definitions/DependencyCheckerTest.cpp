/*
 * Runs the dependency checker against a fake server that answers GetValidFunction with canned
 * rows, and compares both the verdict and the number of server calls. Globals() supplies the
 * parameters that conditions are tested against, and ValidFunctions() the functions and systems
 * that count as available. The fixture also drops the process-wide checker around each test,
 * because that checker keeps its first parameters and its fetched list until it is freed. The
 * later tests cover a fetch that fails and one that succeeds without rows.
 */
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "definitions/VelDependencyChecker.h"

#include <gtest/gtest.h>

namespace {

// The suite's available functions as GetValidFunction answers them.
TVelCallResult ValidFunctions() {
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sFunction"), TVelFieldType::ftWideString, 60);
  rs->AddField(QStringLiteral("sSystem"), TVelFieldType::ftWideString, 60);
  // Functions and systems sit in separate columns, so 销售管理 is met as a system but is not in the
  // function column.
  rs->AppendRecord({QStringLiteral("销售订单"), QStringLiteral("销售管理")});
  rs->AppendRecord({QStringLiteral("采购订单"), QStringLiteral("采购管理")});
  // The Latin name makes case visible: "Stock" is met and "stock" is not.
  rs->AppendRecord({QStringLiteral("Stock"), QStringLiteral("库存管理")});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = VarFromRecordset(rs);
  return r;
}

// Only 启用批次 follows the flag. 停用 stays 否, which gives a parameter that exists but is not met, next
// to 系统管理.没有, which does not exist at all.
QVariant Globals(const QString& flag = QStringLiteral("是")) {
  TVelParameters p;
  p.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  p.SetValue(QStringLiteral("系统管理.启用批次"), flag);
  p.SetValue(QStringLiteral("系统管理.停用"), QStringLiteral("否"));
  return p.Str();
}

class DependencyCheckerTest : public ::testing::Test {
protected:
  void SetUp() override {
    FreeDependencyChecker();
    // Registered before any check runs, because the list is fetched on first need. A test that
    // calls Answer again for the same method replaces this answer.
    Server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetValidFunction"), ValidFunctions());
  }
  void TearDown() override { FreeDependencyChecker(); }
  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
};

}  // namespace

TEST_F(DependencyCheckerTest, FunctionLists) {
  struct Case {
    const char* dependency;
    bool met;
  } cases[] = {
      {"", true},
      {"   ", true},
      {"销售订单", true},
      {" 销售订单 ; 采购订单 ", true},
      {"销售订单;", true},            // a single trailing ";" adds no part
      {"销售订单;;采购订单", false},  // the empty part names no function
      {"销售订单;生产计划", false},
      {"stock", false},  // whole-value, exact match
      {"Stock", true},
  };
  TVelDependencyChecker checker;
  checker.SetGlobalParamstr(Globals());
  // One checker serves all nine cases, so the single call counted below covers every one of them.
  // Parts are split at ";" and trimmed before they are compared.
  for (const auto& c : cases) EXPECT_EQ(checker.Check(QString::fromUtf8(c.dependency)), c.met) << c.dependency;
  // The list is fetched once per checker.
  EXPECT_EQ(Server.CallCount(), 1);
  EXPECT_EQ(Server.LastCall().Method, QStringLiteral("GetValidFunction"));
}

TEST_F(DependencyCheckerTest, SystemAndParameter) {
  struct Case {
    const char* system;
    const char* param;
    bool met;
  } cases[] = {
      {"", "", true},
      {"销售管理", "", true},
      {"人事管理", "", false},
      {"", "系统管理.启用批次", true},
      {"", "[系统管理.启用批次]", true},
      {"", "[系统管理.停用]", false},
      {"", "系统管理.没有", false},
      {"销售管理", "[系统管理.启用批次]", true},
      {"人事管理", "[系统管理.启用批次]", false},
  };
  for (const auto& c : cases) {
    // A new checker for each case, since a shared one would keep its list and only the first case
    // with a system would show a call.
    TVelDependencyChecker checker;
    checker.SetGlobalParamstr(Globals());
    Server.ClearCalls();
    // Both conditions must hold: 人事管理 fails even with a met parameter. The brackets around a
    // parameter name are optional.
    EXPECT_EQ(checker.Check(QString::fromUtf8(c.system), QString::fromUtf8(c.param)), c.met)
        << c.system << " / " << c.param;
    // Without a system the function list is not fetched.
    EXPECT_EQ(Server.CallCount(), *c.system ? 1 : 0) << c.system;
  }
}

TEST_F(DependencyCheckerTest, ProcessWideCheckerKeepsTheFirstParameters) {
  EXPECT_TRUE(CheckSystemDependency(Globals(QStringLiteral("是")), QString(), QStringLiteral("系统管理.启用批次")));
  // A second call with other parameters still sees those of the first.
  EXPECT_TRUE(CheckSystemDependency(Globals(QStringLiteral("否")), QString(), QStringLiteral("系统管理.启用批次")));
  // The first call here that needs the function list, as the two above pass an empty system. It
  // accounts for the one fetch; the next call reuses the list despite its null parameters.
  EXPECT_TRUE(CheckFunctionDependency(Globals(QStringLiteral("否")), QStringLiteral("采购订单")));
  EXPECT_FALSE(CheckFunctionDependency(QVariant(), QStringLiteral("生产计划")));
  EXPECT_EQ(Server.CallCount(), 1);
  // After this the next call builds a new checker from its own parameters, so 否 is finally seen
  // and the same condition fails.
  FreeDependencyChecker();
  EXPECT_FALSE(CheckSystemDependency(Globals(QStringLiteral("否")), QString(), QStringLiteral("系统管理.启用批次")));
}

TEST_F(DependencyCheckerTest, FailedFetchShowsTheMessageAndIsNotRetried) {
  TVelCallResult failed;
  failed.result = 0;
  failed.rststr = QStringLiteral("会话已失效，请重新登录。");
  Server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetValidFunction"), failed);
  TVelDependencyChecker checker;
  checker.SetGlobalParamstr(Globals());
  // A failed fetch is reported twice over: the server's text goes to a dialog and the check throws
  // instead of returning false.
  EXPECT_THROW(checker.Check(QStringLiteral("销售订单")), EVelError);
  ASSERT_EQ(Dialogs.Texts().size(), 1);
  EXPECT_EQ(Dialogs.Texts()[0], failed.rststr);
  // Later tests do not fetch the list again; an empty list of functions needs none.
  EXPECT_THROW(checker.Check(QStringLiteral("采购订单")), EVelError);
  EXPECT_TRUE(checker.Check(QString(), QStringLiteral("系统管理.启用批次")));
  EXPECT_EQ(Server.CallCount(), 1);
}

TEST_F(DependencyCheckerTest, SuccessWithoutRowsMeansNoFunction) {
  TVelCallResult empty;
  // rstrs stays unset. With result 1 that counts as an empty list, so named functions and systems
  // are simply not met and nothing is thrown.
  empty.result = 1;
  Server.Answer(QStringLiteral("sys_system"), QStringLiteral("GetValidFunction"), empty);
  TVelDependencyChecker checker;
  checker.SetGlobalParamstr(Globals());
  EXPECT_FALSE(checker.Check(QStringLiteral("销售订单")));
  EXPECT_FALSE(checker.Check(QStringLiteral("销售管理"), QString()));
  EXPECT_TRUE(checker.Check(QString()));
}
