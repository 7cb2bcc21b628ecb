// The statistics of 经营分析-销售查询 and the grouped detail view
// 经营分析-销售明细 opened by 期间销售's "明细", on the demo suite on both
// engines: the groups equal a GROUP BY of the demo rows, the drill-down
// lists exactly a group's rows, the detail view is made once and follows
// the row it is handed, and closing it as the demo user shows nothing.
#include "base/VelClock.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionButtonManager.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "controls/VelCheckBoxTreeView.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "statements/widgets/VelDetailView.h"
#include "statements/widgets/sys_detail_frm.h"
#include "statements/widgets/sys_detail_viewer_frm.h"
#include "statements/widgets/sys_period_statement_frm.h"
#include "statements/widgets/sys_statistics_customize_frm.h"
#include "statements/widgets/sys_statistics_frm.h"

#include <QListWidget>
#include <QMap>
#include <gtest/gtest.h>

#include "StatementDemoFixture.h"

namespace StatisticsDemoTest {

const char* const kPeriodDeploy = "经营分析\\业务报表\\销售汇总\\期间销售";

// The common form in which the grid's rows and the demo rows are compared. The zero defaults
// matter: a group missing from the grid reads as count 0 and not as a random value.
struct TGroup {
  int Count = 0;
  double Qty = 0, Amount = 0;
};

class StatisticsDemoTest : public TVelStatementDemoTest {
protected:
  QStringList Scripts() const override {
    QStringList out;
    for (const char* name : {"经营分析-销售查询", "经营分析-期间销售", "经营分析-销售明细"})
      out << SU("/data/demo/Script/功能设计-") + SU(name) + SU(".txt");
    return out;
  }
  // The global values a window of the function gets from the main window.
  QVariant FunctionGlobal(const QVariant& User, const QString& Function, const QString& Display) {
    // Starts from the user's values and adds the function's own, then sets the display name and
    // the year limits on top, so these last ones hold even if a key was already there.
    TVelParameters p(User);
    p.AddParamstr(Functions->GetFunctionParamStr(Function));
    p.SetValue(SU("功能信息.显示名称"), Display);
    // The limits follow today's date, as do the expected groups in the tests, so both sides move
    // together when the year changes.
    const int year = VelToday().year();
    p.SetValue(SU("时间信息.本年开始"), QDate(year, 1, 1).toString(Qt::ISODate));
    p.SetValue(SU("时间信息.本年结束"), QDate(year, 12, 31).toString(Qt::ISODate));
    p.SetValue(SU("时间信息.上年开始"), QDate(year - 1, 1, 1).toString(Qt::ISODate));
    p.SetValue(SU("时间信息.上年结束"), QDate(year - 1, 12, 31).toString(Qt::ISODate));
    p.SetValue(SU("时间信息.明年开始"), QDate(year + 1, 1, 1).toString(Qt::ISODate));
    return p.Str();
  }
  // The demo rows between two dates grouped by the named columns.
  QMap<QString, TGroup> Expected(const QStringList& Columns, const QDate& From, const QDate& To, const QString& Where = QString(),
                                 const QVariantList& Extra = {}) {
    // The grouping columns come first in the result, so cells 0 to n-1 form the key and n, n+1 and
    // n+2 hold count, quantity and amount. Where is inserted after the two dates, so its
    // placeholders take their values from Extra, in that order.
    const TVelRecordsetPtr rs = Conn().Query(SU("SELECT %1, COUNT(*), SUM(nQty), SUM(nAmount) FROM ana_sales WHERE dSaleDate >= ? "
                                                "AND dSaleDate <= ? %2 GROUP BY %1")
                                                 .arg(Columns.join(SU(", ")), Where),
                                             QVariantList{From.toString(Qt::ISODate), To.toString(Qt::ISODate)} + Extra);
    QMap<QString, TGroup> out;
    const int n = int(Columns.size());
    for (int r = 0; r < rs->RecordCount(); ++r) {
      QStringList key;
      for (int c = 0; c < n; ++c) key << rs->TextAt(r, c);
      out[key.join(u'|')] = {rs->ValueAt(r, n).toInt(), rs->ValueAt(r, n + 1).toDouble(), rs->ValueAt(r, n + 2).toDouble()};
    }
    return out;
  }
  // The rows of a statistics grid the same way.
  static QMap<QString, TGroup> Shown(const TVelRecordsetPtr& rs, const QStringList& Fields) {
    QMap<QString, TGroup> out;
    for (int r = 0; r < rs->RecordCount(); ++r) {
      QStringList key;
      // Cells are found by field name, because the grid's recordset need not have the order of the
      // query in Expected. The key parts do follow the order of Fields, which must therefore match
      // the order of Columns there.
      for (const QString& f : Fields) key << rs->TextAt(r, rs->FieldIndex(f));
      out[key.join(u'|')] = {rs->ValueAt(r, rs->FieldIndex(SU("__Count__"))).toInt(),
                             rs->ValueAt(r, rs->FieldIndex(SU("ana_sales_nQty"))).toDouble(),
                             rs->ValueAt(r, rs->FieldIndex(SU("ana_sales_nAmount"))).toDouble()};
    }
    return out;
  }
  static void ExpectSame(const QMap<QString, TGroup>& Shown, const QMap<QString, TGroup>& Expected) {
    // Two empty maps would be equal, so without demo rows in the range the comparison would prove
    // nothing.
    ASSERT_FALSE(Expected.isEmpty());
    // QMap keeps its keys sorted, so the order of the rows does not matter. Comparing the keys
    // first also reveals groups that only the grid has, which the loop over Expected would not
    // see.
    EXPECT_EQ(Shown.keys(), Expected.keys());
    for (auto it = Expected.begin(); it != Expected.end(); ++it) {
      SCOPED_TRACE(it.key().toStdString());
      EXPECT_EQ(Shown.value(it.key()).Count, it->Count);
      // The sums are floating point numbers added up separately by the two queries, so they are
      // compared with a small tolerance; the count has to match exactly.
      EXPECT_NEAR(Shown.value(it.key()).Qty, it->Qty, 0.001);
      EXPECT_NEAR(Shown.value(it.key()).Amount, it->Amount, 0.01);
    }
  }
  int Count(const QString& Sql, const QVariantList& Params) { return Conn().Query(Sql, Params)->ValueAt(0, 0).toInt(); }
};

// Same order as sRegion, sCategory, sSalesman in the test below. Swapping two entries would build
// keys such as category|region and no group would match.
const QStringList kAllGroups{SU("ana_sales_sRegion"), SU("ana_sales_sCategory"), SU("ana_sales_sSalesman")};

TEST_P(StatisticsDemoTest, SalesStatisticsGroupRegroupAndDrillDown) {
  Session(Admin);
  Tfrm_sys_statistics w;
  w.SetGlobalParamstr(FunctionGlobal(Admin, SU("经营分析-销售查询"), SU("经营分析\\业务报表\\销售查询")));
  ASSERT_TRUE(w.FormInit());
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  const int year = VelToday().year();
  const QDate first(year, 1, 1), last(year, 12, 31);

  // The default node 查询\本年 ran: this year's groups by region,
  // category and salesman, with the count column "笔数".
  ExpectSame(Shown(w.DBGrid()->DataSet(), kAllGroups), Expected({SU("sRegion"), SU("sCategory"), SU("sSalesman")}, first, last));
  const int count = w.DBGrid()->FindColumnByFieldName(SU("__Count__"));
  ASSERT_GE(count, 0);
  EXPECT_EQ(w.DBGrid()->ColumnInfo(count)->Caption(), SU("笔数"));
  EXPECT_EQ(w.DBGrid()->ColumnInfo(count)->Width(), 80);
  EXPECT_LT(w.DBGrid()->FindColumnByFieldName(SU("ana_sales_sCustomerName")), 0);  // not in the result
  EXPECT_TRUE(w.DetailButton()->isEnabled());
  EXPECT_EQ(w.SessionParam().GetValue(SU("会话信息.操作名称")).toString(), SU("统计"));

  // 分组: untick 业务员; the grid loses its column and regroups.
  Dialogs.QueueModal([](QObject* o) {
    auto* d = qobject_cast<Tfrm_sys_statistics_customize*>(o);
    if (!d || d->lst_fields()->count() != 3) return int(mrCancel);
    d->lst_fields()->item(2)->setCheckState(Qt::Unchecked);
    d->btnOK()->click();
    return d->ModalResult();
  });
  w.GroupButton()->trigger();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
  const QStringList two{SU("ana_sales_sRegion"), SU("ana_sales_sCategory")};
  ExpectSame(Shown(w.DBGrid()->DataSet(), two), Expected({SU("sRegion"), SU("sCategory")}, first, last));
  EXPECT_LT(w.DBGrid()->FindColumnByFieldName(SU("ana_sales_sSalesman")), 0);
  EXPECT_FALSE(w.GroupByFields().contains(SU("ana_sales_sSalesman")));

  // 明细 on the second group row: exactly that group's rows, exportable.
  w.DBGrid()->Set_Row(2);
  const QString region = w.DBGrid()->GetFieldValue(SU("ana_sales_sRegion")).toString();
  const QString category = w.DBGrid()->GetFieldValue(SU("ana_sales_sCategory")).toString();
  // Stays -1 if the viewer never opens, which no row count can equal.
  int shownRows = -1;
  bool exportable = false;
  Dialogs.QueueModal([&](QObject* o) {
    auto* v = qobject_cast<Tfrm_sys_detail_viewer*>(o);
    if (!v) return int(mrCancel);
    shownRows = v->DBGrid()->RowCount();
    exportable = !v->ExportButton()->isHidden();
    return int(mrCancel);
  });
  w.DetailButton()->trigger();
  EXPECT_EQ(shownRows, Count(SU("SELECT COUNT(*) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ? AND sRegion = ? AND sCategory = ?"),
                             {first.toString(Qt::ISODate), last.toString(Qt::ISODate), region, category}));
  EXPECT_TRUE(exportable);

  // The node 查询\上年: last year's groups.
  TVelActionNodeManager* nodes = w.NodeManager();
  ASSERT_NE(nodes, nullptr);
  TVelTreeNode* lastYear = nodes->FindNode(SU("查询\\上年"));
  ASSERT_NE(lastYear, nullptr);
  // The node is selected first because the click handler is given no node itself and has to go by
  // the selection.
  nodes->TreeView()->SetSelected(lastYear);
  w.DoNodeClick(nullptr);
  // The grouping by two fields survives the change of node; only the date range is a different
  // one.
  ExpectSame(Shown(w.DBGrid()->DataSet(), two), Expected({SU("sRegion"), SU("sCategory")}, QDate(year - 1, 1, 1), QDate(year - 1, 12, 31)));
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(StatisticsDemoTest, PeriodSalesDetailOpensTheGroupOnceAndRegroups) {
  Session(Admin);
  QWidget panel;
  panel.resize(900, 500);
  TVelFunctionHost host(&panel);
  TVelForm* form = nullptr;
  TVelParameters display(Admin);
  display.SetValue(SU("功能信息.显示名称"), SU(kPeriodDeploy));
  ASSERT_TRUE(host.ShowFunction(SU(kPeriodDeploy), SU("经营分析-期间销售"), form, display.Str()));
  auto* w = dynamic_cast<Tfrm_sys_period_statement*>(form);
  ASSERT_NE(w, nullptr);
  const QDate first = VelToday().addMonths(-1).addDays(1 - VelToday().day());
  const QDate last = first.addMonths(1).addDays(-1);
  w->SetDateRange(QDateTime(first, QTime()), QDateTime(last, QTime()));
  TVelParameters regions;
  // With region as the only grouping field, each grid row stands for one region. That is why the
  // row count expected from the detail window needs just a region besides the dates.
  regions.SetValue(SU("查询选项.GroupBy字段"), SU("ana_sales_sRegion"));
  w->ApplyOptions(regions.Str());
  // Rows 1 and 2 are both opened below, so a single region would not be enough.
  ASSERT_GE(w->DBGrid()->RowCount(), 2);
  auto* action = dynamic_cast<TVelDetailView*>(w->ButtonManager()->ActionOf(SU("明细")));
  ASSERT_NE(action, nullptr);
  const QString sql = SU("SELECT COUNT(*) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ? AND sRegion = ?");
  const QVariantList range{first.toString(Qt::ISODate), last.toString(Qt::ISODate)};

  // Lives outside the lambda, so a later click can be compared with the window that the first one
  // opened.
  QObject* opened = nullptr;
  // Moves to a row, opens its detail window and checks that it lists as many records as the demo
  // table holds for that region. The region is returned for use in later queries, and the optional
  // step runs inside the open window.
  auto open = [&](int row, std::function<void(Tfrm_sys_detail*)> more = {}) {
    w->DBGrid()->Set_Row(row);
    const QString region = w->DBGrid()->GetFieldValue(SU("ana_sales_sRegion")).toString();
    int rows = -1;
    Dialogs.QueueModal([&](QObject* o) {
      auto* d = qobject_cast<Tfrm_sys_detail*>(o);
      if (!d) return int(mrCancel);
      if (opened) { EXPECT_EQ(o, opened); }  // the window of the first click
      opened = o;
      // Called here to load the records of the row just handed over, before they are counted. The
      // optional step comes after the count, so regrouping cannot change the number that is
      // checked.
      d->ShowNavigation();
      rows = d->DBGrid() ? d->DBGrid()->RowCount() : -1;
      if (more) more(d);
      return int(mrCancel);
    });
    w->DoButtonClick(nullptr, SU("明细"));
    EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
    EXPECT_EQ(rows, Count(sql, range + QVariantList{region})) << region.toStdString();
    return region;
  };
  open(1);
  ASSERT_NE(opened, nullptr);
  // The cast is sound because opened is set only after qobject_cast has succeeded. The window
  // outlives the dialog call, so its state can still be read here.
  auto* detail = static_cast<Tfrm_sys_detail*>(opened);
  EXPECT_EQ(action->DetailForm(), detail);
  EXPECT_EQ(detail->SessionParam().GetValue(SU("会话信息.操作名称")).toString(), SU("查询"));
  EXPECT_EQ(detail->SessionParam().GetValue(SU("GroupBy_ana_sales_sRegion")).toString(), SU("是"));

  // Another row: the same window, that row's records; then 分组 by
  // 商品大类 alone (every field ticked while nothing is grouped).
  bool allTicked = false;
  const QString second = open(2, [&](Tfrm_sys_detail* d) {
    // Queued from within the handler of the detail window, since ChooseGroupFields opens a second
    // dialog while the first is still open. It has to be queued before that call, which waits for
    // the answer.
    Dialogs.QueueModal([&](QObject* o) {
      auto* c = qobject_cast<Tfrm_sys_statistics_customize*>(o);
      if (!c) return int(mrCancel);
      // Starts with the field count and is then narrowed by each item, so it ends true only if
      // there are exactly three fields and all are ticked. This is read before any tick is
      // removed.
      allTicked = c->lst_fields()->count() == 3;
      for (int i = 0; i < c->lst_fields()->count(); ++i) allTicked = allTicked && c->lst_fields()->item(i)->checkState() == Qt::Checked;
      for (int i = 0; i < c->lst_fields()->count(); ++i)
        if (c->lst_fields()->item(i)->text() != SU("商品大类")) c->lst_fields()->item(i)->setCheckState(Qt::Unchecked);
      c->btnOK()->click();
      return c->ModalResult();
    });
    d->ChooseGroupFields();
  });
  EXPECT_TRUE(allTicked);
  // The chosen grouping shows in three places: the window's field list, the operation name, which
  // changes from 查询 to 统计, and the default grouping kept in the globals.
  EXPECT_EQ(detail->GroupByFields(), QStringList{SU("ana_sales_sCategory")});
  EXPECT_EQ(detail->SessionParam().GetValue(SU("会话信息.操作名称")).toString(), SU("统计"));
  EXPECT_EQ(detail->Globals().GetValue(SU("经营分析.默认分组条件")).toString(), SU("ana_sales_sCategory"));
  // Grouped by category alone, the window shows one row per distinct category, still limited to
  // the region of the second row.
  EXPECT_EQ(detail->DBGrid()->RowCount(),
            Count(SU("SELECT COUNT(DISTINCT sCategory) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ? AND sRegion = ?"),
                  range + QVariantList{second}));
  EXPECT_LT(detail->DBGrid()->FindColumnByFieldName(SU("ana_sales_sCustomerName")), 0);
}

TEST_P(StatisticsDemoTest, DetailViewClosesSilentlyForTheDemoUser) {
  const QVariant demo = LogOn(SU("demo"), SU("demo01"));
  // A failed logon would leave no valid user values, and everything after it would fail for the
  // wrong reason.
  ASSERT_TRUE(demo.isValid());
  Session(demo);
  // Held by pointer so that the test can destroy the window at a chosen moment and still look at
  // the recorded dialogs afterwards.
  auto d = std::make_unique<Tfrm_sys_detail>();
  d->SetGlobalParamstr(FunctionGlobal(demo, SU("经营分析-销售明细"), SU("销售明细")));
  d->FormInit();
  const QDate first = VelToday().addMonths(-1).addDays(1 - VelToday().day());
  TVelParameters nav;
  nav.SetValue(SU("begdate"), first.toString(Qt::ISODate));
  nav.SetValue(SU("enddate"), first.addMonths(1).addDays(-1).toString(Qt::ISODate));
  // The navigation values carry the group: the two dates and one entry per grouping field, named
  // by the field's full name. They must be set before ShowNavigation, which loads the records they
  // select.
  nav.SetValue(SU("ana_sales_sRegion"), SU("华东"));
  d->SetNavParamStr(nav.Str());
  d->ShowNavigation();
  EXPECT_EQ(d->DBGrid()->RowCount(),
            Count(SU("SELECT COUNT(*) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ? AND sRegion = ?"),
                  {nav.GetValue(SU("begdate")), nav.GetValue(SU("enddate")), SU("华东")}));
  // Gives the window a default grouping before it is destroyed, so that the silent close is
  // checked with such a value present.
  d->Globals().SetValue(SU("经营分析.默认分组条件"), SU("ana_sales_sSalesman"));
  d.reset();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();
}

TEST_P(StatisticsDemoTest, DetailViewRefusesUnknownTargets) {
  Session(Admin);
  TVelDetailView action;
  action.SetGlobalParamstr(Admin);
  action.ActionInfo().Parameters().Add(SU("TargetFunction"), SU("经营分析-没有这个功能"));
  QVariant rec;
  // An unknown target is reported in a dialog and does not raise an error to the caller. The
  // action must also be left without a detail window.
  action.Execute(rec);
  EXPECT_EQ(Dialogs.Texts(), QStringList{SU("未发现功能“经营分析-没有这个功能”的定义")});
  EXPECT_EQ(action.DetailForm(), nullptr);
}

// Parameterized tests run only through an instantiation, so without this line none of the cases
// above would be executed.
VEL_INSTANTIATE_DB_TEST(StatisticsDemoTest);

}  // namespace StatisticsDemoTest
