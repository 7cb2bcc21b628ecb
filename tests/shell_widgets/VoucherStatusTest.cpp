// The status actions and the line audit of the demo 销售订单, offscreen, as
// the administrator works them: 审核 lists the orders being drawn up, the
// ticked one is confirmed and leaves the list, 结案 then lists it and
// 反结案 lists it once closed; 单据审核 ticks the lines of one order.
#include "MainWindowDriver.h"
#include "ShippedDemoSuite.h"
#include "VelTestMaintain.h"
#include "actions/widgets/VelVoucherStatusChange.h"
#include "actions/widgets/sys_voucher_audit_detail_frm.h"
#include "actions/widgets/sys_voucher_gaf_frm.h"
#include "actions/widgets/sys_voucher_status_change_frm.h"
#include "controls/VelCheckBoxTreeView.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"

#include <QAction>
#include <QCheckBox>
#include <gtest/gtest.h>

namespace {

QString SU(const char* utf8) { return QString::fromUtf8(utf8); }

class VoucherStatusTest : public TVelShippedDemoSuiteTest {
protected:
  Tfrm_sys_maintain* OpenOrders(std::unique_ptr<Tfrm_App_Main>& f) {
    return OpenAs(f, SU("Admin"), SU("admin1"), [](Tfrm_App_Main& m) { return FunctionNode(m, SU("销售管理\\销售订单")); });
  }
  QString Status(qint64 vid) { return Conn().QueryValue(SU("SELECT sStatus FROM sal_order WHERE vid = ?"), {vid}).toString(); }
  int Orders(const char* status) { return Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order WHERE sStatus = ?"), {SU(status)}).toInt(); }
  // The vids the list shows, in order.
  static QList<qint64> Listed(const Tfrm_sys_voucher_status_change& list) {
    QList<qint64> vids;
    const TVelRecordsetPtr& rows = list.HeadGrid()->DataSet();
    const int field = rows ? rows->FieldIndex(SU("sal_order_vid")) : -1;
    for (int r = 0; field >= 0 && r < rows->RecordCount(); ++r) vids << rows->ValueAt(r, field).toLongLong();
    return vids;
  }
  static void Tick(Tfrm_sys_voucher_status_change& list, qint64 vid) {
    const int row = int(Listed(list).indexOf(vid));
    ASSERT_GE(row, 0) << vid;
    list.HeadGrid()->Set_Row(row + 1);
    list.HeadGrid()->SetFieldValue(SU("selectcol"), true);
  }
  // Presses OK; the maximum of the progress window it opened.
  int PressOk(Tfrm_sys_voucher_status_change& list) {
    int max = -1;
    FDialogs.QueueModal([&](QObject* o) {
      if (auto* p = qobject_cast<TVelProgressIndicator*>(o)) max = p->Max();
      return int(mrCancel);  // the run then goes on at once
    });
    list.btn_okClick();
    return max;
  }
  // Runs the window's action with the list window driven by drive.
  void WithList(Tfrm_sys_maintain& window, const char* action, const std::function<void(Tfrm_sys_voucher_status_change&)>& drive) {
    bool shown = false;
    FDialogs.QueueModal([&](QObject* o) {
      auto* list = qobject_cast<Tfrm_sys_voucher_status_change*>(o);
      EXPECT_NE(list, nullptr) << action;
      if (!list) return int(mrCancel);
      shown = true;
      list->RunNode();
      drive(*list);
      return int(mrCancel);
    });
    EXPECT_TRUE(window.InvokeAction(SU(action))) << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_TRUE(shown) << action;
  }
};

TEST_P(VoucherStatusTest, ConfirmCloseAndReopenMoveTheTickedOrders) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenOrders(f);
  ASSERT_NE(window, nullptr);
  const qint64 drafted = Conn().QueryValue(SU("SELECT MIN(vid) FROM sal_order WHERE sStatus = ?"), {SU("1-编制")}).toLongLong();
  ASSERT_GT(drafted, 0);
  const int drafts = Orders("1-编制");
  const int confirmed = Orders("2-确认");

  Tfrm_sys_voucher_status_change* confirmList = nullptr;
  WithList(*window, "审核", [&](Tfrm_sys_voucher_status_change& list) {
    confirmList = &list;
    EXPECT_EQ(list.windowTitle(), SU("审核"));
    EXPECT_EQ(list.OkButton()->text(), SU("审核"));
    EXPECT_EQ(list.ExitButton()->toolTip(), SU("关闭本操作画面"));
    EXPECT_EQ(list.HeadGrid()->_RowCount(), drafts);
    EXPECT_TRUE(list.HasDetail());
    // Long texts stay out of the head list; line columns go to the lines.
    EXPECT_GE(list.HeadGrid()->ColumnByField(SU("sal_order_sBillNo")), 0);
    EXPECT_LT(list.HeadGrid()->ColumnByField(SU("sal_order_detail_sProductCode")), 0);
    EXPECT_GE(list.DetailGrid()->ColumnByField(SU("sal_order_detail_sProductCode")), 0);
    // A click on a head shows its lines.
    list.HeadGrid()->Set_Row(1);
    list.QueryDetail();
    const qint64 first = Listed(list).value(0);
    EXPECT_EQ(list.DetailGrid()->_RowCount(),
              Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ?"), {first}).toInt());
    // Nothing ticked: a progress of maximum 0, nothing changed.
    EXPECT_EQ(PressOk(list), 0);
    EXPECT_EQ(Orders("1-编制"), drafts);
    Tick(list, drafted);
    EXPECT_EQ(PressOk(list), 1);
    EXPECT_FALSE(Listed(list).contains(drafted));
    EXPECT_EQ(list.HeadGrid()->_RowCount(), drafts - 1);
  });
  EXPECT_EQ(Status(drafted), SU("2-确认"));
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  // The list behind shows the new status without a refresh.
  QString shown;
  for (int r = 1; r <= window->Grid()->_RowCount(); ++r) {
    window->Grid()->Set_Row(r);
    if (window->Grid()->GetFieldValue(SU("sal_order_vid")).toLongLong() == drafted)
      shown = window->Grid()->GetFieldValue(SU("sal_order_sStatus")).toString();
  }
  EXPECT_EQ(shown, SU("2-确认"));

  // 结案 lists the confirmed orders, the new one among them; a voucher
  // confirmed behind the list's back and reopened is refused and stays
  // ticked.
  qint64 other = 0;
  WithList(*window, "结案", [&](Tfrm_sys_voucher_status_change& list) {
    EXPECT_NE(&list, confirmList);  // each action keeps its own list
    EXPECT_EQ(list.windowTitle(), SU("审核"));
    EXPECT_EQ(list.OkButton()->text(), SU("结案"));
    const QList<qint64> vids = Listed(list);
    EXPECT_EQ(vids.size(), confirmed + 1);
    EXPECT_TRUE(vids.contains(drafted));
    for (qint64 vid : vids) EXPECT_EQ(Status(vid), SU("2-确认")) << vid;
    other = vids.value(0) == drafted ? vids.value(1) : vids.value(0);
    ASSERT_GT(other, 0);
    Conn().Execute(SU("UPDATE sal_order SET sStatus = ? WHERE vid = ?"), {SU("1-编制"), other});
    Tick(list, drafted);
    Tick(list, other);
    EXPECT_EQ(PressOk(list), 2);
    EXPECT_EQ(FDialogs.Texts(), QStringList{SU("单据的状态已经是“1-编制”，不能进行“结案”。")});
    EXPECT_FALSE(Listed(list).contains(drafted));
    ASSERT_TRUE(Listed(list).contains(other));
    list.HeadGrid()->Set_Row(int(Listed(list).indexOf(other)) + 1);
    EXPECT_TRUE(list.HeadGrid()->GetFieldValue(SU("selectcol")).toBool());
  });
  EXPECT_EQ(Status(drafted), SU("3-关闭"));
  EXPECT_EQ(Status(other), SU("1-编制"));
  FDialogs.Clear();

  WithList(*window, "反结案", [&](Tfrm_sys_voucher_status_change& list) {
    EXPECT_EQ(list.OkButton()->text(), SU("反结案"));
    EXPECT_TRUE(Listed(list).contains(drafted));
    EXPECT_EQ(Listed(list).size(), Orders("3-关闭"));
  });
  // The confirming list is shown again and lists again.
  WithList(*window, "审核", [&](Tfrm_sys_voucher_status_change& list) {
    EXPECT_EQ(&list, confirmList);
    EXPECT_TRUE(Listed(list).contains(other));
  });
  // No node of the tree is a hand-over node.
  for (QTreeWidgetItemIterator it(confirmList->NodeManager()->TreeView()); *it; ++it)
    EXPECT_FALSE((*it)->text(0).contains(SU("交接"))) << (*it)->text(0).toStdString();
}

// 单据审核 on an order: its lines with their ticks, the head above; the
// box audits every line and un-audits them one call per line; a line tick
// the server refuses turns back.
TEST_P(VoucherStatusTest, TheAuditWindowTicksLinesOneByOneOrAllAtOnce) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window = OpenOrders(f);
  ASSERT_NE(window, nullptr);
  window->Grid()->Set_Row(1);
  const qint64 vid = window->Grid()->GetFieldValue(SU("sal_order_vid")).toLongLong();
  const int lines = Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ?"), {vid}).toInt();
  ASSERT_GE(lines, 2);
  auto audited = [&] {
    return Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ? AND hChecked = ?"), {vid, SU("是")}).toInt();
  };
  auto unaudited = [&] {
    return Conn().QueryValue(SU("SELECT COUNT(*) FROM sal_order_detail WHERE vid = ? AND hChecked = ?"), {vid, SU("否")}).toInt();
  };
  auto withAudit = [&](const std::function<void(Tfrm_sys_voucher_audit_detail&)>& drive) {
    bool shown = false;
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_voucher_audit_detail*>(o);
      EXPECT_NE(d, nullptr);
      if (!d) return int(mrCancel);
      shown = true;
      d->RefreshVoucher();
      drive(*d);
      return int(mrCancel);
    });
    EXPECT_TRUE(window->InvokeAction(SU("单据审核"))) << FDialogs.Texts().join(u'|').toStdString();
    EXPECT_TRUE(shown);
  };

  withAudit([&](Tfrm_sys_voucher_audit_detail& d) {
    EXPECT_EQ(d.windowTitle(), SU("单据审核"));
    EXPECT_NE(d.VoucherHeader(), nullptr);
    EXPECT_GT(d.InfoPanel()->height(), 16);
    EXPECT_EQ(d.LineTable(), SU("sal_order_detail"));
    ASSERT_EQ(d.Grid()->_RowCount(), lines);
    const int tick = d.Grid()->ColumnByField(SU("selectcol"));
    ASSERT_GE(tick, 0);
    EXPECT_EQ(d.Grid()->Columns()[tick].Title, SU("审核"));
    EXPECT_FALSE(d.AuditBox()->isChecked());
    // The box: every line audited.
    d.AuditBox()->setChecked(true);
    d.chk_auditClick();
    EXPECT_EQ(audited(), lines);
    for (int r = 1; r <= lines; ++r) {
      d.Grid()->Set_Row(r);
      EXPECT_TRUE(d.Grid()->GetFieldValue(SU("selectcol")).toBool()) << r;
    }
  });
  EXPECT_TRUE(FDialogs.Texts().isEmpty()) << FDialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Status(vid), Conn().QueryValue(SU("SELECT sStatus FROM sal_order WHERE vid = ?"), {vid}).toString());

  withAudit([&](Tfrm_sys_voucher_audit_detail& d) {
    // Every line audited: the box opens ticked; unticking sends every line back.
    EXPECT_TRUE(d.AuditBox()->isChecked());
    d.AuditBox()->setChecked(false);
    d.chk_auditClick();
    EXPECT_EQ(unaudited(), lines);
    // One line's tick: that line audited, the box still unticked.
    d.Grid()->Set_Row(1);
    d.RowTickClick();
    EXPECT_EQ(audited(), 1);
    EXPECT_FALSE(d.AuditBox()->isChecked());
    // A line gone behind the window's back: refused, its tick turns back.
    d.Grid()->Set_Row(2);
    const qint64 rid = d.Grid()->GetFieldValue(SU("sal_order_detail_rid")).toLongLong();
    Conn().Execute(SU("DELETE FROM sal_order_detail WHERE rid = ?"), {rid});
    d.Grid()->SetFieldValue(SU("selectcol"), true);
    d.RowTickClick();
    EXPECT_EQ(FDialogs.Texts(), QStringList{SU("要审核的记录不存在或已被删除。")});
    d.Grid()->Set_Row(2);
    EXPECT_FALSE(d.Grid()->GetFieldValue(SU("selectcol")).toBool());
  });
}

// A function without line elements: the status list has no line grid and
// its head list fills the window.
TEST_P(VoucherStatusTest, WithoutLineElementsTheHeadListFillsTheWindow) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window =
      OpenAs(f, SU("Admin"), SU("admin1"), [](Tfrm_App_Main& m) { return FunctionNode(m, SU("基础资料\\客户资料")); });
  ASSERT_NE(window, nullptr);
  Tfrm_sys_voucher_status_change list;
  list.SetGlobalParamstr(window->GlobalParamstr());
  list.SetTableName(SU("bas_customer"));
  list.FormInit();
  EXPECT_FALSE(list.HasDetail());
  EXPECT_TRUE(list.DetailPanel()->isHidden());
  list.resize(800, 600);
  list.show();
  QApplication::processEvents();
  EXPECT_GT(list.HeadPanel()->height(), 400);
  list.hide();
}

// 修改 of an order as the demo user: one being drawn up opens for editing;
// a confirmed or closed one asks whether to view it instead (Yes: the
// dialog read-only; No: nothing opens); a record-check refusal asks its own
// question and skips the status one.
TEST_P(VoucherStatusTest, ModifyOffersConfirmedAndClosedOrdersForViewing) {
  std::unique_ptr<Tfrm_App_Main> f;
  Tfrm_sys_maintain* window =
      OpenAs(f, SU("demo"), SU("demo01"), [](Tfrm_App_Main& m) { return FunctionNode(m, SU("销售管理\\销售订单")); });
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  auto select = [&](qint64 vid) {
    for (int row = 1; row <= grid->_RowCount(); ++row) {
      grid->Set_Row(row);
      if (grid->GetFieldValue(SU("sal_order_vid")).toLongLong() == vid) return true;
    }
    return false;
  };
  const QString confirmed = SU("当前单据已经审核，不允许进行修改，是否需要查看该记录？");
  const QString closed = SU("当前单据已经关闭，不允许进行修改，是否需要查看该记录？");
  const QString workflow = SU("当前记录已经进行了流转，不允许进行“修改”，是否需要查看该记录？");
  struct TCase {
    qint64 vid;
    bool underWorkflow;
    int answer;  // to the question, when one comes
    QString question;
    bool opened, readOnly;
  } cases[] = {
      {9, false, 0, QString(), true, false},       // 1-编制
      {3, false, mrYes, confirmed, true, true},    // 2-确认
      {3, false, mrNo, confirmed, false, false},
      {1, false, mrYes, closed, true, true},       // 3-关闭
      {1, false, mrNo, closed, false, false},
      {4, true, mrYes, workflow, true, true},      // 2-确认 under a workflow: one question
      {4, true, mrNo, workflow, false, false},
  };
  for (const TCase& t : cases) {
    ASSERT_TRUE(select(t.vid)) << t.vid;
    if (t.underWorkflow) grid->SetFieldValue(SU("sal_order_HCtrlID"), SU("wf-1"));
    FDialogs.Clear();
    if (t.answer) FDialogs.QueueAnswer(t.answer);
    bool readOnly = false;
    FDialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_voucher_gaf*>(o);
      EXPECT_NE(d, nullptr);
      if (d) readOnly = d->ReadOnly();
      return int(mrCancel);
    });
    EXPECT_TRUE(window->InvokeAction(SU("修改")));
    EXPECT_EQ(FDialogs.Texts(), t.question.isEmpty() ? QStringList() : QStringList{t.question}) << t.vid << " " << t.answer;
    EXPECT_EQ(FDialogs.ModalCount(), t.opened ? 1 : 0) << t.vid << " " << t.answer;
    if (t.opened) {
      EXPECT_EQ(readOnly, t.readOnly) << t.vid << " " << t.answer;
    }
  }
}

VEL_INSTANTIATE_DB_TEST(VoucherStatusTest);

}  // namespace
