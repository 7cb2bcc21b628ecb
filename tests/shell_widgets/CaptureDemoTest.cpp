// The demo's hand-over: 销售管理 → 销售发货, node 订单\按订单发货, on both
// engines. The business server's CaptureCheck and CaptureQuery along the
// relation, SaveSingle of two lines of one order into one delivery, and
// the whole way through the windows as the demo user.
#include "MainWindowDriver.h"
#include "ShippedDemoSuite.h"
#include "base/VelVariant.h"
#include "core/cio_sys_check.h"
#include "core/cio_sys_query.h"
#include "core/cio_sys_voucher.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"
#include "workflow/widgets/sys_capture_frm.h"

#include <gtest/gtest.h>

namespace {

QString CU(const char* utf8) { return QString::fromUtf8(utf8); }

const char* kRelation = "销售管理-数据对数据-sal_delivery-sal_order_line";
const char* kCapture = "销售管理-销售发货-订单-按订单发货";
const char* kDelivery = "销售管理-销售发货";

class CaptureDemoTest : public TVelShippedDemoSuiteTest {
protected:
  void TearDown() override {
    CloseMain(FMain);
    TVelShippedDemoSuiteTest::TearDown();
  }

  // The capture window's globals for a user: the capture function, its
  // data, and the delivery as the function that opened it.
  QVariant CaptureGlobal(const char* user, const char* password) {
    TVelParameters g(LogOn(CU(user), CU(password)));
    g.SetValue(CU("功能信息.功能名称"), CU(kCapture));
    g.SetValue(CU("数据信息.数据名称"), CU("sal_order_line"));
    g.SetValue(CU("功能信息.来源功能"), CU(kDelivery));
    g.SetValue(CU("功能信息.来源数据名称"), CU("sal_delivery"));
    return g.Str();
  }

  TVelRecordsetPtr CaptureRows(const QVariant& global) {
    TVelParameters session;
    session.SetValue(CU("RelationName"), CU(kRelation));
    session.SetValue(CU("会话信息.操作名称"), CU("查询"));
    Tcio_sys_query proxy{QString()};
    proxy.SetSilenceMode(true);
    int no = 0;
    QString text;
    QVariant rows;
    EXPECT_EQ(proxy.CaptureQuery(global, QVariant(), session.Str(), no, text, rows), 1) << text.toStdString();
    return VarToRecordset(rows);
  }

  // The row of an order line (its rid) in the capture rows; -1 without one.
  static int LineRow(const TVelRecordsetPtr& rows, qint64 rid) {
    const int f = rows->FieldIndex(CU("sal_order_detail_rid"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->IntegerAt(r, f) == rid) return r;
    return -1;
  }

  std::unique_ptr<Tfrm_App_Main> FMain;
};

TEST_P(CaptureDemoTest, CaptureQueryOffersWhatIsStillOwedAlongTheRelation) {
  const TVelRecordsetPtr rows = CaptureRows(CaptureGlobal("demo", "demo01"));
  ASSERT_TRUE(rows);
  // Order 001 (lines 1 to 3) was delivered whole: not offered again.
  const qint64 lines = Conn().QueryValue(CU("SELECT COUNT(*) FROM sal_order_detail"), {}).toLongLong();
  EXPECT_EQ(rows->RecordCount(), lines - 3);
  EXPECT_EQ(LineRow(rows, 1), -1);
  const int r = LineRow(rows, 4);  // order 002: 120 packs of copy paper
  ASSERT_GE(r, 0);
  EXPECT_DOUBLE_EQ(rows->FloatAt(r, rows->FieldIndex(CU("sal_delivery_detail_nQty"))), 0.0);
  EXPECT_DOUBLE_EQ(rows->FloatAt(r, rows->FieldIndex(CU("sal_order_detail_nQty__Owed"))), 120.0);
}

TEST_P(CaptureDemoTest, TwoLinesOfOneOrderMakeOneDeliveryAndLeaveTheOffer) {
  const QVariant captureGlobal = CaptureGlobal("demo", "demo01");
  TVelParameters global(LogOn(CU("demo"), CU("demo01")));
  global.SetValue(CU("功能信息.功能名称"), CU(kDelivery));
  global.SetValue(CU("数据信息.数据名称"), CU("sal_delivery"));
  global.SetValue(CU("单据信息.单据头AK字段"), CU("sOrderNo;"));
  Tcio_sys_voucher proxy{QString()};
  proxy.SetSilenceMode(true);
  QList<qint64> vids;
  for (const auto& [rid, code, qty] : {std::tuple{4, "SP0001", 50.0}, std::tuple{5, "SP0012", 50.0}}) {
    TVelParameters line;
    line.SetValue(CU("sOrderNo"), CU("SO-2-DEMO"));
    line.SetValue(CU("sCustomerCode"), CU("KH0002"));
    line.SetValue(CU("iOrderLine"), rid);
    line.SetValue(CU("sProductCode"), CU(code));
    line.SetValue(CU("nQty"), qty);
    line.SetValue(CU("会话信息.操作名称"), CU("增加"));
    line.SetValue(CU("会话信息.操作表名"), CU("sal_delivery"));
    int no = 0;
    QString text;
    QVariant saved;
    ASSERT_EQ(proxy.SaveSingle(global.Str(), QVariant(), line.Str(), no, text, saved), 1) << text.toStdString();
    const TVelRecordsetPtr rs = VarToRecordset(saved);
    ASSERT_TRUE(rs && !rs->IsEmpty());
    vids << rs->IntegerAt(0, rs->FieldIndex(CU("sal_delivery_vid")));
  }
  EXPECT_EQ(vids[0], vids[1]);
  EXPECT_EQ(Conn().QueryValue(CU("SELECT COUNT(*) FROM sal_delivery_detail WHERE vid = ?"), {vids[0]}).toLongLong(), 2);
  const TVelRecordsetPtr rows = CaptureRows(captureGlobal);
  const int r = LineRow(rows, 4);
  ASSERT_GE(r, 0);  // 70 of 120 still owed
  EXPECT_DOUBLE_EQ(rows->FloatAt(r, rows->FieldIndex(CU("sal_order_detail_nQty__Owed"))), 70.0);
  EXPECT_EQ(LineRow(rows, 5), -1);  // 50 of 50: delivered
}

TEST_P(CaptureDemoTest, CaptureCheckNeedsTheRelationAndAddOfTheTarget) {
  Tcio_sys_check check{QString()};
  check.SetSilenceMode(true);
  int no = 0;
  QString text;
  QVariant rs;
  TVelParameters session;
  session.SetValue(CU("RelationName"), CU(kRelation));
  EXPECT_EQ(check.CaptureCheck(CaptureGlobal("demo", "demo01"), QVariant(), session.Str(), no, text, rs), 1) << text.toStdString();

  // Another name is no relation.
  TVelParameters other;
  other.SetValue(CU("RelationName"), CU("没有这个关系"));
  EXPECT_EQ(check.CaptureCheck(CaptureGlobal("demo", "demo01"), QVariant(), other.Str(), no, text, rs), 0);
  EXPECT_TRUE(text.contains(CU("没有这个关系"))) << text.toStdString();

  // Without "增加" of 销售发货 (deployed under 销售管理 and as a step of
  // 销售流程) the demo user is refused.
  Conn().Execute(CU("UPDATE sys_grant SET sGrant = ? WHERE sFunction IN (?, ?)"),
                 {CU("修改\r\n删除\r\n查询"), CU("销售管理\\销售发货"), CU("销售流程\\销售发货")});
  EXPECT_EQ(check.CaptureCheck(CaptureGlobal("demo", "demo01"), QVariant(), session.Str(), no, text, rs), 0);
  EXPECT_TRUE(text.contains(CU("增加"))) << text.toStdString();

  // By name: the method, and a name the proxy does not know.
  EXPECT_EQ(check.InvokeMethodByName(CU("capturecheck"), CaptureGlobal("Admin", "admin1"), QVariant(), session.Str(), no, text, rs), 1)
      << text.toStdString();
  EXPECT_EQ(check.InvokeMethodByName(CU("Other"), QVariant(), QVariant(), QVariant(), no, text, rs), 0);
  EXPECT_EQ(text, CU("不可识别的函数名：Other"));
}

// The demo user opens 销售发货, clicks 订单\按订单发货, ticks two lines of
// order 002 and presses 确定: one delivery with two lines, one new row in
// the delivery list, and the lines are gone from the dialog.
TEST_P(CaptureDemoTest, TheNodeTurnsTwoTickedLinesIntoOneDelivery) {
  Tfrm_sys_maintain* window = OpenAsDemo(FMain, [](Tfrm_App_Main& m) { return FunctionNode(m, CU("销售管理\\销售发货")); });
  ASSERT_NE(window, nullptr);
  const int before = window->Grid()->_RowCount();
  TVelTreeNode* node = window->NodeManager()->FindNode(CU("订单\\按订单发货"));
  ASSERT_NE(node, nullptr);

  int offered = -1, left = -1;
  QObject* shown = nullptr;
  FDialogs.QueueModal([&](QObject* dialog) {
    shown = dialog;
    auto* capture = dynamic_cast<Tfrm_sys_capture*>(dialog);
    EXPECT_NE(capture, nullptr);
    if (!capture) return int(mrCancel);
    EXPECT_EQ(capture->windowTitle(), CU("请选择数据来源"));
    capture->RefreshData();
    const TVelRecordsetPtr rows = capture->Grid()->DataSet();
    offered = rows->RecordCount();
    const int rid = rows->FieldIndex(CU("sal_order_detail_rid"));
    const int tick = rows->FieldIndex(CU("selectcol"));
    for (int r = 0; r < rows->RecordCount(); ++r)
      if (rows->IntegerAt(r, rid) == 4 || rows->IntegerAt(r, rid) == 5) rows->SetCellValue(r, tick, true);
    FDialogs.QueueAnswer(mrNo);  // no input dialog before the records
    capture->tbOKClick();
    left = capture->Grid()->DataSet()->RecordCount();
    EXPECT_TRUE(capture->HasGenRecords());
    return int(mrCancel);
  });
  FDialogs.QueueModal([](QObject* dialog) {
    static_cast<TVelProgressIndicator*>(dialog)->RunAction();
    return int(mrOk);
  });
  QVariant rec;
  EXPECT_EQ(window->NodeManager()->Execute(node, rec), arNone);
  EXPECT_EQ(left, offered - 2) << FDialogs.Texts().join(u'|').toStdString() << " modal " << FDialogs.ModalCount();
  EXPECT_EQ(window->Grid()->_RowCount(), before + 1);
  EXPECT_EQ(Conn().QueryValue(CU("SELECT COUNT(*) FROM sal_delivery"), {}).toLongLong(), 2);
  EXPECT_EQ(Conn().QueryValue(CU("SELECT COUNT(*) FROM sal_delivery_detail d JOIN sal_delivery h ON h.vid = d.vid "
                                 "WHERE h.sOrderNo LIKE ?"),
                              {CU("SO%-002")})
                .toLongLong(),
            2);
  // The next click shows the same dialog, with what was left in it.
  QObject* again = nullptr;
  FDialogs.QueueModal([&](QObject* dialog) {
    again = dialog;
    EXPECT_EQ(static_cast<Tfrm_sys_capture*>(dialog)->Grid()->DataSet()->RecordCount(), left);
    return int(mrCancel);
  });
  EXPECT_EQ(window->NodeManager()->Execute(node, rec), arNone);
  EXPECT_EQ(again, shown);
}

VEL_INSTANTIATE_DB_TEST(CaptureDemoTest);

}  // namespace
