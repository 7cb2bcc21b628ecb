// "单据维护" on the fake server: heads through the voucher object's
// QueryHead, the query of one voucher by RefId, the "VoucherHeader" grid,
// the voucher of the row for buttons and the double-click rule.
#include "MaintainTestSupport.h"
#include "VelTestDialogs.h"
#include "VelTestFakeServer.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_voucher_maintain_frm.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace VoucherMaintainTest {

// A button recording the session it ran with.
class TVelTestVoucherButton : public TVelActionButton {
  VEL_CLASS(TVelTestVoucherButton, TVelActionButton)
public:
  // The window makes the buttons itself from the class name in the schema, so a test has no
  // instance to ask. Static fields carry the record out instead, and SetUp clears them so that
  // presses of an earlier test do not show up.
  static inline QStringList Paths;
  static inline QVariant Session;
  TVelActionResult Execute(QVariant& rec) override {
    // The result of the base call is dropped and arTrue returned, so a press counts as done
    // whatever the base makes of it.
    TVelActionButton::Execute(rec);
    Paths << ActionInfo().Caption();
    Session = SessionParamstr();
    return arTrue;
  }

protected:
  // Enabled whatever the row, so that a press on an empty grid still reaches Execute and is
  // recorded.
  bool GetEnabled() const override { return true; }
};

TVelCallResult Heads(int count) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("t_rid"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("t_vid"), TVelFieldType::ftInteger);
  rs->AddField(QStringLiteral("t_sBillNo"), TVelFieldType::ftWideString, 20);
  // rid is ten times vid, so a test can tell which of the two it was given: the second head has
  // rid 20, vid 2 and number SO-2.
  for (int i = 1; i <= count; ++i) rs->AppendRecord({i * 10, i, QStringLiteral("SO-%1").arg(i)});
  TVelCallResult r;
  r.result = 1;
  r.rstrs = QVariant::fromValue(rs);
  return r;
}

class VoucherMaintainTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterRuntimeClasses();
    // The class has to be in the registry before a window builds its buttons, since the schema
    // names it only as text.
    VelClassRegistry().RegisterClass<TVelTestVoucherButton>();
    TVelTestVoucherButton::Paths.clear();
    TVelTestVoucherButton::Session = QVariant();
    FServer.Answer(QStringLiteral("sys_voucher"), QStringLiteral("QueryHead"), Heads(3));
  }
  // The grid name is a parameter so that one test can leave out the "VoucherHeader" grid the
  // window looks for.
  std::shared_ptr<TVelFunctionSchema> Schema(const QString& grid = QStringLiteral("VoucherHeader")) {
    auto schema = VelTestGridSchema({"t_rid", "t_vid", "t_sBillNo"}, grid);
    for (const char* caption : {"增加", "修改", "查看"}) {
      auto b = std::make_unique<TVelButtonInfo>();
      b->SetCaption(QString::fromUtf8(caption));
      b->SetActionClassName(QStringLiteral("TVelTestVoucherButton"));
      b->SetVisible(true);
      // 查看 is made the default on purpose: the double-click test needs a schema default that
      // differs from the expected 修改.
      b->SetDefault(QString::fromUtf8(caption) == QStringLiteral("查看"));
      schema->Buttons().Add(std::move(b));
    }
    return schema;
  }
  // Goes only as far as FormInit and runs no query itself. The test calls QueryData or
  // PerformInvokeRefresh, so the last call on the server is the one it caused.
  std::unique_ptr<Tfrm_sys_voucher_maintain> Open(const QVariant& nav = QVariant()) {
    auto w = std::make_unique<Tfrm_sys_voucher_maintain>();
    TVelParameters g;
    g.SetValue(QStringLiteral("用户信息.用户级别"), QStringLiteral("3"));
    g.SetValue(QStringLiteral("数据信息.表名"), QStringLiteral("t"));
    w->SetGlobalParamstr(g.Str());
    w->SetNavParamStr(nav);
    w->SetFunctionSchema(Schema());
    w->FormInit();
    // Stopped so that the delayed start cannot fire during a test and add calls of its own to the
    // fake server.
    w->DelayTimer()->stop();
    return w;
  }
  // A missing value also comes out as an empty string, so comparing with QString() covers both
  // "not sent" and "sent empty".
  QString SentOperation() const {
    return TVelParameters(FServer.LastCall().Session).GetValue(QStringLiteral("会话信息.操作名称")).toString();
  }

  TVelTestFakeServer FServer;
  TVelDialogRecorder FDialogs;
};

TEST_F(VoucherMaintainTest, HeadsComeFromQueryHeadWithTheOperationLeftEmpty) {
  auto w = Open();
  EXPECT_EQ(w->windowTitle(), QStringLiteral("单据维护"));
  EXPECT_EQ(w->FunctionSchema()->FunctionType(), ftVoucher);
  ASSERT_TRUE(w->QueryData()) << FDialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(FServer.LastCall().Object, QStringLiteral("sys_voucher"));
  EXPECT_EQ(FServer.LastCall().Method, QStringLiteral("QueryHead"));
  EXPECT_EQ(SentOperation(), QString());
  EXPECT_EQ(w->Grid()->_RowCount(), 3);
  // Goes through the whole call list, not just the last call, so a plain "query" sent before
  // QueryHead would be caught too.
  for (const TVelFakeCall& c : FServer.Calls()) EXPECT_NE(c.Method, QStringLiteral("query"));
}

TEST_F(VoucherMaintainTest, RefIdQueriesThatVoucherHead) {
  TVelParameters nav;
  nav.SetValue(QStringLiteral("功能调用.RefId"), QStringLiteral("7"));
  auto w = Open(nav.Str());
  EXPECT_TRUE(w->PerformInvokeRefresh());
  EXPECT_EQ(FServer.LastCall().Method, QStringLiteral("QueryHead"));
  // The number goes against vid, not rid, and the table name t is the one Open puts into the
  // global parameters.
  EXPECT_EQ(VelLastSentWhere(FServer), QStringLiteral("t.vid = 7"));
  EXPECT_EQ(SentOperation(), QStringLiteral("单头查询"));
}

TEST_F(VoucherMaintainTest, AButtonGetsTheVoucherAndDoubleClickAlwaysModifies) {
  auto w = Open();
  ASSERT_TRUE(w->QueryData());
  // Rows count from one here: row 2 is the head with vid 2 and rid 20, which the session of the
  // button must carry.
  w->Grid()->Set_Row(2);
  w->DoButtonClick(nullptr, QStringLiteral("查看"));
  TVelParameters session(TVelTestVoucherButton::Session);
  EXPECT_EQ(session.GetValue(QStringLiteral("vid")).toInt(), 2);
  EXPECT_EQ(session.GetValue(QStringLiteral("rid")).toInt(), 20);
  // The schema's default button is 查看; a double-click still modifies.
  EXPECT_EQ(w->DblClickAction(), QStringLiteral("修改"));
  w->GridDblClick();
  // The same window is queried again with no heads. With no voucher to modify, the double-click
  // falls to 增加, the last entry expected in Paths.
  FServer.Answer(QStringLiteral("sys_voucher"), QStringLiteral("QueryHead"), Heads(0));
  ASSERT_TRUE(w->QueryData());
  w->GridDblClick();
  EXPECT_EQ(TVelTestVoucherButton::Paths, (QStringList{QStringLiteral("查看"), QStringLiteral("修改"), QStringLiteral("增加")}));
}

TEST_F(VoucherMaintainTest, AVoucherWithoutAHeadGridDoesNotOpen) {
  auto w = std::make_unique<Tfrm_sys_voucher_maintain>();
  w->SetFunctionSchema(Schema(QStringLiteral("Default")));
  try {
    w->FormInit();
    // Without this line the test would pass when FormInit returns normally, because the message is
    // checked only in the handler.
    ADD_FAILURE() << "no error";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("未找到单据头GRID的定义信息。"));
  }
}

}  // namespace VoucherMaintainTest
