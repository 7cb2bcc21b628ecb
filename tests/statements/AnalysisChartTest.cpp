// The chart of the analysis windows, the chart window with its base line
// and the printing of a chart view that was never shown, offscreen.
#include "editors/widgets/VelChartPrint.h"
#include "statements/widgets/VelAnalysisChart.h"
#include "statements/widgets/sys_chart_frm.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QPdfWriter>
#include <QPieSeries>
#include <QPieSlice>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QValueAxis>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

// The values add up to 100, so each Y is also its percentage of the pie: 50 of 100 becomes the
// "50.0%" in the first slice's label. X equals the position in the list, which lets the click test
// compare indexes directly.
const TVelChartPoints kChartPoints{{0, 50, SU("华东")}, {1, 30, SU("华南")}, {2, 20, SU("")}};

// The chart drawn at the print size on white.
QImage ChartRendered(QChart* Chart) {
  QImage image(QSize(800, 560), QImage::Format_ARGB32);
  // A QImage made from a size and a format starts with undefined pixels, so without this fill the
  // ink count would read garbage.
  image.fill(Qt::white);
  QPainter painter(&image);
  VelRenderChart(Chart, painter, QRectF(0, 0, 800, 560));
  return image;
}

// Pixels that are not white in the top band of the picture.
int ChartInkInTopBand(const QImage& Image) {
  // Only the upper 50 of the 560 rows are scanned, where the title is drawn. Lightness runs from 0
  // to 255, and the limit of 200 leaves pale antialiased edges out of the count.
  int ink = 0;
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < Image.width(); ++x)
      if (Image.pixelColor(x, y).lightness() < 200) ++ink;
  return ink;
}

}  // namespace

TEST(AnalysisChartTest, EverySeriesHoldsThePointsAndTheStyleShowsOne) {
  // Declared before the chart, so it is destroyed after it and outlives the chart built on it.
  QWidget host;
  TVelAnalysisChart chart(&host, {TVelChartStyle::csPie, TVelChartStyle::csBar, TVelChartStyle::csLine});
  chart.SetPoints(kChartPoints);
  // An assertion, because the next line indexes the slice list.
  ASSERT_EQ(chart.PieSeries()->count(), 3);
  EXPECT_EQ(chart.PieSeries()->slices()[0]->label(), SU("华东 50.0%"));
  EXPECT_EQ(chart.BarSet()->count(), 3);
  EXPECT_EQ(chart.BarSet()->at(1), 30);
  EXPECT_EQ(chart.LineSeries()->count(), 3);
  // Categories stay distinct and keep every point's place.
  EXPECT_EQ(chart.CategoryAxis()->count(), 3);
  // The top of the value axis is the largest Y of the points, here 50 of 50, 30 and 20.
  EXPECT_EQ(chart.ValueAxis()->max(), 50);

  // Each row names what must be visible after the switch. Both axes go with bar and line and
  // disappear with the pie. The pie comes last, so the axes have to be hidden again after two
  // styles that showed them.
  struct {
    TVelChartStyle style;
    bool pie, bar, line, axes;
  } cases[] = {{TVelChartStyle::csBar, false, true, false, true},
               {TVelChartStyle::csLine, false, false, true, true},
               {TVelChartStyle::csPie, true, false, false, false}};
  for (const auto& c : cases) {
    chart.SetStyle(c.style);
    EXPECT_EQ(chart.PieSeries()->isVisible(), c.pie);
    EXPECT_EQ(chart.BarSeries()->isVisible(), c.bar);
    EXPECT_EQ(chart.LineSeries()->isVisible(), c.line);
    EXPECT_EQ(chart.ValueAxis()->isVisible(), c.axes);
    EXPECT_EQ(chart.CategoryAxis()->isVisible(), c.axes);
  }
  chart.Set3D(false);
  EXPECT_FALSE(chart.Chart()->isDropShadowEnabled());
  chart.SetLegendVisible(false);
  EXPECT_FALSE(chart.LegendVisible());
  chart.Clear();
  EXPECT_EQ(chart.PieSeries()->count(), 0);
  EXPECT_EQ(chart.BarSet()->count(), 0);
}

TEST(AnalysisChartTest, ClicksReportThePointIndexAndTheButton) {
  QWidget host;
  host.resize(640, 420);
  TVelAnalysisChart chart(&host, {TVelChartStyle::csPie, TVelChartStyle::csBar, TVelChartStyle::csLine});
  chart.View()->resize(640, 420);
  chart.SetPoints(kChartPoints);
  QList<std::pair<int, Qt::MouseButton>> clicks;
  // The callback stores into a list captured by reference. The list is declared after the chart
  // and so dies first, which means no click may arrive once the test body has ended.
  chart.OnPointClick = [&clicks](int Index, Qt::MouseButton Button) { clicks << std::pair{Index, Button}; };
  // The series signals are emitted by hand, which checks the way from signal to index without any
  // layout. A slice has to be looked up to find its index, while the bar signal below already
  // carries one.
  emit chart.PieSeries()->clicked(chart.PieSeries()->slices()[1]);
  emit chart.BarSeries()->clicked(2, chart.BarSet());
  // The line series reports a coordinate instead of an index: x 0.9 has to resolve to the point at
  // x 1. An x of 7 lies beyond the last point at 2 and must not call back.
  emit chart.LineSeries()->clicked(QPointF(0.9, 31));
  emit chart.LineSeries()->clicked(QPointF(7, 31));  // no point there
  // Four signals leave three entries. The signals carry no mouse button, and each is expected to
  // arrive as a left click.
  EXPECT_EQ(clicks, (QList<std::pair<int, Qt::MouseButton>>{{1, Qt::LeftButton}, {2, Qt::LeftButton}, {1, Qt::LeftButton}}));

  // Real clicks on a bar of the shown chart report the button pressed.
  clicks.clear();
  chart.SetStyle(TVelChartStyle::csBar);
  host.show();
  // Positions in the chart depend on its laid-out size, so the window must be exposed and its
  // events handled before a value is mapped to a pixel.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
  QCoreApplication::processEvents();
  // The value (0, 25) is halfway up the first bar, which is 50 high. It is mapped from value to
  // chart, scene and view in turn. The view's result is in viewport coordinates, which is why the
  // clicks go to the viewport and not to the view itself.
  const QPointF inScene = chart.Chart()->mapToScene(chart.Chart()->mapToPosition(QPointF(0, 25), chart.BarSeries()));
  const QPoint at = chart.View()->mapFromScene(inScene);
  QTest::mouseClick(chart.View()->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseClick(chart.View()->viewport(), Qt::RightButton, {}, at);
  ASSERT_GE(clicks.size(), 1);
  EXPECT_EQ(clicks[0], (std::pair{0, Qt::LeftButton}));
  // A right click reaches the series as a right click, or not at all.
  if (clicks.size() > 1) {
    EXPECT_EQ(clicks[1], (std::pair{0, Qt::RightButton}));
  }
}

TEST(ChartFormTest, BaseLineStretchesTheAxisAndFollowsTheStyle) {
  Tfrm_sys_chart form;
  EXPECT_EQ(form.Title(), QString());
  EXPECT_FALSE(form.BaseLineVisible());
  EXPECT_TRUE(form.Chart()->Points().isEmpty());
  form.FormInit();
  EXPECT_TRUE(form.LineButton()->isChecked());
  EXPECT_EQ(form.BaseLineSeries(), form.Chart()->LineSeries());
  form.AddXY(1, 10, SU("01"));
  form.AddXY(2, 40, SU("02"));
  EXPECT_EQ(form.Chart()->LineSeries()->count(), 2);
  EXPECT_EQ(form.Chart()->BarSet()->count(), 2);
  EXPECT_EQ(form.Chart()->Points()[1], (TVelChartPoint{2, 40, SU("02")}));
  EXPECT_EQ(form.Chart()->ValueAxis()->max(), 40);
  // A base line above every point: the axis reaches 105 % of it.
  form.SetBaseLineValue(100);
  // 100 * 1.05 is a floating-point product, hence the comparison that allows for rounding.
  EXPECT_DOUBLE_EQ(form.Chart()->ValueAxis()->max(), 105);
  ASSERT_EQ(form.BaseLine()->count(), 2);
  EXPECT_EQ(form.BaseLine()->at(0).y(), 100);
  EXPECT_EQ(form.BaseLine()->name(), SU("基准线 100"));
  // Below the top it changes nothing.
  form.SetBaseLineValue(20);
  // The range is taken from the points again: the axis must come back from 105 to 40, not keep the
  // earlier stretch.
  EXPECT_EQ(form.Chart()->ValueAxis()->max(), 40);
  // "直方图" shows the bars and moves the base line to them.
  form.BarButton()->setChecked(true);
  EXPECT_EQ(form.BaseLineSeries(), form.Chart()->BarSeries());
  EXPECT_TRUE(form.Chart()->BarSeries()->isVisible());
  EXPECT_FALSE(form.Chart()->LineSeries()->isVisible());
  // One call sets both the window's caption and the title drawn inside the chart.
  form.SetTitle(SU("甲 各月销售额"));
  EXPECT_EQ(form.windowTitle(), SU("甲 各月销售额"));
  EXPECT_EQ(form.Chart()->Chart()->title(), SU("甲 各月销售额"));
  form.Clear();
  EXPECT_EQ(form.Chart()->LineSeries()->count(), 0);
  EXPECT_EQ(form.Chart()->BarSet()->count(), 0);
}

TEST(ChartPrintTest, AChartNeverShownPrintsAPageWithItsTitle) {
  Tfrm_sys_chart form;
  form.FormInit();
  for (int m = 1; m <= 12; ++m) form.AddXY(m, m * 10, SU("%1").arg(m));
  QChart* chart = form.Chart()->Chart();
  // The same chart is drawn before and after the title is set, so the additional ink in the top
  // band can only come from the title. The margin of 50 pixels keeps small layout shifts from
  // passing as text.
  const QImage untitled = ChartRendered(chart);
  form.SetTitle(SU("月度销售 ABC"));
  const QImage titled = ChartRendered(chart);
  EXPECT_GT(ChartInkInTopBand(titled), ChartInkInTopBand(untitled) + 50);

  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString file = dir.filePath(SU("chart.pdf"));
  {
    // The inner block destroys the writer, so the file is complete before it is read back.
    QPdfWriter pdf(file);
    VelChartPrint(form.Chart()->View(), &pdf);
  }
  QFile f(file);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray bytes = f.readAll();
  EXPECT_TRUE(bytes.startsWith("%PDF"));
  // The character after "/Type /Page" is part of each pattern, because the page tree's "/Type
  // /Pages" would otherwise be counted as a page too.
  EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page "), 1);
  // A header and one empty page would pass the checks above; the size also asks for drawn
  // contents.
  EXPECT_GT(bytes.size(), 5000);
}
