// The analysis charts on the demo suite, both engines, as a new user tries
// them: 销售查询 → 分析 (this year's share of the regions, the pie's slices
// the groups of "统计"), a result column and a filter, the 华东 slice → the
// period-on-period chart → the third quarter → the comparison over five
// years; and 月度销售 → 本年 → 图表 on one product's row.
#include "base/VelClock.h"
#include "editors/widgets/VelDBGrid.h"
#include "editors/widgets/VelQueryEditor.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelActionNodeManager.h"
#include "runtime/widgets/VelFunctionHost.h"
#include "statements/widgets/VelAnalysisChart.h"
#include "statements/widgets/sys_analyse_frm.h"
#include "statements/widgets/sys_analyse_hb_frm.h"
#include "statements/widgets/sys_analyse_tb_frm.h"
#include "statements/widgets/sys_chart_frm.h"
#include "statements/widgets/sys_gbf_frm.h"
#include "statements/widgets/sys_statement_frm.h"

#include <QBarSeries>
#include <QComboBox>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <gtest/gtest.h>

#include "StatementDemoFixture.h"

namespace {

// The helpers work out the expected figures with their own SQL on ana_sales, so the windows are
// compared with the table and not with the queries they ran themselves.
class AnalysisDemoTest : public TVelStatementDemoTest {
protected:
  QStringList Scripts() const override {
    return {SU("/data/demo/Script/功能设计-经营分析-销售查询.txt"), SU("/data/demo/Script/功能设计-经营分析-月度销售.txt")};
  }
  // The global of a function window: the display name and the year dates
  // the main window puts into "时间信息.".
  static QVariant Opened(const QVariant& Global, const QString& Display) {
    // The parameters are built from the given global, extended and returned as a new value. All
    // dates derive from today's year: in 2026 the current year runs from "2026-01-01" to
    // "2026-12-31", and the next one starts at "2027-01-01".
    TVelParameters p(Global);
    p.SetValue(SU("功能信息.显示名称"), Display);
    const int y = VelToday().year();
    p.SetValue(SU("时间信息.本年开始"), SU("%1-01-01").arg(y));
    p.SetValue(SU("时间信息.本年结束"), SU("%1-12-31").arg(y));
    p.SetValue(SU("时间信息.明年开始"), SU("%1-01-01").arg(y + 1));
    p.SetValue(SU("时间信息.上年开始"), SU("%1-01-01").arg(y - 1));
    p.SetValue(SU("时间信息.上年结束"), SU("%1-12-31").arg(y - 1));
    return p.Str();
  }
  // The statement window of a deploy entry, opened for the demo user.
  Tfrm_sys_statement* OpenAsDemo(TVelFunctionHost& Host, const QString& Deploy, const QString& Function) {
    // Log-on comes first, then the session, then the window, since each step uses the result of
    // the one before. A failed log-on, a function that does not open and a form of another type
    // all give a null pointer, so callers need just one check.
    const QVariant demo = LogOn(SU("demo"), SU("demo01"));
    if (!demo.isValid()) return nullptr;
    Session(demo);
    TVelForm* form = nullptr;
    if (!Host.ShowFunction(Deploy, Function, form, Opened(demo, Deploy))) return nullptr;
    return dynamic_cast<Tfrm_sys_statement*>(form);
  }
  // The first day of a month as ISO text, such as "2026-07-01" for (2026, 7). The queries use it
  // as the start of a range and, for the following period, as its excluded end.
  static QString Day(int Year, int Month) { return QDate(Year, Month, 1).toString(Qt::ISODate); }
  // Count and amount of this year's sales per region, by region.
  QMap<QString, std::pair<double, double>> Regions(const QString& Extra = QString()) {
    // The range includes 1 January and excludes the next 1 January, so a sale late on 31 December
    // still counts. Extra is pasted between the conditions and GROUP BY and therefore has to bring
    // its own leading space and AND.
    const int y = VelToday().year();
    const TVelRecordsetPtr rs =
        Conn().Query(SU("SELECT sRegion, COUNT(*), SUM(nAmount) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate < ?") + Extra +
                         SU(" GROUP BY sRegion"),
                     {Day(y, 1), Day(y + 1, 1)});
    QMap<QString, std::pair<double, double>> out;
    for (int r = 0; r < rs->RecordCount(); ++r)
      out[rs->TextAt(r, 0)] = {rs->ValueAt(r, 1).toDouble(), rs->ValueAt(r, 2).toDouble()};
    return out;
  }
  double Amount(const QString& Where, const QVariantList& Params) {
    // Where is pasted into the statement, while its values are bound through Params, one for each
    // question mark in order.
    const QVariant v = Conn().Query(SU("SELECT SUM(nAmount) FROM ana_sales WHERE ") + Where, Params)->ValueAt(0, 0);
    // SUM over no rows is NULL. It counts as 0 here, so a month without sales can be compared with
    // a chart point of 0.
    return v.isValid() && !v.isNull() ? v.toDouble() : 0.0;
  }
  static QMap<QString, double> Slices(const TVelAnalysisChart& Chart) {
    // Keyed by label: of two points with the same label the later one wins. The map is sorted by
    // key, so comparisons do not depend on the order of the slices.
    QMap<QString, double> out;
    for (const TVelChartPoint& p : Chart.Points()) out[p.Label] = p.Y;
    return out;
  }
};

}  // namespace

TEST_P(AnalysisDemoTest, SalesShareDrillsIntoQuartersAndYears) {
  QWidget panel;
  TVelFunctionHost host(&panel);
  Tfrm_sys_statement* statement = OpenAsDemo(host, SU("经营分析\\业务报表\\销售查询"), SU("经营分析-销售查询"));
  ASSERT_NE(statement, nullptr);

  const int year = VelToday().year();
  const auto regions = Regions();
  ASSERT_TRUE(regions.contains(SU("华东")));
  // A handler that meets another window than expected just cancels it, without a failed check.
  // These flags, tested at the end, are what makes the test fail in that case.
  bool analysed = false, drilled = false, compared = false;
  // The answers are nested like the windows. Each handler is queued before the action or click
  // that opens its window, and the next window is opened from inside the handler of the previous
  // one. InvokeAction at the bottom starts the whole chain.
  Dialogs.QueueModal([&](QObject* o) {
    auto* w = qobject_cast<Tfrm_sys_analyse*>(o);
    if (!w) return int(mrCancel);
    analysed = true;
    EXPECT_EQ(w->windowTitle(), SU("销售查询分析"));
    EXPECT_EQ(w->SelectedNodeText(), SU("本年"));
    EXPECT_EQ(w->GroupByList()->currentText(), SU("销售区域"));
    EXPECT_EQ(w->ResultList()->itemText(0), SU("笔数"));
    EXPECT_EQ(w->Chart()->Title(), SU("对于销售区域的占比分析(本年)"));
    // The pie's slices are the groups of "统计": this year's rows per region.
    QMap<QString, double> counts;
    // The first of each pair is the row count, matching "笔数", the first entry of the result list.
    for (auto it = regions.begin(); it != regions.end(); ++it) counts[it.key()] = it.value().first;
    EXPECT_EQ(Slices(*w->Chart()), counts);
    // The node's condition is in the session; nothing of the query stays.
    EXPECT_TRUE(w->SessionParam().GetValue(SU("wherestr")).toString().contains(SU("dSaleDate")));

    // Another result column redraws the same result.
    const QVariant before = w->rstrs;
    w->ResultList()->setCurrentText(SU("金额"));
    EXPECT_EQ(VarToRecordset(w->rstrs), VarToRecordset(before));
    // The second of each pair is the sum of the amounts. Sums from the database and from the chart
    // may differ in the last digits, so a cent of tolerance is allowed.
    for (auto it = regions.begin(); it != regions.end(); ++it) EXPECT_NEAR(Slices(*w->Chart())[it.key()], it.value().second, 0.01);

    // 筛选: the dialog's condition joins the node's; the session keeps the node's.
    const QString where = w->SessionParam().GetValue(SU("wherestr")).toString();
    Dialogs.QueueModal(VelAnswerQueryDialog(SU("ana_sales_sRegion"), SU("华东")));
    w->FilterButton()->trigger();
    EXPECT_EQ(w->FilterWhereStr(), SU("ana_sales.sRegion =  '华东'"));
    // One slice is left, so index 0 in the clicks below is certain to be 华东.
    EXPECT_EQ(Slices(*w->Chart()).keys(), QStringList{SU("华东")});
    EXPECT_EQ(w->SessionParam().GetValue(SU("wherestr")).toString(), where);
    EXPECT_NE(VarToRecordset(w->rstrs), VarToRecordset(before));

    // A right click does nothing; a left click on 华东 opens the period chart.
    const int modals = Dialogs.ModalCount();
    w->ChartPointClicked(0, Qt::RightButton);
    EXPECT_EQ(Dialogs.ModalCount(), modals);
    Dialogs.QueueModal([&](QObject* h) {
      auto* hb = qobject_cast<Tfrm_sys_analyse_hb*>(h);
      if (!hb) return int(mrCancel);
      drilled = true;
      EXPECT_EQ(hb->windowTitle(), SU("对于“销售区域”为“华东”的数据进行环比分析"));
      EXPECT_EQ(hb->Analysis().Year, year);
      EXPECT_EQ(hb->Analysis().DateFieldName, SU("ana_sales_dSaleDate"));
      EXPECT_EQ(hb->Analysis().HBFullName, SU("ana_sales_sRegion"));
      EXPECT_EQ(hb->Analysis().HBResultFullName, SU("ana_sales_nAmount"));
      // The drill-down takes over the column chosen in the result list: 金额 was selected above, so
      // the field is the amount and the means is the sum.
      EXPECT_EQ(hb->Analysis().HBSumType, smSum);
      const TVelChartPoints months = hb->Chart()->Points();
      EXPECT_EQ(months.size(), 12);
      // The size is tested again in the loop because a failed EXPECT does not stop the test, and a
      // short list would be read past its end. addMonths carries December over into January of the
      // next year.
      for (int m = 1; m <= 12 && m <= months.size(); ++m)
        EXPECT_NEAR(months[m - 1].Y,
                    Amount(SU("sRegion = '华东' AND dSaleDate >= ? AND dSaleDate < ?"),
                           {Day(year, m), QDate(year, m, 1).addMonths(1).toString(Qt::ISODate)}),
                    0.01)
            << m;
      hb->SeasonButton()->setChecked(true);
      EXPECT_EQ(hb->Chart()->Points().size(), 4);
      Dialogs.QueueModal([&](QObject* t) {
        auto* tb = qobject_cast<Tfrm_sys_analyse_tb*>(t);
        if (!tb) return int(mrCancel);
        compared = true;
        // The click below passes index 2, counted from 0, which is the third quarter. Month and
        // half-year must stay 0 so that just one period is selected.
        EXPECT_EQ(tb->Analysis().Season, 3);
        EXPECT_EQ(tb->Analysis().Month, 0);
        EXPECT_EQ(tb->Analysis().HalfYear, 0);
        EXPECT_EQ(tb->Analysis().TBMeans, SU("季度"));
        EXPECT_EQ(tb->windowTitle(), SU("对于“销售区域”为“华东”的数据进行同比分析"));
        // Five years in rising order, ending with the current one: index 4 is this year and index
        // 3 the year before. The third quarter is the range from 1 July up to, but not including,
        // 1 October.
        const TVelChartPoints years = tb->Chart()->Points();
        EXPECT_EQ(years.size(), 5);
        if (years.size() == 5) {
          EXPECT_EQ(years.last().Label, SU("%1年").arg(year));
          EXPECT_NEAR(years.last().Y, Amount(SU("sRegion = '华东' AND dSaleDate >= ? AND dSaleDate < ?"), {Day(year, 7), Day(year, 10)}),
                      0.01);
          EXPECT_NEAR(years[3].Y, Amount(SU("sRegion = '华东' AND dSaleDate >= ? AND dSaleDate < ?"), {Day(year - 1, 7), Day(year - 1, 10)}),
                      0.01);
        }
        return int(mrCancel);
      });
      // Called while the period window is still open, so the comparison runs on top of it and has
      // finished when this call returns.
      hb->ChartPointClicked(2, Qt::LeftButton);
      return int(mrCancel);
    });
    w->ChartPointClicked(0, Qt::LeftButton);
    return int(mrCancel);
  });
  statement->InvokeAction(SU("分析"));
  EXPECT_TRUE(analysed);
  EXPECT_TRUE(drilled);
  EXPECT_TRUE(compared);
  // No message may have been raised on the way; if one was, its text is printed with the failure.
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

TEST_P(AnalysisDemoTest, MonthlySalesChartOfOneProductsRow) {
  QWidget panel;
  TVelFunctionHost host(&panel);
  Tfrm_sys_statement* w = OpenAsDemo(host, SU("经营分析\\月度销售"), SU("经营分析-月度销售"));
  ASSERT_NE(w, nullptr);
  // The query must have filled the grid before a row can be chosen and charted.
  w->InvokeAction(SU("查询\\本年"));
  ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
  const int year = VelToday().year();
  // The grid shows one row per product, so the number of distinct products sold this year is the
  // expected row count.
  const int products = Conn()
                           .Query(SU("SELECT COUNT(DISTINCT sProductCode) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate < ?"),
                                  {Day(year, 1), Day(year + 1, 1)})
                           ->ValueAt(0, 0)
                           .toInt();
  // The second row is selected below, so at least two products are needed.
  ASSERT_GT(products, 1);
  EXPECT_EQ(w->DBGrid()->RowCount(), products);
  // Grid rows count from 1 and records from 0: row 2 of the grid is record 1 in the reads below.
  // The first record is avoided, so a chart that ignored the selection would show up.
  w->DBGrid()->Set_Row(2);
  const TVelRecordsetPtr rows = w->DBGrid()->DataSet();
  const QString code = w->DBGrid()->DataSet()->TextAt(1, rows->FieldByName(SU("ana_monthly_sProductCode")));
  const QString name = w->DBGrid()->DataSet()->TextAt(1, rows->FieldByName(SU("ana_monthly_sProductName")));

  bool shown = false;
  Dialogs.QueueModal([&](QObject* o) {
    auto* chart = qobject_cast<Tfrm_sys_chart*>(o);
    if (!chart) return int(mrCancel);
    shown = true;
    EXPECT_EQ(chart->Title(), name + SU(" 各月销售额"));
    const TVelChartPoints points = chart->Chart()->Points();
    EXPECT_EQ(points.size(), 12);
    double total = 0;
    for (int m = 1; m <= 12 && m <= points.size(); ++m) {
      // The month's amount straight from the sales table, for the product code of the selected
      // row.
      const double hand = Amount(SU("sProductCode = ? AND dSaleDate >= ? AND dSaleDate < ?"),
                                 {code, Day(year, m), QDate(year, m, 1).addMonths(1).toString(Qt::ISODate)});
      total += hand;
      EXPECT_NEAR(points[m - 1].Y, hand, 0.01) << m;
      // Labels are padded to two digits: month 3 is "03" and month 12 stays "12".
      EXPECT_EQ(points[m - 1].Label, SU("%1").arg(m, 2, 10, QLatin1Char('0')));
    }
    // The average is the base line, shown.
    EXPECT_NEAR(chart->BaseLineValue(), std::round(total / 12 * 100) / 100, 0.011);
    EXPECT_TRUE(chart->BaseLineVisible());
    chart->BarButton()->setChecked(true);
    EXPECT_EQ(chart->BaseLineSeries(), chart->Chart()->BarSeries());
    return int(mrCancel);
  });
  w->InvokeAction(SU("图表"));
  EXPECT_TRUE(shown);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(QLatin1Char('|')).toStdString();
}

// Tests written with TEST_P run only for an instantiated suite; without this line neither test
// above would be executed.
VEL_INSTANTIATE_DB_TEST(AnalysisDemoTest);
