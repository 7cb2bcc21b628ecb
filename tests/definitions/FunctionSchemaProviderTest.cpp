/*
 * Runs the schema provider against a fake business server and checks when a schema is built, when
 * it is reused and what a failure leaves behind. The fixture answers the function list, the script
 * download and the design rows, so a build runs from start to end. The download handler shares
 * Downloads and FailNext with the tests: the first shows which names were requested, the second
 * makes the next downloads fail. SetUp hands the provider its global parameters before a test
 * calls Get.
 */
#include "DesignRowsFixture.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "base/VelError.h"
#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"

#include <gtest/gtest.h>

namespace {

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// A provider over a fake business server that serves the sales-order script
// for every function name and counts the downloads by name.
class FunctionSchemaProviderTest : public ::testing::Test {
protected:
  void SetUp() override {
    FreeDependencyChecker();
    TVelRecordsetPtr catalogue = TVelRecordset::Create();
    catalogue->AddField(U("sFunction"), TVelFieldType::ftWideString, 60);
    catalogue->AddField(U("sSystem"), TVelFieldType::ftWideString, 60);
    catalogue->AppendRecord({U("客户档案"), U("基础资料")});
    TVelCallResult functions;
    functions.result = 1;
    functions.rstrs = VarFromRecordset(catalogue);
    Server.Answer(U("sys_system"), U("GetValidFunction"), functions);
    // The name is noted before the failure check, so a failed download counts in Downloads too.
    // The handler keeps the fixture's this pointer and runs later, during Get.
    Server.Answer(U("sys_system"), U("DownloadFunction"), [this](const TVelFakeCall& call) {
      TVelParameters s(call.Session);
      const QString name = s.GetValue(U("功能信息.功能名称")).toString();
      Downloads << name;
      TVelCallResult r;
      if (FailNext > 0) {
        --FailNext;
        r.rststr = U("网络中断");
        return r;
      }
      TVelRecordsetPtr rs = TVelRecordset::Create();
      rs->AddField(U("oContent"), TVelFieldType::ftBlob);
      rs->AppendRecord({VelEncodeStoredScript(VelFixtureText(U("sales-order.xml")))});
      rs->First();
      r.result = 1;
      r.rstrs = VarFromRecordset(rs);
      return r;
    });
    TVelCallResult design;
    design.result = 1;
    design.rstrs = TDesignRows().Paramstr();
    Server.Answer(U("sys_function"), U("LoadSchema"), design);
    Provider.SetGlobalParamstr(Globals(U("张三")));
  }
  void TearDown() override { FreeDependencyChecker(); }

  // No function name is set here, so Get without arguments works with the empty name until a test
  // adds one.
  static QVariant Globals(const QString& user) {
    TVelParameters p;
    p.SetValue(U("帐套信息.帐套位置"), QString());
    p.SetValue(U("帐套信息.帐套类型"), U("Access"));
    p.SetValue(U("用户信息.用户姓名"), user);
    return p.Str();
  }

  // Declared before Provider and so destroyed after it: the server still exists while the provider
  // is torn down.
  TVelTestFakeServer Server;
  TVelDialogRecorder Dialogs;
  TVelFunctionSchemaProvider Provider;
  QStringList Downloads;
  int FailNext = 0;
};

TEST_F(FunctionSchemaProviderTest, BuildsOncePerExactName) {
  const TVelFunctionSchemaPtr first = Provider.Get(U("销售订单"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->FunctionInfo().FunctionName(), U("销售订单"));
  EXPECT_EQ(first->GlobalParam().GetValue(U("用户信息.用户姓名")).toString(), U("张三"));
  // The count covers calls of every kind, so comparing it later also rules out a repeated design
  // request, not just a repeated download.
  const int callsAfterBuild = Server.CallCount();

  // The same name again, also after Release: the same object, no call.
  EXPECT_EQ(Provider.Get(U("销售订单")), first);
  Provider.Release(first);
  EXPECT_EQ(Provider.Get(U("销售订单")), first);
  EXPECT_EQ(Server.CallCount(), callsAfterBuild);

  // Other global parameters do not matter for a cached name.
  TVelParameters other(Globals(U("李四")));
  other.SetValue(U("功能信息.功能名称"), U("销售订单"));
  // The name is taken from the passed set. The cached schema keeps the user it was built with, so
  // 张三 is expected below and not 李四.
  const TVelFunctionSchemaPtr again = Provider.Get(other);
  EXPECT_EQ(again, first);
  EXPECT_EQ(again->GlobalParam().GetValue(U("用户信息.用户姓名")).toString(), U("张三"));

  // Capitals and blanks matter: each spelling is downloaded and built.
  const TVelFunctionSchemaPtr lower = Provider.Get(U("Sales"));
  const TVelFunctionSchemaPtr upper = Provider.Get(U("SALES"));
  const TVelFunctionSchemaPtr blank = Provider.Get(U("Sales "));
  EXPECT_NE(lower, upper);
  EXPECT_NE(lower, blank);
  // The first name was requested four times but appears once; the other three spellings add one
  // entry each, which also gives the count of 4.
  EXPECT_EQ(Downloads, QStringList({U("销售订单"), U("Sales"), U("SALES"), U("Sales ")}));
  EXPECT_EQ(Provider.Count(), 4);
  // Asking by name leaves the provider's own set alone.
  EXPECT_FALSE(TVelParameters(Provider.GlobalParamstr()).Exists(U("功能信息.功能名称")));
}

TEST_F(FunctionSchemaProviderTest, WithoutANameTheEmptyNameIsTheKey) {
  const TVelFunctionSchemaPtr schema = Provider.Get();
  EXPECT_EQ(Downloads, QStringList({QString()}));
  EXPECT_EQ(Provider.Get(QString()), schema);
  EXPECT_EQ(Downloads.size(), 1);

  // Works on a copy of the provider's set and hands it back, which changes the key that Get
  // without arguments uses from the empty name to 销售订单.
  TVelParameters named(Provider.GlobalParamstr());
  named.SetValue(U("功能信息.功能名称"), U("销售订单"));
  Provider.SetGlobalParamstr(named.Str());
  EXPECT_NE(Provider.Get(), schema);
  EXPECT_EQ(Downloads.last(), U("销售订单"));
}

TEST_F(FunctionSchemaProviderTest, AFailedBuildIsNotCached) {
  FailNext = 1;
  try {
    Provider.Get(U("销售订单"));
    FAIL() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), U("网络中断"));  // unchanged
  }
  // The failure reaches the caller as an exception only: no schema is stored and no dialog is
  // shown.
  EXPECT_EQ(Provider.Count(), 0);
  EXPECT_TRUE(Dialogs.Messages().empty());

  // A failure of the build itself (design rows) is not kept either.
  TVelCallResult refused;
  refused.rststr = U("没有设计信息");
  // Replaces the answer from SetUp. FailNext is back at 0, so the download now succeeds and the
  // build fails at a later step.
  Server.Answer(U("sys_function"), U("LoadSchema"), refused);
  EXPECT_THROW(Provider.Get(U("销售订单")), EVelError);
  EXPECT_EQ(Provider.Count(), 0);

  // The next request starts again and succeeds.
  TVelCallResult design;
  design.result = 1;
  design.rstrs = TDesignRows().Paramstr();
  Server.Answer(U("sys_function"), U("LoadSchema"), design);
  const TVelFunctionSchemaPtr schema = Provider.Get(U("销售订单"));
  // One failed download, one followed by the refused design rows, and one that led to a schema.
  EXPECT_EQ(Downloads.size(), 3);
  EXPECT_EQ(Provider.Count(), 1);
  EXPECT_EQ(Provider.Get(U("销售订单")), schema);
  EXPECT_EQ(Downloads.size(), 3);
}
