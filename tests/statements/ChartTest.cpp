// The chart wrappers: the display-scale arithmetic as a table, series by
// name, the scale applied to a real chart, the legend and bands drawn, and a
// click on a point reported with its label and stored value.
#include "VelTestDialogs.h"
#include "base/VelError.h"
#include "statements/VelChartScale.h"
#include "statements/widgets/VelChart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include "StatementTestSupport.h"

namespace {

TEST(ChartScale, FactorsAndLabels) {
  struct Case {
    double axisMax, seriesMax;
    int factor;
  };
  const Case cases[] = {
      {1000, 7, 150},      // 142.9 → 143 → 150
      {12, 1, 20},         // 12 → 20
      {100, 10, 1},        // exactly ten times: unchanged
      {1000, 1000, 1},     // the largest series itself
      {1000, 0, 1},        // all zero: never scaled
      {1000, -5, 1},       // all negative: never scaled
      {1000, 1, 1000},     // 1000 → 1000
      {0, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(VelDisplayScaleFactor(c.axisMax, c.seriesMax), c.factor) << c.axisMax << "/" << c.seriesMax;

  EXPECT_EQ(VelPointLabel(SU("销售数量"), 525, 150, SU("件")), SU("销售数量: 3.50件"));
  EXPECT_EQ(VelPointLabel(SU("销售额"), 1234.5, 1, SU("元")), SU("销售额: 1234.50元"));
  // Ties go to the even neighbour: 0.125 → 0.12, 0.375 → 0.38.
  EXPECT_DOUBLE_EQ(VelUnscaledValue(0.25, 2), 0.12);
  EXPECT_DOUBLE_EQ(VelUnscaledValue(0.75, 2), 0.38);
  EXPECT_EQ(VelScaleFactorFromText(SU("150")), 150);
  EXPECT_EQ(VelScaleFactorFromText(QString()), 1);
  EXPECT_EQ(VelScaleFactorFromText(SU("x")), 1);
}

class ChartTest : public ::testing::Test {
protected:
  ChartTest() {
    View.resize(800, 500);
    View.show();
  }
  QChartView View;
  TVelDialogRecorder Dialogs;
};

TEST_F(ChartTest, SeriesByName) {
  {
    // The base kind makes no series.
    TVelBaseChart base(&View);
    EXPECT_EQ(base.AddSeries(SU("甲"), SU("元")), nullptr);
    EXPECT_EQ(base.SeriesCount(), 0);
    EXPECT_FALSE(base.SeriesExists(SU("甲")));
  }
  QChartView view;
  TVelLineChart chart(&view);
  QXYSeries* a = chart.AddSeries(SU("销售额"), SU("元"));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name(), SU("销售额"));
  try {
    chart.AddSeries(SU("销售额"), SU("件"));
    FAIL() << "a second series under the same name";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), SU("系列销售额已经存在于图表中。"));
  }
  EXPECT_EQ(chart.SeriesCount(), 1);
  EXPECT_EQ(view.chart()->series().size(), 1);
  EXPECT_EQ(chart.Uom(SU("销售额")), SU("元"));
  EXPECT_EQ(chart.GetSeries(SU("销售额")), a);
  EXPECT_THROW(chart.GetSeries(SU("没有")), EVelError);
  // Colours and markers follow the number of series already there.
  QXYSeries* b = chart.AddSeries(SU("数量"), SU("件"));
  EXPECT_EQ(a->color(), QColor(Qt::red));
  EXPECT_EQ(b->color(), QColor(Qt::blue));
  EXPECT_TRUE(b->pointsVisible());
  EXPECT_EQ(b->pen().width(), 2);
  EXPECT_FALSE(view.chart()->legend()->isVisible());
}

TEST_F(ChartTest, DisplayScale) {
  TVelLineChart chart(&View);
  chart.AddSeries(SU("销售额"), SU("元"));
  // One series: nothing is scaled.
  chart.AddValue(SU("销售额"), SU("1月"), 1000);
  chart.AdjustDisplayScale();
  EXPECT_EQ(chart.ScaleOf(SU("销售额")), 1);

  chart.AddSeries(SU("数量"), SU("件"));
  chart.AddSeries(SU("退货"), SU("件"));
  chart.BeginUpdate();
  chart.AddValue(SU("销售额"), SU("2月"), 800);
  chart.AddValue(SU("数量"), SU("1月"), 3.5);
  chart.AddValue(SU("数量"), SU("2月"), 7);
  chart.AddValue(SU("退货"), SU("1月"), -2);
  chart.AddValue(SU("退货"), SU("2月"), 0);
  chart.EndUpdate();
  EXPECT_DOUBLE_EQ(chart.LeftAxisMax(), 1000);
  chart.AdjustDisplayScale();
  EXPECT_EQ(chart.ScaleOf(SU("销售额")), 1);
  EXPECT_EQ(chart.ScaleOf(SU("数量")), 150);
  EXPECT_EQ(chart.ScaleOf(SU("退货")), 1);  // never above zero
  QXYSeries* qty = chart.GetSeries(SU("数量"));
  EXPECT_DOUBLE_EQ(qty->at(0).y(), 525);
  EXPECT_EQ(chart.MarkText(qty, 0), SU("数量: 3.50件"));
  EXPECT_EQ(chart.MarkText(chart.GetSeries(SU("销售额")), 1), SU("销售额: 800.00元"));
  EXPECT_DOUBLE_EQ(chart.LeftAxisMax(), 1050);
  EXPECT_EQ(chart.Labels(), (QStringList{SU("1月"), SU("2月")}));
}

TEST_F(ChartTest, SecondCallWorksOnScaledValues) {
  TVelLineChart chart(&View);
  for (const char* name : {"甲", "乙", "丙"}) chart.AddSeries(SU(name), QString());
  chart.AddValue(SU("甲"), SU("1"), 1000);
  chart.AddValue(SU("乙"), SU("1"), 91);   // 10.99 → ×20
  chart.AddValue(SU("丙"), SU("1"), 100);  // exactly ten times: kept
  chart.AdjustDisplayScale();
  EXPECT_EQ(chart.ScaleOf(SU("乙")), 20);
  EXPECT_EQ(chart.ScaleOf(SU("丙")), 1);
  // The axis now reaches 1820, so 100 is more than ten times below it.
  chart.AdjustDisplayScale();
  EXPECT_DOUBLE_EQ(chart.GetSeries(SU("乙"))->at(0).y(), 1820);
  EXPECT_DOUBLE_EQ(chart.GetSeries(SU("丙"))->at(0).y(), 2000);
  EXPECT_EQ(chart.ScaleOf(SU("丙")), 20);
}

TEST_F(ChartTest, BandsLegendAndClick) {
  TVelLineChart chart(&View);
  chart.AddSeries(SU("销售额"), SU("元"));
  chart.AddValue(SU("销售额"), SU("1月"), 10);
  EXPECT_EQ(chart.BandCount(), 0);  // one point draws no bands
  chart.AddValue(SU("销售额"), SU("2月"), 30);
  chart.AddValue(SU("销售额"), SU("3月"), 20);
  EXPECT_EQ(chart.BandCount(), 2);
  chart.SetShowMarkTips(true);
  QApplication::processEvents();

  const QRectF legend = chart.LegendRect();
  EXPECT_FALSE(legend.isEmpty());
  EXPECT_GE(View.chart()->margins().right(), legend.width());
  // Bands and the legend table draw on the rendered chart.
  QImage image(View.size(), QImage::Format_ARGB32);
  image.fill(Qt::white);
  {
    QPainter p(&image);
    View.render(&p);
  }
  const QPointF inChart = View.chart()->mapToPosition(QPointF(0.25, 25), chart.GetSeries(SU("销售额")));
  const QPoint band = View.mapFromScene(View.chart()->mapToScene(inChart));
  EXPECT_EQ(image.pixelColor(band), VelTColor(15987699));

  struct Click {
    QString name, label;
    double value = 0;
    int index = -1;
    int count = 0;
  } got;
  chart.SetOnSeriesClick([&](QXYSeries*, int index, const QString& name, const QString& label, double value) {
    got = {name, label, value, index, got.count + 1};
  });
  QXYSeries* series = chart.GetSeries(SU("销售额"));
  const QPoint point = View.mapFromScene(View.chart()->mapToScene(View.chart()->mapToPosition(series->at(1), series)));
  QTest::mouseClick(View.viewport(), Qt::RightButton, Qt::NoModifier, point);
  EXPECT_EQ(got.count, 0);  // only the left button counts
  QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::NoModifier, point + QPoint(3, -2));
  EXPECT_EQ(got.count, 1);
  EXPECT_EQ(got.index, 1);
  EXPECT_EQ(got.name, SU("销售额"));
  EXPECT_EQ(got.label, SU("2月"));
  EXPECT_DOUBLE_EQ(got.value, 30);
  // Away from every point: no click, no tip.
  QTest::mouseClick(View.viewport(), Qt::LeftButton, Qt::NoModifier, point + QPoint(0, 40));
  EXPECT_EQ(got.count, 1);
  EXPECT_EQ(chart.MarkTipAt(point), SU("销售额: 30.00元"));
  EXPECT_TRUE(chart.MarkTipAt(point + QPoint(0, 40)).isEmpty());

  chart.ClearValues();
  EXPECT_EQ(series->count(), 0);
  EXPECT_EQ(chart.BandCount(), 0);
  EXPECT_TRUE(chart.Labels().isEmpty());
}

}  // namespace
