// The trend functions of the demo suite on both engines: 经营仪表盘 shows
// the figures of its formulas, 趋势分析's monthly points are the monthly
// sums of the sales and a point's detail reads that month's sales, and
// 销售趋势's query logic groups by the chosen interval.
#include "VelTestDemoSuite.h"
#include "VelTestDialogs.h"
#include "base/VelClock.h"
#include "controls/VelEdit.h"
#include "core/cio_sys_query.h"
#include "editors/widgets/VelDBGrid.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "statements/VelGaugeScale.h"
#include "statements/widgets/VelChart.h"
#include "statements/widgets/VelGauge.h"
#include "statements/widgets/sys_gauges_frm.h"
#include "statements/widgets/sys_trend_analyse_frm.h"
#include "statements/widgets/sys_trend_frm.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QXYSeries>
#include <gtest/gtest.h>

#include "StatementDemoFixture.h"

namespace {

// Fixture that opens the demo's function windows as the tree would and takes the expected figures
// straight from ana_sales through Sum(). The tests therefore compare a window with the table it
// reads, and no amounts are fixed in the code.
class TrendDemoTest : public TVelStatementDemoTest {
protected:
  // A name becomes a path such as /data/demo/Script/功能设计-经营分析-趋势分析.txt. A function opened by a
  // test has to be listed here.
  QStringList Scripts() const override {
    QStringList out;
    for (const char* name : {"经营分析-经营仪表盘", "经营分析-趋势分析", "经营分析-销售趋势"})
      out << SU("/data/demo/Script/功能设计-") + SU(name) + SU(".txt");
    return out;
  }
  // The global values a window of the function gets from the tree.
  QVariant Global(const char* function) {
    // The user's parameters come first and the function's own are added to them; the display name
    // is set last.
    TVelParameters g(Admin);
    g.AddParamstr(Functions->GetFunctionParamStr(SU(function)));
    // mid(5) drops the five characters "经营分析-", so "经营分析-趋势分析" becomes "经营分析\趋势分析". Names passed
    // in need that prefix.
    g.SetValue(SU("功能信息.显示名称"), SU("经营分析\\") + SU(function).mid(5));
    return g.Str();
  }
  template <class T>
  std::unique_ptr<T> Open(const char* function) {
    auto w = std::make_unique<T>();
    // The unique_ptr owns the window; deletion on close would free it a second time.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    // FormInit builds the window from these parameters, so they have to be set before it.
    w->SetGlobalParamstr(Global(function));
    w->FormInit();
    return w;
  }
  // Both dates are included. The expression is pasted into the statement while the dates are
  // bound, so it must be a literal of the tests and yield a single value.
  double Sum(const char* expression, const QDate& from, const QDate& to) {
    return Conn()
        .Query(SU("SELECT %1 FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ?").arg(SU(expression)),
               {from.toString(Qt::ISODate), to.toString(Qt::ISODate)})
        ->ValueAt(0, 0)
        .toDouble();
  }
  static QString Errors(const TVelDialogRecorder& d) { return d.Texts().join(QLatin1Char('|')); }
};

TEST_P(TrendDemoTest, GaugesShowTheFiguresOfTheDemoFormulas) {
  Session(Admin);
  auto w = Open<Tfrm_sys_gauges>("经营分析-经营仪表盘");
  ASSERT_EQ(w->GroupCount(), 3);
  const QDate first = VelToday().addMonths(-1).addDays(1 - VelToday().day());
  const QDate last = first.addMonths(1).addDays(-1);
  w->BeginEdit()->Set_Value(first.toString(Qt::ISODate));
  w->EndEdit()->Set_Value(last.toString(Qt::ISODate));
  w->QueryButton()->click();
  // The error texts are streamed into the failure message, so a refused query shows its reason.
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Errors(Dialogs).toStdString();

  struct Figure {
    const char *caption, *expression, *uom;
    double lower, upper;
  };
  // Each row repeats what the demo's formula defines: the aggregate, the unit and the two limits
  // handed to the scale.
  const Figure figures[] = {{"销售额", "SUM(nAmount)", "元", 30000, 60000},
                            {"销售数量", "SUM(nQty)", "件", 500, 0},
                            {"客户数", "COUNT(DISTINCT sCustomerCode)", "家", 0, 30}};
  for (const Figure& f : figures) {
    SCOPED_TRACE(f.caption);
    const double value = Sum(f.expression, first, last);
    // With no sales in the month the comparisons below would prove nothing, so the test stops
    // here.
    ASSERT_GT(value, 0);
    // The expected dial comes from VelComputeGaugeScale itself. The test therefore checks that
    // value and limits reach the gauge, not the arithmetic of the scale.
    const TVelGaugeScale expected = VelComputeGaugeScale(value, f.lower, f.upper, TVelGauge::DigitalMin, TVelGauge::DigitalMax);
    TVelGaugesControlGroup* g = w->Group(SU(f.caption));
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Host->isEnabled());
    EXPECT_NEAR(g->Meter->Value(), expected.Value, 1e-6);
    EXPECT_DOUBLE_EQ(g->Meter->Max(), expected.Max);
    EXPECT_EQ(g->Meter->ValueUnit(), expected.ValueUnit);
    // The hint carries the scaled value, the one the needle shows, and not the raw sum.
    EXPECT_EQ(g->Meter->toolTip(), VelGaugeHint(SU(f.caption), expected.Value, SU(f.uom)));
  }
}

TEST_P(TrendDemoTest, MonthlyPointsAreTheMonthlySumsAndAPointReadsItsMonth) {
  Session(Admin);
  auto w = Open<Tfrm_sys_trend_analyse>("经营分析-趋势分析");
  EXPECT_EQ(w->Chart1()->chart()->title(), SU("趋势分析"));
  const QDate first = VelToday().addMonths(-3).addDays(1 - VelToday().day());
  // Going back by the day of the month lands on the last day of the month before: from 14
  // December, 14 days back is 30 November.
  const QDate last = VelToday().addDays(-VelToday().day());
  w->BeginEdit()->Set_Value(first.toString(Qt::ISODate));
  w->EndEdit()->Set_Value(last.toString(Qt::ISODate));
  // Index 1 is the analysis by month; the range has to give three points.
  w->MeansList()->setCurrentIndex(1);
  w->AnalyseButton()->click();
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Errors(Dialogs).toStdString();

  QXYSeries* amount = w->LineChart()->GetSeries(SU("销售额"));
  ASSERT_EQ(amount->count(), 3);
  ASSERT_EQ(w->AnalyseResults()->RecordCount(), 3);
  EXPECT_EQ(w->LineChart()->ScaleOf(SU("销售额")), 1);  // the largest figure
  for (int i = 0; i < 3; ++i) {
    const QDate from = first.addMonths(i);
    const QDate to = from.addMonths(1).addDays(-1);
    const double sum = Sum("SUM(nAmount)", from, to);
    EXPECT_NEAR(amount->at(i).y(), sum, 0.01) << i;
    // The label is made from the period's end date, so a month ending on 30 November 2026 reads
    // 2026年11月.
    EXPECT_EQ(w->LineChart()->Label(amount, i), to.toString(SU("yyyy年MM月")));
    EXPECT_NEAR(w->AnalyseResults()->ValueAt(i, w->AnalyseResults()->FieldByName(SU("销售额"))).toDouble(), sum, 0.01);
  }
  // The customers' line is far below the amounts: drawn scaled, labelled in its real size.
  QXYSeries* customers = w->LineChart()->GetSeries(SU("客户数"));
  const int factor = w->LineChart()->ScaleOf(SU("客户数"));
  EXPECT_GT(factor, 1);
  const double firstCustomers = Sum("COUNT(DISTINCT sCustomerCode)", first, first.addMonths(1).addDays(-1));
  // The mark has to undo the factor: 12 customers read 12.00家 however high the line is drawn.
  EXPECT_EQ(w->LineChart()->MarkText(customers, 0), SU("客户数: %1家").arg(firstCustomers, 0, 'f', 2));

  // A point's detail: that month's sales through the data viewer's query.
  QString data;
  TVelParameters params;
  // Index 1 is the second month, which is why the expected dates below start at
  // first.addMonths(1).
  const QString label = w->LineChart()->Label(amount, 1);
  ASSERT_TRUE(w->DrillDownParams(SU("销售额"), label, data, params));
  EXPECT_EQ(data, SU("ana_sales_period"));
  EXPECT_EQ(params.GetValue(SU("begdate")).toString(), first.addMonths(1).toString(Qt::ISODate));
  // DrillDownParams returns the data name apart from the parameters, but the query looks for it
  // among them.
  params.SetValue(SU("数据信息.数据名称"), data);
  // With parentheses instead of braces this line would declare a function.
  Tcio_sys_query proxy{QString()};
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A return value of 0 means failure, with the reason in rststr.
  ASSERT_NE(proxy.QueryByData(w->GlobalParamstr(), QVariant(), params.Str(), rstno, rststr, rstrs), 0) << rststr.toStdString();
  const QDate to = first.addMonths(2).addDays(-1);
  EXPECT_EQ(VarToRecordset(rstrs)->RecordCount(), int(Sum("COUNT(*)", first.addMonths(1), to)));
  // Compared as a difference, so modal windows counted earlier do not matter.
  const int modals = Dialogs.ModalCount();
  EXPECT_TRUE(w->DrillDown(SU("销售额"), label));
  EXPECT_EQ(Dialogs.ModalCount(), modals + 1);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Errors(Dialogs).toStdString();
}

TEST_P(TrendDemoTest, TrendStatementGroupsByTheChosenInterval) {
  Session(Admin);
  auto w = Open<Tfrm_sys_trend>("经营分析-销售趋势");
  // The timer's first tick would open the condition dialog; the test sets the values and calls
  // RunQuery itself.
  w->DelayTimer()->stop();
  // In January this is the year before: 10 January 2027 gives 2026, a year with months already
  // past.
  const int year = VelToday().addMonths(-1).year();
  const QDate jan(year, 1, 1), dec(year, 12, 31);
  struct Case {
    const char* interval;
    int rows;  // at most
  };
  const Case cases[] = {{"月", 12}, {"季", 4}, {"半年", 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    w->TrendInterval = SU(c.interval);
    w->TrendBeginYear = QString::number(year);
    ASSERT_TRUE(w->RunQuery()) << Errors(Dialogs).toStdString();
    const TVelRecordsetPtr& rows = w->DBGrid()->DataSet();
    // An empty result would pass the upper limit below without showing anything.
    ASSERT_GT(rows->RecordCount(), 0);
    EXPECT_LE(rows->RecordCount(), c.rows);
    double total = 0;
    for (int r = 0; r < rows->RecordCount(); ++r) total += rows->ValueAt(r, rows->FieldByName(SU("trend_nAmount"))).toDouble();
    // However the year is cut, the rows must add up to its total, so no sale is lost or counted
    // twice at the edge of a period.
    EXPECT_NEAR(total, Sum("SUM(nAmount)", jan, dec), 0.05);
  }
  // By month, one month's row holds that month's sum.
  w->TrendInterval = SU("月");
  // TrendBeginYear still holds the year set in the loop, so only the interval had to change.
  ASSERT_TRUE(w->RunQuery());
  const QDate month = VelToday().addMonths(-1).addDays(1 - VelToday().day());
  const TVelRecordsetPtr& rows = w->DBGrid()->DataSet();
  // The period is the bare month number, 7 and not 07, whereas TrendMonth further down takes two
  // digits.
  const int r = VelFindRow(*rows, SU("trend_iPeriod"), QString::number(month.month()));
  ASSERT_GE(r, 0);
  EXPECT_NEAR(rows->ValueAt(r, rows->FieldByName(SU("trend_nAmount"))).toDouble(),
              Sum("SUM(nAmount)", month, month.addMonths(1).addDays(-1)), 0.01);
  // By day within that month, and by year over three years.
  w->TrendInterval = SU("日");
  w->TrendBeginYear = QString::number(month.year());
  w->TrendMonth = month.toString(SU("MM"));
  ASSERT_TRUE(w->RunQuery());
  // Days without sales give no row, so the count to expect is that of the distinct sale dates.
  EXPECT_EQ(w->DBGrid()->RowCount(), int(Conn()
                                            .Query(SU("SELECT COUNT(DISTINCT dSaleDate) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ?"),
                                                   {month.toString(Qt::ISODate), month.addMonths(1).addDays(-1).toString(Qt::ISODate)})
                                            ->ValueAt(0, 0)
                                            .toInt()));
  w->TrendInterval = SU("年");
  // Both years are included: year - 2 up to year makes three rows.
  w->TrendBeginYear = QString::number(year - 2);
  w->TrendEndYear = QString::number(year);
  ASSERT_TRUE(w->RunQuery());
  EXPECT_EQ(w->DBGrid()->RowCount(), 3);
  EXPECT_TRUE(Dialogs.Texts().isEmpty()) << Errors(Dialogs).toStdString();
}

// F8 shows the window's parameters ("参数查看") in the three trend windows;
// a function window of a kind that does not ask for it shows nothing.
TEST_P(TrendDemoTest, F8ShowsTheParametersInTheTrendWindows) {
  Session(Admin);
  // The title of the window F8 brings up; empty when none.
  auto f8 = [&](QWidget* w) {
    QString title;
    // The driver has to be queued before the key is sent, because the window is modal and is
    // answered while the event is still being handled.
    Dialogs.QueueModal([&](QObject* o) {
      if (auto* d = qobject_cast<QWidget*>(o)) title = d->windowTitle();
      return int(mrCancel);
    });
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_F8, Qt::NoModifier);
    // sendEvent returns after the event has been handled, so title is already filled in by then.
    QCoreApplication::sendEvent(w, &release);
    // A driver left over would answer the next window's dialog and write to a title that no longer
    // exists.
    Dialogs.Clear();  // a driver no window took
    return title;
  };
  auto gauges = Open<Tfrm_sys_gauges>("经营分析-经营仪表盘");
  auto analyse = Open<Tfrm_sys_trend_analyse>("经营分析-趋势分析");
  auto trend = Open<Tfrm_sys_trend>("经营分析-销售趋势");
  for (QWidget* w : std::initializer_list<QWidget*>{gauges.get(), analyse.get(), trend.get()})
    EXPECT_EQ(f8(w), SU("参数查看")) << w->metaObject()->className();
  TVelFunctionForm plain;
  EXPECT_EQ(f8(&plain), QString());
}

}  // namespace

// TEST_P bodies run only for the parameters of an instantiation; without this line none of the
// tests above would run.
VEL_INSTANTIATE_DB_TEST(TrendDemoTest);
