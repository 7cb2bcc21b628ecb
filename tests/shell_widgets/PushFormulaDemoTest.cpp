// 数据流转 on 销售订单 as the demo user tries it, on both engines: the push
// item 生成应收 ticked, two orders picked, two lines in 应收明细 made by the
// item's field mapping; an order the item's condition does not hold for and
// a user without 增加 in 应收明细 are refused by the server and asked about.
// 客户欠款 on 客户资料: the server formula of that name for the current
// customer, asked the way a report's script asks it.
#include "ShippedDemoSuite.h"
#include "MainWindowDriver.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelFunctionManager.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "shell/widgets/App_Main_frm.h"
#include "workflow/widgets/sys_push_sel_frm.h"

#include <QPushButton>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString PU(const char* utf8) { return QString::fromUtf8(utf8); }

class PushFormulaDemoTest : public TVelShippedDemoSuiteTest {
protected:
  void TearDown() override {
    CloseMain(FMain);
    TVelShippedDemoSuiteTest::TearDown();
  }
  int Count(const QString& sql) { return Conn().QueryValue(sql).toInt(); }
  int Lines() { return Count(PU("SELECT COUNT(*) FROM sal_receivable")); }
  // Answers the item choice with OK, leaving the ticks as they are.
  void ConfirmItems() {
    FDialogs.QueueModal([](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_push_sel*>(o);
      if (!d) return int(mrCancel);
      d->btn_ok->click();
      return d->result();
    });
  }

  std::unique_ptr<Tfrm_App_Main> FMain;
};

TEST_P(PushFormulaDemoTest, OrdersArePushedIntoReceivablesByTheTickedItem) {
  Tfrm_sys_maintain* window = OpenAsDemo(FMain, [](Tfrm_App_Main& m) { return FunctionNode(m, PU("销售管理\\销售订单")); });
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  ASSERT_EQ(Lines(), 1);
  ASSERT_GE(grid->_RowCount(), 4);
  QStringList bills;
  for (int row : {3, 4}) {
    grid->Set_Row(row);
    bills << grid->GetFieldValue(PU("sal_order_sBillNo")).toString();
  }
  grid->SelectRows({2, 3});

  // The choice: one item, ticked; 确定 with nothing ticked is refused.
  FDialogs.QueueModal([&](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_push_sel*>(o);
    EXPECT_NE(d, nullptr);
    if (!d) return int(mrCancel);
    EXPECT_EQ(d->windowTitle(), PU("数据推送"));
    EXPECT_EQ(d->lvItems->topLevelItemCount(), 1);
    QTreeWidgetItem* item = d->lvItems->topLevelItem(0);
    if (!item) return int(mrCancel);
    EXPECT_EQ(item->text(0), PU("生成应收"));
    EXPECT_EQ(item->text(1), PU("按订单生成一行应收明细"));
    EXPECT_EQ(item->checkState(0), Qt::Checked);
    item->setCheckState(0, Qt::Unchecked);
    d->btn_ok->click();
    EXPECT_EQ(FDialogs.Texts(), QStringList{PU("请选择需要进行数据推送的项目。")});
    item->setCheckState(0, Qt::Checked);
    d->btn_ok->click();
    return d->result();
  });
  FDialogs.QueueAnswer(mrNo);  // no input form before each push
  EXPECT_TRUE(window->InvokeAction(PU("数据流转")));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{PU("请选择需要进行数据推送的项目。"), PU("数据流转前，是否需要显示交互画面？"),
                                           PU("数据流转完成：2 条记录。")}));
  EXPECT_EQ(Lines(), 3);
  for (const QString& bill : bills) {
    SCOPED_TRACE(bill.toStdString());
    EXPECT_EQ(Count(PU("SELECT COUNT(*) FROM sal_receivable r JOIN sal_order o ON o.sBillNo = r.sBillNo "
                       "WHERE r.sBillNo = '%1' AND r.sSource = '数据流转' AND r.hCreater = '演示用户' "
                       "AND r.nAmount = o.nAmount AND r.sCustomerCode = o.sCustomerCode")
                        .arg(bill)),
              1);
  }

  // Again: an order without an amount, where the item's condition does not
  // hold, and an order pushed already; both asked about, nothing added.
  Conn().Execute(PU("UPDATE sal_order SET nAmount = 0 WHERE sBillNo = ?"), {bills[0]});
  FDialogs.Clear();
  ConfirmItems();
  FDialogs.QueueAnswer(mrNo);
  FDialogs.QueueAnswer(mrYes);
  FDialogs.QueueAnswer(mrYes);
  EXPECT_TRUE(window->InvokeAction(PU("数据流转")));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{PU("数据流转前，是否需要显示交互画面？"), PU("当前记录不满足数据流转“生成应收”的条件。\n是否继续？"),
                                           PU("该记录已经记帐，不能重复记帐。\n是否继续？")}));
  EXPECT_EQ(Lines(), 3);

  // Without 增加 in 应收明细 the server refuses; no ends the run.
  Conn().Execute(PU("UPDATE sys_grant SET sGrant = '' WHERE sUserName = '演示用户' AND sFunction LIKE '%应收明细'"));
  FDialogs.Clear();
  ConfirmItems();
  FDialogs.QueueAnswer(mrNo);
  FDialogs.QueueAnswer(mrNo);
  EXPECT_TRUE(window->InvokeAction(PU("数据流转")));
  EXPECT_EQ(FDialogs.Texts(), (QStringList{PU("数据流转前，是否需要显示交互画面？"),
                                           PU("您没有“销售管理-应收明细”的“增加”权限，请与管理员联系授权。\n是否继续？")}));
  EXPECT_EQ(Lines(), 3);
}

// 客户欠款: the sum of the customer's receivables; a code holding a quote
// and a comma stays one argument (no receivables: 0).
TEST_P(PushFormulaDemoTest, CustomersOpenAmountComesFromTheServerFormula) {
  Conn().Execute(PU("UPDATE bas_customer SET sCode = 'KH''0,9' WHERE sCode = 'KH0008'"));
  Tfrm_sys_maintain* window = OpenAsDemo(FMain, [](Tfrm_App_Main& m) { return FunctionNode(m, PU("基础资料\\客户资料")); });
  ASSERT_NE(window, nullptr);
  TVELDBGrids* grid = window->Grid();
  auto goTo = [&](const QString& code) {
    for (int row = 1; row <= grid->_RowCount(); ++row) {
      grid->Set_Row(row);
      if (grid->GetFieldValue(PU("bas_customer_sCode")).toString() == code) return true;
    }
    return false;
  };
  ASSERT_TRUE(goTo(PU("KH0001")));
  EXPECT_TRUE(window->InvokeAction(PU("客户欠款")));
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  const QString shown = FDialogs.Texts()[0];
  ASSERT_TRUE(shown.startsWith(PU("客户欠款："))) << shown.toStdString();
  EXPECT_DOUBLE_EQ(shown.mid(5).toDouble(),
                   Conn().QueryValue(PU("SELECT SUM(nAmount) FROM sal_receivable WHERE sCustomerCode = 'KH0001'")).toDouble());

  ASSERT_TRUE(goTo(PU("KH'0,9")));
  FDialogs.Clear();
  EXPECT_TRUE(window->InvokeAction(PU("客户欠款")));
  ASSERT_EQ(FDialogs.Texts().size(), 1);
  EXPECT_DOUBLE_EQ(FDialogs.Texts()[0].mid(5).toDouble(), 0.0);
  EXPECT_TRUE(FDialogs.Texts()[0].startsWith(PU("客户欠款：")));

  // A formula the server does not know: its message, nothing else.
  Conn().Execute(PU("UPDATE sys_formula SET sName = '旧公式'"));
  FDialogs.Clear();
  EXPECT_TRUE(window->InvokeAction(PU("客户欠款")));
  EXPECT_EQ(FDialogs.Texts(), QStringList{PU("未定义公式“客户欠款”。")});
}

}  // namespace

VEL_INSTANTIATE_DB_TEST(PushFormulaDemoTest);
