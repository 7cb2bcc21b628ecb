// The related panes of the demo suite on both engines: 客户资料's 联系人
// (editable pane) and 销售订单 (read-only pane) follow the current customer,
// 关联维护 shows one customer above the same tabs, 销售订单 lists the lines
// of the chosen order below and its customer in the side panel, 商品资料's
// 套装结构 shows
// the three-level structure of the gift set (button and tab), and
// 经营分析-客户树 lists the regions and reads a region's customers when it
// is expanded.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "definitions/VelFunctionSchemaProvider.h"
#include "definitions/VelScript.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelInfoViewer.h"
#include "editors/widgets/VelTreeListView.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionBuilder.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "runtime/widgets/VelSidebarManager.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_rel_list_frm.h"
#include "runtime/widgets/sys_related_mtn_frm.h"
#include "runtime/widgets/sys_voucher_maintain_frm.h"
#include "statements/widgets/VelBOMQuery.h"
#include "statements/widgets/VelQueryTreeView.h"
#include "statements/widgets/VelStatementClasses.h"
#include "statements/widgets/sys_bom_query_frm.h"
#include "statements/widgets/sys_child_bom_query_frm.h"
#include "statements/widgets/sys_child_maintain_frm.h"
#include "statements/widgets/sys_child_statement_frm.h"
#include "statements/widgets/sys_tree_query_frm.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace ChildPaneDemoTest {

class ChildPaneDemoTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    RegisterRuntimeClasses();
    RegisterStatementClasses();
    Admin = LogOn(SU("Admin"), SU("admin1"));
    ASSERT_TRUE(Admin.isValid());
    TVelScriptManager scripts;
    scripts.SetGlobalParamstr(Admin);
    scripts.SetSkipUnknownActions(true);  // the record actions live above this layer
    for (const char* name : {"基础资料-客户资料", "基础资料-客户联系人", "销售管理-销售订单", "销售管理-订单明细", "基础资料-商品资料",
                             "基础资料-商品资料-套装结构", "经营分析-客户树"})
      scripts.UploadFile(SourceDir() + SU("/data/demo/Script/功能设计-") + SU(name) + SU(".txt"));
    ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  }

  int Count(const QString& Sql, const QVariantList& Params = {}) { return Conn().Query(Sql, Params)->ValueAt(0, 0).toInt(); }

  // The session as the main window holds it: schema cache and functions.
  struct TSession {
    explicit TSession(const QVariant& Global) {
      Objects.SetGlobalParamstr(Global);
      Functions.SetGlobalParamstr(Global);
      Functions.Initialize();
      SetVelGlobalObjects(&Objects);
      SetVelFunctionProvider(&Functions);
      Builder->SetGlobalParamstr(Global);
    }
    ~TSession() {
      Builder.reset();  // its windows go while the session still stands
      SetVelFunctionProvider(nullptr);
      SetVelGlobalObjects(nullptr);
    }
    TVelGlobalObjects Objects;
    TVelFunctionProvider Functions;
    std::unique_ptr<TVelFunctionBuilder> Builder = std::make_unique<TVelFunctionBuilder>();
  };

  // The rows of a tree list as "indent + first cell", depth first.
  static QStringList Outline(const TVelTreeListView& View) {
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
      const TVelTreeListItem* row = View.RowOf(static_cast<TVelTreeNode*>(item));
      out << QString(depth, QLatin1Char(' ')) + (row && row->GetSubItem(0) ? row->GetSubItem(0)->Text() : QString());
      for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < View.TreeView()->topLevelItemCount(); ++i) walk(View.TreeView()->topLevelItem(i), 0);
    return out;
  }

  QVariant Admin;
  TVelDialogRecorder Dialogs;
};

// The gift set SP0021 as its tree shows it: kits in dark blue on light
// yellow, three levels deep.
const QStringList kGiftSet{SU("SP0022"), SU(" SP0005"), SU(" SP0023"), SU("  SP0006"), SU("  SP0009"), SU(" SP0008"),
                           SU("SP0003"), SU("SP0004"), SU("SP0012")};

TEST_P(ChildPaneDemoTest, CustomerTabsFollowTheCurrentRow) {
  TSession session(Admin);
  auto* w = session.Builder->Build<Tfrm_sys_maintain>(SU("基础资料-客户资料"));
  ASSERT_NE(w, nullptr);
  w->DelayTimer()->stop();  // the test queries itself; a pane's progress window would run the timer
  TVelRelFunctionManager* rel = w->RelFunctions();
  ASSERT_NE(rel, nullptr);
  ASSERT_EQ(rel->PageControl()->count(), 3);
  EXPECT_EQ(rel->PageControl()->tabText(0), SU("联系人"));
  EXPECT_EQ(rel->PageControl()->tabText(2), SU("附件"));
  // The first tab's pane is made before any row, without a query, and
  // cannot be used yet.
  auto* contacts = dynamic_cast<Tfrm_sys_child_maintain*>(rel->OpenedForm(0));
  ASSERT_NE(contacts, nullptr);
  EXPECT_FALSE(contacts->CanUse());
  EXPECT_FALSE(contacts->RefreshButton()->isEnabled());
  EXPECT_EQ(contacts->Grid()->_RowCount(), 0);
  EXPECT_FALSE(rel->Enabled());
  EXPECT_EQ(w->SidebarManager(), nullptr);  // 客户资料 names no side panel
  EXPECT_FALSE(w->ChildPanel()->isHidden());

  ASSERT_TRUE(w->Refresh());
  w->Grid()->Set_Row(2);
  w->GridCellClick();
  EXPECT_TRUE(rel->Enabled());
  // The row under both name forms.
  const TVelParameters row(rel->SessionParamstr());
  const QString rid = row.GetValue(SU("bas_customer_rid")).toString();
  const QString code = row.GetValue(SU("bas_customer_sCode")).toString();
  EXPECT_EQ(row.GetValue(SU("sCode")).toString(), code);
  EXPECT_EQ(row.GetValue(SU("rid")).toString(), rid);
  EXPECT_TRUE(contacts->CanUse());
  EXPECT_TRUE(contacts->RefreshButton()->isEnabled());
  const int contactCount = Count(SU("SELECT COUNT(*) FROM bas_contact WHERE iCustomerId = ?"), {rid.toLongLong()});
  EXPECT_GT(contactCount, 0);
  EXPECT_EQ(contacts->Grid()->_RowCount(), contactCount);
  EXPECT_EQ(TVelParameters(contacts->SessionParamstr()).GetValue(SU("wherestr")).toString(), SU(" WHERE bas_contact.iCustomerId = ") + rid);
  // Its toolbar holds the contact function's buttons the layer knows after
  // 刷新; an add names the customer through the key values.
  EXPECT_EQ(TVelParameters(contacts->ActionParameters()).GetValue(SU("iCustomerId")).toString(), rid);

  rel->SetActiveIndex(1);
  auto* orders = dynamic_cast<Tfrm_sys_child_statement*>(rel->OpenedForm(1));
  ASSERT_NE(orders, nullptr);
  const int expected = Count(SU("SELECT COUNT(*) FROM sal_order WHERE sCustomerCode = ?"), {code});
  EXPECT_GT(expected, 0);
  EXPECT_EQ(orders->Grid()->_RowCount(), expected);  // one row per order, not per line
  EXPECT_EQ(TVelParameters(orders->SessionParamstr()).GetValue(SU("wherestr")).toString(), SU("sal_order.sCustomerCode = '") + code + SU("'"));
  // The key column is hidden in the pane's own schema, not in the cached one.
  const TVelGridColumnInfo* own = TVelRelChildForm::ListGrid(*orders->FunctionSchema())->FindColumn(SU("sal_order_sCustomerCode"));
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->Visible());
  auto cached = VelGlobalObjects()->FunctionSchemaProvider().Get(SU("销售管理-销售订单"));
  EXPECT_TRUE(TVelRelChildForm::ListGrid(*cached)->FindColumn(SU("sal_order_sCustomerCode"))->Visible());
  // The next customer: the tab follows.
  w->Grid()->Set_Row(1);
  w->GridCellClick();
  const QString first = TVelParameters(rel->SessionParamstr()).GetValue(SU("bas_customer_sCode")).toString();
  EXPECT_EQ(orders->Grid()->_RowCount(), Count(SU("SELECT COUNT(*) FROM sal_order WHERE sCustomerCode = ?"), {first}));
  // A customer without orders (the demo's all have some): an empty tab.
  w->Grid()->Set_Row(3);
  const QString idle = w->Grid()->GetFieldValue(SU("bas_customer_sCode")).toString();
  Conn().Execute(SU("DELETE FROM sal_order_detail WHERE vid IN (SELECT vid FROM sal_order WHERE sCustomerCode = ?)"), {idle});
  Conn().Execute(SU("DELETE FROM sal_order WHERE sCustomerCode = ?"), {idle});
  bool found = false;
  for (int r = 1; r <= w->Grid()->_RowCount() && !found; ++r) {
    w->Grid()->Set_Row(r);
    found = w->Grid()->GetFieldValue(SU("bas_customer_sCode")).toString() == idle;
  }
  ASSERT_TRUE(found);
  w->GridCellClick();
  EXPECT_EQ(orders->Grid()->_RowCount(), 0);
  EXPECT_EQ(TVelParameters(orders->SessionParamstr()).GetValue(SU("wherestr")).toString(), SU("sal_order.sCustomerCode = '") + idle + SU("'"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

// 销售订单: 订单明细 below the list is made and refreshed at once (no row:
// no lines) and stays usable; it lists the lines of the chosen order. The
// order's customer shows in the side panel once it is expanded.
TEST_P(ChildPaneDemoTest, OrderLinesBelowAndCustomerBeside) {
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  TSession session(demo);
  auto* w = session.Builder->Build<Tfrm_sys_voucher_maintain>(SU("销售管理-销售订单"));
  ASSERT_NE(w, nullptr);
  w->DelayTimer()->stop();
  TVelRelFunctionManager* rel = w->RelFunctions();
  ASSERT_NE(rel, nullptr);
  ASSERT_EQ(rel->PageControl()->count(), 1);  // 客户 went to the side panel
  EXPECT_EQ(rel->PageControl()->tabText(0), SU("订单明细"));
  auto* lines = dynamic_cast<Tfrm_sys_child_statement*>(rel->OpenedForm(0));
  ASSERT_NE(lines, nullptr);
  EXPECT_TRUE(rel->Enabled());
  EXPECT_TRUE(lines->CanUse());
  EXPECT_EQ(TVelParameters(lines->SessionParamstr()).GetValue(SU("wherestr")).toString(), SU("sal_order.sBillNo = ''"));
  EXPECT_EQ(lines->Grid()->_RowCount(), 0);
  // The tabs open 270 px high; the list takes what the window gains.
  w->resize(900, 700);
  w->show();
  QCoreApplication::processEvents();
  EXPECT_NEAR(w->ChildPanel()->height(), 270, 2);
  w->resize(900, 900);
  QCoreApplication::processEvents();
  EXPECT_NEAR(w->ChildPanel()->height(), 270, 2);
  // The bill number is hidden in the pane, which shows one order's lines.
  const TVelGridColumnInfo* billNo = TVelRelChildForm::ListGrid(*lines->FunctionSchema())->FindColumn(SU("sal_order_sBillNo"));
  if (billNo) { EXPECT_FALSE(billNo->Visible()); }

  TVelSidebarManager* side = w->SidebarManager();
  ASSERT_NE(side, nullptr);
  ASSERT_EQ(side->Count(), 1);
  EXPECT_EQ(side->Tabs()->PageControl()->tabText(0), SU("客户"));
  EXPECT_FALSE(side->HostPanel()->isHidden());
  EXPECT_FALSE(side->Expanded());
  EXPECT_FALSE(side->Enabled());  // no row yet

  ASSERT_TRUE(w->Refresh());
  ASSERT_GT(w->Grid()->_RowCount(), 1);
  EXPECT_TRUE(side->Enabled());
  for (int r : {2, 1}) {
    w->Grid()->Set_Row(r);
    w->GridCellClick();
    const TVelParameters row(rel->SessionParamstr());
    const QString billNo = row.GetValue(SU("sal_order_sBillNo")).toString();
    ASSERT_FALSE(billNo.isEmpty());
    EXPECT_EQ(row.GetValue(SU("sBillNo")).toString(), billNo);  // both name forms
    EXPECT_EQ(lines->Grid()->_RowCount(),
              Count(SU("SELECT COUNT(*) FROM sal_order_detail d INNER JOIN sal_order o ON o.vid = d.vid WHERE o.sBillNo = ?"), {billNo}));
    EXPECT_GT(lines->Grid()->_RowCount(), 0);
  }
  // Collapsed, the side panel has made nothing.
  EXPECT_EQ(side->Tabs()->OpenedForm(0), nullptr);
  side->ToggleButton()->click();
  ASSERT_TRUE(side->Expanded());
  auto* customer = dynamic_cast<Tfrm_sys_rel_list*>(side->Tabs()->OpenedForm(0));
  ASSERT_NE(customer, nullptr);
  const QString code = w->Grid()->GetFieldValue(SU("sal_order_sCustomerCode")).toString();
  EXPECT_EQ(customer->LastWhere(), SU("bas_customer.sCode = '") + code + SU("'"));
  ASSERT_EQ(customer->Grid()->_RowCount(), 1);
  EXPECT_EQ(customer->Grid()->GetFieldValue(SU("bas_customer_sCode")).toString(), code);
  // The next order's customer follows while the panel is open.
  for (int r = 2; r <= w->Grid()->_RowCount(); ++r) {
    w->Grid()->Set_Row(r);
    if (w->Grid()->GetFieldValue(SU("sal_order_sCustomerCode")).toString() != code) break;
  }
  const QString other = w->Grid()->GetFieldValue(SU("sal_order_sCustomerCode")).toString();
  w->GridCellClick();
  EXPECT_EQ(customer->LastWhere(), SU("bas_customer.sCode = '") + other + SU("'"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(ChildPaneDemoTest, RelatedMaintenanceShowsOneCustomerAboveTheTabs) {
  TSession session(Admin);
  auto* w = session.Builder->Build<Tfrm_sys_related_mtn>(SU("基础资料-客户资料"));
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->RelFunctions()->PageControl()->count(), 3);
  w->SessionParam().SetValue(SU("wherestr"), SU("bas_customer.sCode = 'NONE'"));
  EXPECT_FALSE(w->tbRefreshClick());
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("没有找到相关信息，无法完成刷新。")});
  Dialogs.Clear();
  // Two customers: the message, and the session as it was.
  w->SessionParam().SetValue(SU("wherestr"), SU("bas_customer.sCode IN ('KH0001', 'KH0002')"));
  EXPECT_FALSE(w->tbRefreshClick());
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("找到了多个相关信息，无法确定刷新方式。")});
  EXPECT_FALSE(w->SessionParam().Exists(SU("bas_customer_sName")));
  Dialogs.Clear();
  w->SessionParam().SetValue(SU("wherestr"), SU("bas_customer.sCode = 'KH0001'"));
  w->tm_delayTimer();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(w->SessionParam().GetValue(SU("bas_customer_sName")).toString(), SU("上海澄明文具贸易有限公司"));
  ASSERT_NE(w->InfoViewer(), nullptr);
  QStringList shown;
  for (QLineEdit* e : w->HeaderPanel()->findChildren<QLineEdit*>()) shown << e->text();
  EXPECT_TRUE(shown.contains(SU("上海澄明文具贸易有限公司"))) << shown.join(u'|').toStdString();
  auto* contacts = dynamic_cast<Tfrm_sys_child_maintain*>(w->RelFunctions()->OpenedForm(0));
  ASSERT_NE(contacts, nullptr);
  const QString rid = w->SessionParam().GetValue(SU("bas_customer_rid")).toString();
  EXPECT_EQ(contacts->Grid()->_RowCount(), Count(SU("SELECT COUNT(*) FROM bas_contact WHERE iCustomerId = ?"), {rid.toLongLong()}));
}

TEST_P(ChildPaneDemoTest, GiftSetStructureFromTheButtonAndTheTab) {
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  TSession session(demo);
  auto* w = session.Builder->Build<Tfrm_sys_maintain>(SU("基础资料-商品资料"));
  ASSERT_NE(w, nullptr);
  w->DelayTimer()->stop();
  ASSERT_TRUE(w->Refresh());
  int gift = -1;
  for (int r = 1; r <= w->Grid()->_RowCount() && gift < 0; ++r) {
    w->Grid()->Set_Row(r);
    if (w->Grid()->GetFieldValue(SU("bas_product_sCode")).toString() == SU("SP0021")) gift = r;
  }
  ASSERT_GT(gift, 0);
  w->GridCellClick();

  // The tab below the list follows the row.
  TVelRelFunctionManager* rel = w->RelFunctions();
  ASSERT_NE(rel, nullptr);
  EXPECT_EQ(rel->PageControl()->tabText(0), SU("套装结构"));
  auto* tab = dynamic_cast<Tfrm_sys_child_bom_query*>(rel->OpenedForm(0));
  ASSERT_NE(tab, nullptr);
  EXPECT_EQ(Outline(*tab->TreeListView()), kGiftSet);
  EXPECT_TRUE(tab->TreeListView()->TreeView()->topLevelItem(0)->isExpanded());

  // The button: its window from the function 基础资料-商品资料-套装结构,
  // made once, the record above the tree.
  QPointer<Tfrm_sys_bom_query> first;
  QStringList outline, info;
  TVelColor kitColour = 0;
  TVelParameters shown;
  Dialogs.QueueModal([&](QObject* o) {
    auto* form = qobject_cast<Tfrm_sys_bom_query*>(o);
    EXPECT_NE(form, nullptr);
    if (!form) return int(mrCancel);
    first = form;
    form->tm_delayTimer();
    outline = Outline(*form->TreeListView());
    kitColour = form->TreeListView()->RowOf(static_cast<TVelTreeNode*>(form->TreeListView()->TreeView()->topLevelItem(0)))
                    ->GetSubItem(0)
                    ->ForeColor();
    shown.SetStr(form->SessionParamstr());
    for (QLineEdit* e : form->InfoPanel()->findChildren<QLineEdit*>()) info << e->text();
    EXPECT_EQ(form->windowTitle(), SU("套装结构"));
    return int(mrCancel);
  });
  ASSERT_TRUE(w->InvokeAction(SU("套装结构")));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  ASSERT_FALSE(first.isNull());
  EXPECT_EQ(TVelParameters(first->GlobalParamstr()).GetValue(SU("功能信息.功能名称")).toString(), SU("基础资料-商品资料-套装结构"));
  EXPECT_EQ(outline, kGiftSet);
  EXPECT_EQ(kitColour, TVelColor(0x00A00000));
  // The row under its short and full names; the info panel shows it.
  EXPECT_EQ(shown.GetValue(SU("sCode")).toString(), SU("SP0021"));
  EXPECT_EQ(shown.GetValue(SU("bas_product_sCode")).toString(), SU("SP0021"));
  EXPECT_TRUE(info.contains(SU("开学文具礼盒"))) << info.join(u'|').toStdString();

  // The next run shows another row in the same window: a product that is
  // no kit has no structure.
  w->Grid()->Set_Row(1);
  QPointer<Tfrm_sys_bom_query> second;
  int rows = -1;
  Dialogs.QueueModal([&](QObject* o) {
    second = qobject_cast<Tfrm_sys_bom_query*>(o);
    if (second) {
      second->tm_delayTimer();
      rows = second->TreeListView()->TreeView()->topLevelItemCount();
    }
    return int(mrCancel);
  });
  ASSERT_TRUE(w->InvokeAction(SU("套装结构")));
  EXPECT_EQ(second.data(), first.data());
  EXPECT_EQ(rows, 0);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(ChildPaneDemoTest, CustomerTreeReadsARegionWhenExpanded) {
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  TSession session(demo);
  auto* w = session.Builder->Build<Tfrm_sys_tree_query>(SU("经营分析-客户树"));
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), SU("客户树"));
  w->tm_delayTimer();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  QTreeWidget* tree = w->TreeView();
  ASSERT_EQ(tree->topLevelItemCount(), Count(SU("SELECT COUNT(DISTINCT sArea) FROM bas_customer")));
  QTreeWidgetItem* region = tree->topLevelItem(0);
  const QString area = region->text(0);
  EXPECT_EQ(region->child(0)->text(0), TVelQueryTreeView::ExpandFlag());
  region->setExpanded(true);
  ASSERT_EQ(region->childCount(), Count(SU("SELECT COUNT(*) FROM bas_customer WHERE sArea = ?"), {area}));
  const QString first = Conn().Query(SU("SELECT sName, sCode FROM bas_customer WHERE sArea = ? ORDER BY sCode"), {area})->TextAt(0, 0);
  EXPECT_TRUE(region->child(0)->text(0).startsWith(first + SU("(KH"))) << region->child(0)->text(0).toStdString();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

VEL_INSTANTIATE_DB_TEST(ChildPaneDemoTest);

}  // namespace ChildPaneDemoTest
