// The statement functions of the demo suite on both engines: 期间销售
// between last month's dates, ungrouped and grouped on the server by its
// default option, 库存查询 as a plain statement, and the report list 业务报表
// with its tree, embedded reports, marks, caption and refusals.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelClock.h"
#include "definitions/VelScript.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "server/VelRemoteService.h"
#include "statements/widgets/VelStatementClasses.h"
#include "editors/widgets/VelQueryEditor.h"
#include "statements/widgets/sys_gbf_frm.h"
#include "statements/widgets/sys_legend_customized_frm.h"
#include "statements/widgets/sys_period_statement_frm.h"
#include "statements/widgets/sys_pivot_statement_frm.h"
#include "statements/widgets/sys_prospect_statement_frm.h"
#include "statements/widgets/sys_related_statement_frm.h"
#include "runtime/widgets/VelRelChildForm.h"
#include "runtime/widgets/VelRelFunctionManager.h"
#include "statements/widgets/sys_query_option_frm.h"
#include "statements/widgets/sys_report_list_frm.h"
#include "statements/widgets/sys_statement_frm.h"
#include "runtime/widgets/VelFilterManager.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>
#include <QListWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

#include "StatementDemoFixture.h"

namespace {
// Opens the demo's report windows from uploaded scripts and compares what their grids show with
// SQL run straight on the test connection. A typical test calls Session() for a user, lets a
// function host embed the window in a plain panel, drives it through actions and filters, then
// counts or sums its recordset. The report list tests build the list window directly and open
// reports from its tree. Message boxes and modal dialogs go through one recorder, so an answer has
// to be queued before the action that opens the dialog, and recorded texts stay until they are
// cleared.
const char* const kReports = "经营分析\\业务报表";
// Deploy names are paths, with the doubled backslash standing for one separator. The third segment
// here, 销售汇总, becomes a group node in the report tree, while kQueryDeploy sits directly below
// kReports and so lands under the node 业务报表.
const char* const kPeriodDeploy = "经营分析\\业务报表\\销售汇总\\期间销售";
const char* const kQueryDeploy = "经营分析\\业务报表\\销售查询";

// Supplies the scripts to upload and small helpers for parameters and expected values. A function
// missing from Scripts() counts as not implemented, which the report list test relies on for
// 经营分析-未实现.
class StatementDemoTest : public TVelStatementDemoTest {
protected:
  static QString Source() { return SourceDir(); }
  // Returns paths relative to the source folder, which ScriptFiles() of the base puts in front.
  // 经营分析-期间销售, for example, becomes /data/demo/Script/功能设计-经营分析-期间销售.txt.
  QStringList Scripts() const override {
    QStringList out;
    for (const char* name : {"经营分析-销售查询", "经营分析-期间销售", "经营分析-业务报表", "库存管理-库存查询", "经营分析-多栏报表",
                             "经营分析-交货展望", "经营分析-客户关联查询", "经营分析-销售流水", "基础资料-客户联系人"})
      out << SU("/data/demo/Script/功能设计-") + SU(name) + SU(".txt");
    return out;
  }
  // Works on its own parameter object, so the caller's global values stay as they were and the
  // same Admin value serves several windows. The window title comes from the last segment of this
  // name: kPeriodDeploy gives 期间销售.
  QVariant WithDisplay(const QVariant& Global, const QString& Display) {
    TVelParameters p(Global);
    p.SetValue(SU("功能信息.显示名称"), Display);
    return p.Str();
  }
  // Gives the expected value independently of the window under test: the first cell of the first
  // row, with Params bound to the question marks in order. The statements passed here are
  // aggregates without GROUP BY, so one row comes back even when nothing matches.
  QVariant Scalar(const QString& Sql, const QVariantList& Params) { return Conn().Query(Sql, Params)->ValueAt(0, 0); }
};

// Walks the tree depth first and returns the first node whose first column equals the text
// exactly, or nullptr. Two nodes with the same caption cannot be told apart here, so the inserted
// reports carry captions of their own.
QTreeWidgetItem* Node(QTreeWidget* tree, const QString& text) {
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->text(0) == text) return *it;
  return nullptr;
}
}  // namespace

// Runs one open window first without grouping and then grouped, to show that the option alone
// decides whether sales rows or sums arrive, and that showing the same deploy name again reuses
// the window.
TEST_P(StatementDemoTest, PeriodSalesOfLastMonthUngroupedAndGroupedOnTheServer) {
  Session(Admin);
  QWidget panel;
  panel.resize(900, 500);
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU(kPeriodDeploy), SU("经营分析-期间销售"), form, WithDisplay(Admin, SU(kPeriodDeploy))))
      << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  auto* w = dynamic_cast<Tfrm_sys_period_statement*>(form);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->windowTitle(), SU("期间销售"));
  // The host stretches the embedded form over its panel, hence the size given to the panel above.
  EXPECT_EQ(w->geometry(), QRect(0, 0, 900, 500));
  // This default comes with the function's uploaded settings, as the test has set no option yet.
  // It is also why the ungrouped case below has to clear the field explicitly.
  EXPECT_EQ(w->SessionParam().GetValue(SU("查询选项.GroupBy字段")).toString(), SU("ana_sales_sRegion"));

  const QDate first = VelToday().addMonths(-1).addDays(1 - VelToday().day());
  const QDate last = first.addMonths(1).addDays(-1);
  w->SetDateRange(QDateTime(first, QTime()), QDateTime(last, QTime()));
  // The same two ISO strings are bound to each expected query below, with both ends inclusive.
  const QVariantList range{first.toString(Qt::ISODate), last.toString(Qt::ISODate)};
  const int expected = Scalar(SU("SELECT COUNT(*) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ?"), range).toInt();
  // Without rows in the range an empty grid would match the expected count and prove nothing.
  ASSERT_GT(expected, 0);

  // Ungrouped: that month's rows.
  TVelParameters none;
  // An empty string is a value of its own here: it overrides the region default and switches
  // grouping off.
  none.SetValue(SU("查询选项.GroupBy字段"), QString());
  // ApplyOptions runs the query itself, so the row count can be checked without a refresh. It
  // takes the parameter string, not the object.
  w->ApplyOptions(none.Str());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->DBGrid()->RowCount(), expected);

  // Grouped by region on the server: one row per region, the same total.
  TVelParameters regions;
  regions.SetValue(SU("查询选项.GroupBy字段"), SU("ana_sales_sRegion"));
  w->ApplyOptions(regions.Str());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // COUNT(DISTINCT) skips NULL while GROUP BY gives NULL a row of its own, so the comparison holds
  // only as long as the sales in the range have a region.
  const int groups =
      Scalar(SU("SELECT COUNT(DISTINCT sRegion) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ?"), range).toInt();
  EXPECT_EQ(w->DBGrid()->RowCount(), groups);
  const double total = Scalar(SU("SELECT SUM(nAmount) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ?"), range).toDouble();
  const TVelRecordsetPtr& rows = w->DBGrid()->DataSet();
  // The window adds up group sums and the database adds up single rows. Floating point may differ
  // by the order of adding, hence the tolerance of 0.01.
  EXPECT_NEAR(rows->ViewSum(rows->FieldByName(SU("ana_sales_nAmount"))), total, 0.01);
  // A negative index means there is no such column. The customer name is neither grouped by nor
  // summed, so a row per region has no single value for it.
  EXPECT_LT(w->DBGrid()->FindColumnByFieldName(SU("ana_sales_sCustomerName")), 0);

  // The same deploy name again (another case): the open window comes to the front.
  TVelForm* again = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU(kPeriodDeploy).toUpper(), SU("经营分析-期间销售"), again, QVariant()));
  // The same pointer and a form count of one show that no second window was built, although the
  // call passed no global values.
  EXPECT_EQ(again, form);
  EXPECT_EQ(host.FormCount(), 1);
}

TEST_P(StatementDemoTest, StockQueryIsAPlainStatement) {
  Session(Admin);
  QWidget panel;
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU("库存管理\\库存查询"), SU("库存管理-库存查询"), form, WithDisplay(Admin, SU("库存管理\\库存查询"))));
  auto* w = dynamic_cast<Tfrm_sys_statement*>(form);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->DBGrid()->RowCount(), 0);  // waits for 刷新
  // The refresh control is triggered like an action, and its query has finished when trigger()
  // returns, so the count can be read at once.
  w->RefreshButton()->trigger();
  EXPECT_EQ(w->DBGrid()->RowCount(), Scalar(SU("SELECT COUNT(*) FROM stk_balance"), {}).toInt());
  // One click both ticks the filter and runs the query again; no refresh follows.
  w->FilterManager()->FilterControl(0)->click();  // 低于安全库存
  // The inner join leaves out balances without a product row, and a quantity equal to the safety
  // stock does not count as below it.
  EXPECT_EQ(w->DBGrid()->RowCount(),
            Scalar(SU("SELECT COUNT(*) FROM stk_balance s JOIN bas_product p ON p.sCode = s.sItemCode WHERE s.nQty < p.nSafeQty"), {})
                .toInt());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// Follows the list window from gathering its tree to closing the last embedded report. The steps
// build on each other: open forms, marks and recorded messages carry over from one to the next.
TEST_P(StatementDemoTest, ReportListGathersOpensAndMarksTheReportsBelowIt) {
  // A hidden report, a report sharing the 销售汇总 group and one whose
  // function does not exist.
  Conn().Execute(SU("INSERT INTO sys_deploy (rid, sSystem, sName, sFunction, sVisible, sHint, iLevel, orderno) VALUES "
                    "(9001, '经营分析', '经营分析\\业务报表\\隐藏报表', '经营分析-销售查询', '否', '', 1, 460), "
                    "(9002, '经营分析', '经营分析\\业务报表\\销售汇总\\全部销售', '经营分析-销售查询', '是', '全部', 1, 461), "
                    "(9003, '经营分析', '经营分析\\业务报表\\未实现报表', '经营分析-未实现', '是', '', 1, 462)"));
  Session(Admin);
  TVelParameters global(Admin);
  // The list function's own parameters are merged over the user's, and the display name is set
  // last so that it holds whatever the merge brought. That name decides which part of the deploy
  // tree is gathered.
  global.AddParamstr(Functions->GetFunctionParamStr(SU("经营分析-业务报表")));
  global.SetValue(SU("功能信息.显示名称"), SU(kReports));
  Tfrm_sys_report_list w;
  // The window lives on the stack, so it must not delete itself when closed.
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.resize(1000, 600);
  // The global values have to be in place before FormInit(), which gathers the tree from them.
  w.SetGlobalParamstr(global.Str());
  ASSERT_TRUE(w.FormInit());
  QTreeWidget* tree = w.Tree();
  QStringList shape;
  // Flattens the tree into one list in display order, with two spaces before a node that has a
  // parent, so that one comparison covers order and nesting.
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    shape << QString((*it)->parent() ? SU("  ") : QString()) + (*it)->text(0);
  // The hidden report is absent, while the one without a function is listed because that is found
  // out only on opening. Reports directly below the list gather under a node with the list's own
  // name, and 全部销售 joins the existing group of 期间销售.
  EXPECT_EQ(shape, (QStringList{SU("业务报表"), SU("  销售查询"), SU("  未实现报表"), SU("销售汇总"), SU("  期间销售"), SU("  全部销售")}));
  EXPECT_TRUE(w.NodeHints().contains(SU("期间销售=一段时间内各销售区域的销售汇总")));
  // Group nodes cannot be selected, nor opened.
  tree->setCurrentItem(Node(tree, SU("销售汇总")));
  // The current item must not have moved to the group, even when set from code.
  EXPECT_NE(tree->currentItem(), Node(tree, SU("销售汇总")));
  w.OpenReport(Node(tree, SU("销售汇总")));
  EXPECT_EQ(w.FunctionHost()->FormCount(), 0);

  w.OpenReport(Node(tree, SU("未实现报表")));
  // This message stays in the recorder for the rest of the test, which is why the final check
  // expects exactly one text and not none.
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("功能“经营分析-未实现”尚未实现。")});
  EXPECT_EQ(w.FunctionHost()->FormCount(), 0);

  w.OpenReport(Node(tree, SU("销售查询")));
  ASSERT_EQ(w.FunctionHost()->FormCount(), 1);
  EXPECT_TRUE(Tfrm_sys_report_list::NodeMarked(Node(tree, SU("销售查询"))));
  // The caption joins the report's name and its deploy hint with a colon.
  EXPECT_EQ(w.windowTitle(), SU("销售查询: 三年来的销售记录，可按条件筛选"));
  // The host finds the form by its full deploy path, not by the caption shown in the tree.
  EXPECT_NE(dynamic_cast<Tfrm_sys_statement*>(w.FunctionHost()->Form(SU(kQueryDeploy))), nullptr);

  w.OpenReport(Node(tree, SU("期间销售")));
  EXPECT_EQ(w.FunctionHost()->FormCount(), 2);
  EXPECT_TRUE(Tfrm_sys_report_list::NodeMarked(Node(tree, SU("期间销售"))));
  // The mark moves with the report in front, so the earlier report loses it although its window is
  // still open.
  EXPECT_FALSE(Tfrm_sys_report_list::NodeMarked(Node(tree, SU("销售查询"))));
  // The first again: brought to the front, not opened twice.
  w.OpenReport(Node(tree, SU("销售查询")));
  EXPECT_EQ(w.FunctionHost()->FormCount(), 2);
  EXPECT_TRUE(Tfrm_sys_report_list::NodeMarked(Node(tree, SU("销售查询"))));

  // Closing the one in front marks the other; closing the last gives the caption back.
  delete w.FunctionHost()->Form(SU(kQueryDeploy));
  // The form was deleted directly, not closed through the list, and the list still has to notice.
  // 销售查询 was in front after being opened again, so 期间销售 is the one left to take over mark and
  // caption.
  EXPECT_TRUE(Tfrm_sys_report_list::NodeMarked(Node(tree, SU("期间销售"))));
  EXPECT_EQ(w.windowTitle(), SU("期间销售: 一段时间内各销售区域的销售汇总"));
  delete w.FunctionHost()->Form(SU(kPeriodDeploy));
  EXPECT_EQ(w.FunctionHost()->FormCount(), 0);
  EXPECT_EQ(w.windowTitle(), SU("业务报表"));
  for (QTreeWidgetItemIterator it(tree); *it; ++it) EXPECT_FALSE(Tfrm_sys_report_list::NodeMarked(*it));
  EXPECT_EQ(Dialogs.Texts().size(), 1) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// Shows that the grant is checked on opening a report and not while the tree is gathered: the
// refused report is still listed.
TEST_P(StatementDemoTest, AUserWithoutTheGrantIsRefused) {
  // The grant row names the deploy path, not the function 经营分析-销售查询. Removing just this one leaves
  // the user's grant for 期间销售, which the end of the test needs.
  Conn().Execute(SU("DELETE FROM sys_grant WHERE sUserName = '演示用户' AND sFunction = ?"), {SU(kQueryDeploy)});
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  // A failed logon would give an invalid value, and the refusal below would then say nothing about
  // grants.
  ASSERT_TRUE(demo.isValid());
  Session(demo);
  TVelParameters global(demo);
  global.SetValue(SU("功能信息.显示名称"), SU(kReports));
  Tfrm_sys_report_list w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.SetGlobalParamstr(global.Str());
  ASSERT_TRUE(w.FormInit());
  ASSERT_NE(Node(w.Tree(), SU("销售查询")), nullptr);
  w.OpenReport(Node(w.Tree(), SU("销售查询")));
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("您没有该功能的使用权限，请与管理员联系授权。")});
  // The refusal comes before a form is added to the host, so nothing half open is left behind.
  EXPECT_EQ(w.FunctionHost()->FormCount(), 0);
  // The granted one opens.
  Dialogs.Clear();
  // The recorder was emptied first, so a failure here prints only messages of this second attempt.
  w.OpenReport(Node(w.Tree(), SU("期间销售")));
  EXPECT_EQ(w.FunctionHost()->FormCount(), 1) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// The same windows through velmor-server's responder on loopback: every
// call of the report list and of the period statement travels over TCP.
TEST_P(StatementDemoTest, ReportListAndPeriodSalesThroughTheServerOnLoopback) {
  RegisterProxyClasses();
  TVelRemoteService service;
  // Port 0 lets the system pick a free port, so parallel runs do not collide. The real number is
  // known only after Start(), hence the address is built below it.
  service.SetPort(0);
  ASSERT_TRUE(service.Start());
  TVelParameters remote(Admin);
  // This address turns the session remote: it takes the place of the location in Admin's values,
  // and the proxies send their calls to it.
  remote.SetValue(SU("帐套信息.帐套位置"), SU("127.0.0.1:%1").arg(service.ListeningPort()));
  Session(remote.Str());
  // Fetched after Session(), so this lookup too uses the session set up for the loopback address.
  remote.AddParamstr(Functions->GetFunctionParamStr(SU("经营分析-业务报表")));
  remote.SetValue(SU("功能信息.显示名称"), SU(kReports));
  Tfrm_sys_report_list w;
  w.setAttribute(Qt::WA_DeleteOnClose, false);
  w.SetGlobalParamstr(remote.Str());
  ASSERT_TRUE(w.FormInit());
  ASSERT_NE(Node(w.Tree(), SU("期间销售")), nullptr);
  w.OpenReport(Node(w.Tree(), SU("期间销售")));
  auto* period = dynamic_cast<Tfrm_sys_period_statement*>(w.FunctionHost()->Form(SU(kPeriodDeploy)));
  ASSERT_NE(period, nullptr) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // Wide enough to cover the demo sales, so the expected count needs no date condition.
  period->SetDateRange(QDateTime(QDate(2000, 1, 1), QTime()), QDateTime(QDate(2100, 1, 1), QTime()));
  ASSERT_TRUE(period->RefreshData()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // No option was changed, so the default grouping by region still applies and one row per region
  // is expected.
  EXPECT_EQ(period->DBGrid()->RowCount(), Scalar(SU("SELECT COUNT(DISTINCT sRegion) FROM ana_sales"), {}).toInt());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // The embedded windows are closed while the responder is still running; stopping it first would
  // leave them open without a server behind them.
  w.FunctionHost()->CloseAll();
  service.Stop();
}

// A modal driver that ticks the items of a check list named in Captions,
// then presses OK.
std::function<int(QObject*)> TickOptions(const QStringList& Captions) {
  // The captions are captured by value because the function runs later, when the queued dialog
  // comes up. A dialog of another type is cancelled, so a wrong window shows up as a failed
  // expectation and not as a hang.
  return [Captions](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_query_option*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lstGroupByFields()->count(); ++i) {
      QListWidgetItem* item = d->lstGroupByFields()->item(i);
      // Sets both states, so fields ticked by a default, such as the region, are cleared unless
      // they are named.
      item->setCheckState(Captions.contains(item->text()) ? Qt::Checked : Qt::Unchecked);
    }
    d->btnOK()->click();
    return d->result();
  };
}
// Like TickOptions, but for the association dialog, and it only adds ticks: items the dialog has
// already ticked stay so. Only top-level items are looked at, and a caption that matches none
// changes nothing.
std::function<int(QObject*)> TickLegend(const QStringList& Captions) {
  return [Captions](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_legend_customized*>(o);
    if (!d) return int(mrCancel);
    for (int i = 0; i < d->lv_items()->topLevelItemCount(); ++i)
      if (Captions.contains(d->lv_items()->topLevelItem(i)->text(0))) d->lv_items()->topLevelItem(i)->setCheckState(0, Qt::Checked);
    d->OKButton()->click();
    return d->result();
  };
}

// As a salesman would: 期间销售 of last month, 选项 groups by region and
// customer on the server, then 联想 on a row's customer keeps that
// customer's rows.
TEST_P(StatementDemoTest, PeriodSalesOptionsAndAssociationAsTheDemoUser) {
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  Session(demo);
  QWidget panel;
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU(kPeriodDeploy), SU("经营分析-期间销售"), form, WithDisplay(demo, SU(kPeriodDeploy))));
  auto* w = dynamic_cast<Tfrm_sys_period_statement*>(form);
  ASSERT_NE(w, nullptr);
  const QDate first = VelToday().addMonths(-1).addDays(1 - VelToday().day());
  const QDate last = first.addMonths(1).addDays(-1);
  w->SetDateRange(QDateTime(first, QTime()), QDateTime(last, QTime()));
  const QVariantList range{first.toString(Qt::ISODate), last.toString(Qt::ISODate)};
  // A shared tail for the expected queries. It starts with a blank so it can follow a select list,
  // and its two question marks mean that the range comes first in the parameters.
  const char* const inMonth = " FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ?";

  // Queued before the action, because InvokeAction() returns only after the modal dialog has been
  // answered.
  Dialogs.QueueModal(TickOptions({SU("销售区域"), SU("客户名称")}));
  w->InvokeAction(SU("选项"));
  // Proves that the option dialog came up; without it the counts below could not be blamed on the
  // options.
  ASSERT_EQ(Dialogs.ModalCount(), 1);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // The ticked captions are turned into full field names joined by semicolons.
  EXPECT_EQ(w->SessionParam().GetValue(SU("查询选项.GroupBy字段")).toString(), SU("ana_sales_sRegion;ana_sales_sCustomerName"));
  // Counting distinct pairs goes through a subquery, since COUNT(DISTINCT) over two columns is not
  // portable between engines. The alias x is there because some engines demand a name for a
  // derived table.
  const int pairs = Scalar(SU("SELECT COUNT(*) FROM (SELECT DISTINCT sRegion, sCustomerName") + SU(inMonth) + SU(") x"), range).toInt();
  ASSERT_GT(pairs, 1);
  EXPECT_EQ(w->DBGrid()->RowCount(), pairs);

  const TVelRecordsetPtr rows = w->DBGrid()->DataSet();
  // 联想 takes its value from the current row, so the cursor is put on the row whose customer is
  // read next.
  rows->First();
  const QString customer = rows->Value(rows->FieldByName(SU("ana_sales_sCustomerName"))).toString();
  Dialogs.QueueModal(TickLegend({SU("客户名称")}));
  w->InvokeAction(SU("联想"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // The condition uses table and column, not the field name ana_sales_sCustomerName, and carries
  // no dates: these travel as separate values.
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU(" WHERE ana_sales.sCustomerName = '%1'").arg(customer));
  // Grouping by region and customer is still on, so one customer leaves one row for each region he
  // bought in. The customer is appended after the two dates to match the order of the question
  // marks.
  const int regions =
      Scalar(SU("SELECT COUNT(DISTINCT sRegion)") + SU(inMonth) + SU(" AND sCustomerName = ?"), range + QVariantList{customer}).toInt();
  EXPECT_EQ(w->DBGrid()->RowCount(), regions);
  const TVelRecordsetPtr matched = w->DBGrid()->DataSet();
  for (matched->First(); !matched->Eof(); matched->Next())
    EXPECT_EQ(matched->Value(matched->FieldByName(SU("ana_sales_sCustomerName"))).toString(), customer);
}

// 销售查询 with a customer whose code and name hold a quote: the query
// dialog, the query by the current row and the association all find it.
TEST_P(StatementDemoTest, SalesQueryDialogQueryByRowAndAssociationWithAQuote) {
  // Two sales of one customer whose code and name hold a quote.
  const TVelRecordsetPtr two = Conn().Query(SU("SELECT rid FROM ana_sales ORDER BY rid"), {});
  // The loop below reads the ids of records 0 and 1.
  ASSERT_GE(two->RecordCount(), 2);
  // Doubled quotes are SQL escaping: the stored values are C'01 and O'Neil 商行. Exactly two rows
  // change, which is where the expected count of 2 in this test comes from.
  for (int r = 0; r < 2; ++r)
    Conn().Execute(SU("UPDATE ana_sales SET sCustomerCode = 'C''01', sCustomerName = 'O''Neil 商行' WHERE rid = ?"), {two->ValueAt(r, 0)});
  Session(Admin);
  QWidget panel;
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU(kQueryDeploy), SU("经营分析-销售查询"), form, WithDisplay(Admin, SU(kQueryDeploy))));
  auto* w = dynamic_cast<Tfrm_sys_statement*>(form);
  ASSERT_NE(w, nullptr);

  // 查询: the customer name holds "O'Neil".
  Dialogs.QueueModal(VelAnswerQueryDialog(SU("ana_sales_sCustomerName"), SU("O'Neil")));
  w->InvokeAction(SU("查询"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // The query dialog writes its keyword in small letters, the association below in capitals, so a
  // comparison of this text must mind the case.
  EXPECT_TRUE(w->SessionParam().GetValue(SU("wherestr")).toString().startsWith(SU(" where ")));
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);

  // 全部 rows again, then 同客户 on the quoted customer's row.
  w->SessionParam().SetValue(SU("wherestr"), QString());
  // Emptying the condition does not query by itself; the refresh brings the full table back.
  w->RefreshButton()->trigger();
  const int all = Scalar(SU("SELECT COUNT(*) FROM ana_sales"), {}).toInt();
  EXPECT_EQ(w->DBGrid()->RowCount(), all);
  const TVelRecordsetPtr rows = w->DBGrid()->DataSet();
  int row = -1;
  // Stops at the first match. The index is that of the record, counted from 0.
  for (int r = 0; r < rows->RecordCount() && row < 0; ++r)
    if (rows->ValueAt(r, rows->FieldByName(SU("ana_sales_sCustomerCode"))).toString() == SU("C'01")) row = r;
  ASSERT_GE(row, 0);
  // Grid row 0 is the header, so record 4, for instance, is grid row 5.
  w->DBGrid()->Set_Row(row + 1);
  w->InvokeAction(SU("同客户"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);

  // 联想 on the same customer's code, exact.
  w->DBGrid()->Set_Row(1);
  Dialogs.QueueModal(TickLegend({SU("客户编号")}));
  w->InvokeAction(SU("联想"));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->DBGrid()->RowCount(), 2);
  // The quote is doubled again inside the literal. The text holds this one condition alone, so the
  // association replaced what was there and did not add to it.
  EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), SU(" WHERE ana_sales.sCustomerCode = 'C''01'"));
}

// 多栏报表 as the demo user opens it: no layout message, one column per
// region, category and total for amount and quantity; each region's total
// is the sum of its categories and all of them the table's sum; a filter
// of the panel narrows the rows the server sums.
TEST_P(StatementDemoTest, MultiColumnSalesSpreadOverRegionsAndCategoriesWithTotals) {
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  ASSERT_TRUE(demo.isValid());
  Session(demo);
  QWidget panel;
  panel.resize(1000, 500);
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU("经营分析\\多栏报表"), SU("经营分析-多栏报表"), form, WithDisplay(demo, SU("经营分析\\多栏报表"))))
      << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  auto* w = dynamic_cast<Tfrm_sys_pivot_statement*>(form);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_TRUE(w->OptionButton()->isVisible());
  // 华东 comes first here as it does in the grid, where the checks on columns 2 and 3 depend on it.
  const QStringList regions{SU("华东"), SU("华南"), SU("华北"), SU("西南")};
  const QStringList categories{SU("办公用品"), SU("办公设备")};
  // 业务员, 单价, then per region its total and categories, amount and quantity each.
  ASSERT_EQ(w->GridInfo()->ColumnCount(), 2 + 4 * 3 * 2);
  // Columns 0 and 1 are the fixed ones, so the first region starts at 2. A field name is built as
  // measure, three underscores, region, underscore, category, with 合计 in place of the category for
  // the total; the caption runs region, category, measure.
  EXPECT_EQ(w->GridInfo()->Column(2)->FullName(), SU("ana_sales_nQty___华东_合计"));
  EXPECT_EQ(w->GridInfo()->Column(2)->Caption(), SU("华东|合计|数量"));
  EXPECT_EQ(w->GridInfo()->Column(3)->FullName(), SU("ana_sales_nAmount___华东_合计"));

  ASSERT_TRUE(w->RunPivotQuery());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  const TVelRecordsetPtr rows = w->DBGrid()->DataSet();
  ASSERT_TRUE(rows);
  // Regions and categories went into columns, which leaves one row per salesman.
  EXPECT_EQ(rows->RecordCount(), Scalar(SU("SELECT COUNT(DISTINCT sSalesman) FROM ana_sales"), {}).toInt());
  auto sum = [&](const QString& field) { return rows->ViewSum(rows->FieldByName(field)); };
  double all = 0;
  for (const QString& r : regions) {
    double details = 0;
    // Only the category columns are added into the grand total. Taking the 合计 columns as well
    // would count each sale twice.
    for (const QString& c : categories) details += sum(SU("ana_sales_nAmount___%1_%2").arg(r, c));
    EXPECT_NEAR(sum(SU("ana_sales_nAmount___%1_合计").arg(r)), details, 0.01) << r.toStdString();
    all += details;
  }
  EXPECT_NEAR(all, Scalar(SU("SELECT SUM(nAmount) FROM ana_sales"), {}).toDouble(), 0.01);

  w->FilterManager()->FilterControl(0)->click();  // 金额一千以上
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  // Read again after the click, since rows still holds the recordset of the unfiltered query.
  const TVelRecordsetPtr narrowed = w->DBGrid()->DataSet();
  double big = 0;
  for (const QString& r : regions) big += narrowed->ViewSum(narrowed->FieldByName(SU("ana_sales_nAmount___%1_合计").arg(r)));
  // The filter applies to single sales before they are summed: two sales of 600 give a cell of
  // 1200, yet neither is counted.
  EXPECT_NEAR(big, Scalar(SU("SELECT SUM(nAmount) FROM ana_sales WHERE nAmount >= 1000"), {}).toDouble(), 0.01);
  // Makes sure the filter left something out; equal sums would also pass if it were ignored.
  EXPECT_LT(big, all);
}

// 交货展望 queries at once: one column per day from today for amount and
// quantity, and the rows of the next seven days add up to the table's.
TEST_P(StatementDemoTest, LookAheadShowsTheComingDays) {
  Session(Admin);
  QWidget panel;
  panel.resize(1000, 500);
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU("经营分析\\交货展望"), SU("经营分析-交货展望"), form, WithDisplay(Admin, SU("经营分析\\交货展望"))))
      << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  auto* w = dynamic_cast<Tfrm_sys_prospect_statement*>(form);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_FALSE(w->ExitButton()->isVisible());  // embedded in the host
  const QDate today = VelToday();
  // Today is the first of the seven days. On 2026-12-14 the columns run from
  // ana_sales_nAmount_2026-12-14 to ana_sales_nAmount_2026-12-20, and the check after the loop
  // expects none for 2026-12-21.
  for (int d = 0; d < 7; ++d)
    EXPECT_GE(w->DBGrid()->FindColumnByFieldName(SU("ana_sales_nAmount_") + today.addDays(d).toString(Qt::ISODate)), 0) << d;
  EXPECT_LT(w->DBGrid()->FindColumnByFieldName(SU("ana_sales_nAmount_") + today.addDays(7).toString(Qt::ISODate)), 0);
  const TVelRecordsetPtr rows = w->DBGrid()->DataSet();
  ASSERT_TRUE(rows);
  double shown = 0;
  for (int d = 0; d < 7; ++d) shown += rows->ViewSum(rows->FieldByName(SU("ana_sales_nAmount_") + today.addDays(d).toString(Qt::ISODate)));
  // The upper end is exclusive, so the range covers the same seven days as the columns.
  const double expected = Scalar(SU("SELECT SUM(nAmount) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate < ?"),
                                 {today.toString(Qt::ISODate), today.addDays(7).toString(Qt::ISODate)})
                              .toDouble();
  // The demo data must hold sales dated from today on, or two zeros would agree.
  EXPECT_GT(expected, 0);
  EXPECT_NEAR(shown, expected, 0.01);
}

// 客户关联查询: the customers, and below them the selected customer's sales
// rows and contacts.
TEST_P(StatementDemoTest, RelatedStatementShowsTheCustomersSalesBelowThem) {
  Session(Admin);
  QWidget panel;
  panel.resize(1000, 600);
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  ASSERT_TRUE(host.ShowFunction(SU("经营分析\\客户关联查询"), SU("经营分析-客户关联查询"), form,
                                WithDisplay(Admin, SU("经营分析\\客户关联查询"))))
      << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  auto* w = dynamic_cast<Tfrm_sys_related_statement*>(form);
  ASSERT_NE(w, nullptr);
  // The related functions are not necessarily there when ShowFunction() returns, so the event loop
  // runs until both they and the customers have arrived, for a minute at most.
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->RelFunctions() && w->DBGrid()->RowCount() > 0; }, 60000));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(w->DBGrid()->RowCount(), Scalar(SU("SELECT COUNT(*) FROM bas_customer"), {}).toInt());
  ASSERT_EQ(w->RelFunctions()->Count(), 2);
  auto salesOf = [&](const QString& code) { return Scalar(SU("SELECT COUNT(*) FROM ana_sales WHERE sCustomerCode = ?"), {code}).toInt(); };
  // Counts the rows in the grid of the first related form. -1 stands for a missing form or grid,
  // so it cannot be taken for a customer without sales.
  auto shownSales = [&] {
    TVelRelChildForm* child = w->RelFunctions()->OpenedForm(0);
    if (!child) return -1;
    auto* grid = child->findChild<TVELDBGrids*>();
    return grid ? grid->_RowCount() : -1;
  };
  const QString first = w->DBGrid()->DataSet()->ValueAt(0, w->DBGrid()->DataSet()->FieldByName(SU("bas_customer_sCode"))).toString();
  // Guards the next check: with no sales an empty child grid would pass.
  EXPECT_GT(salesOf(first), 0);
  EXPECT_EQ(shownSales(), salesOf(first));
  w->DBGrid()->Set_Row(2);
  // The row was moved from code, so the click handler is called by hand to make the related forms
  // follow. Grid row 2 is record 1, read below.
  w->grd_sys_statementCellClick();
  const QString second = w->DBGrid()->DataSet()->ValueAt(1, w->DBGrid()->DataSet()->FieldByName(SU("bas_customer_sCode"))).toString();
  EXPECT_EQ(shownSales(), salesOf(second));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// The parameterised tests above run only through this instantiation, once for each engine it
// supplies.
VEL_INSTANTIATE_DB_TEST(StatementDemoTest);
