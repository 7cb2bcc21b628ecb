// The key-figure dashboard: the layout of its fifteen meters for two window
// sizes, and the window on the demo suite on both engines: each statistic
// drawn on the meter of its caption, the large meters' padded names, an
// unknown caption passed over, and a failing statistic ending the query with
// the meters drawn so far kept.
#include "VelTestDemoSession.h"
#include "base/VelClock.h"
#include "modules/hr/VelKpiDashboard.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "modules/hr/widgets/kemrolds_gauges_frm.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelRuntimeClasses.h"
#include "statements/VelGaugeScale.h"
#include "statements/widgets/VelGauge.h"

#include <QCoreApplication>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// The literals are stored as UTF-8, so captions and keys are decoded explicitly before they are
// compared or looked up.
QString SU(const char* text) { return QString::fromUtf8(text); }

// The layout is computed from a size alone, so it is checked without opening a window. A 1000x600
// area gives a realtime part of 330 pixels, and 1400x820 gives 451.
TEST(KpiMeterLayout, RealtimePanelsAndAreas) {
  for (const QSize size : {QSize(1000, 600), QSize(1400, 820)}) {
    SCOPED_TRACE(size.width());
    const TVelKpiLayout L = VelKpiMeterLayout(size);
    EXPECT_EQ(L.Realtime.height(), std::lround(size.height() * 0.55));
    EXPECT_EQ(L.Month.width() + L.Year.width(), size.width());
    EXPECT_EQ(L.Month.top(), L.Separator.bottom() + 1);
    const double factors[5] = {0.7, 0.8, 1.0, 0.8, 0.7};
    // The factors add up to 4.0, so the five panels together are four base widths plus four gaps;
    // that is why the width bound divides by 4. The second term is the height bound, and the
    // smaller of the two wins so that the panels fit both ways.
    const int base = std::min<int>(std::lround((size.width() - 4 * TVelKpiLayout::PanelGap) / 4.0),
                                   L.Realtime.height() - TVelKpiLayout::SeparatorHeight - 10 - TVelKpiLayout::TitleHeight);
    const QRect* p = L.RealtimePanels;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(p[i].width(), p[i].height()) << i;
      EXPECT_EQ(p[i].width(), std::lround(base * factors[i])) << i;
      // All five share the middle panel's centre line.
      EXPECT_LE(std::abs(p[i].center().y() - p[2].center().y()), 1) << i;
    }
    // The middle panel is centred and rests on the separator.
    EXPECT_LE(std::abs(p[2].center().x() - size.width() / 2), 1);
    // QRect's bottom() is the last row inside the rectangle (top + height - 1), so touching
    // rectangles differ by one. The same holds for right() in the gap check below.
    EXPECT_EQ(p[2].bottom() + 1, L.Separator.top());
    // Each neighbour stands a gap beside its inner neighbour, all within the area.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(p[i + 1].left() - p[i].right() - 1, TVelKpiLayout::PanelGap) << i;
    EXPECT_GE(p[0].left(), 0);
    EXPECT_LE(p[4].right(), size.width() - 1);
    EXPECT_GE(p[2].top(), TVelKpiLayout::TitleHeight);
    // The lower areas below their title: the large meter on the inner side,
    // as wide as its height less 50; the small columns' upper meter 60 % of
    // the height.
    const QRect month = L.MeterRect(SU("mtr_htqdl_month")), year = L.MeterRect(SU("mtr_htqdl_year"));
    // The month's large meter ends at its area's right edge and the year's begins at its area's
    // left edge.
    EXPECT_EQ(month.right(), L.Month.right());
    EXPECT_EQ(year.left(), L.Year.left());
    const int below = L.Month.height() - TVelKpiLayout::TitleHeight;
    EXPECT_EQ(month.width(), below - 50);
    EXPECT_EQ(month.top(), L.Month.top() + TVelKpiLayout::TitleHeight);
    EXPECT_EQ(L.MeterRect(SU("mtr_xdrwl_year")).height(), std::lround(below * 0.6));
    // No meter covers another.
    for (const TVelKpiMeterInfo& a : VelKpiMeters())
      for (const TVelKpiMeterInfo& b : VelKpiMeters())
        if (a.Meter != b.Meter) { EXPECT_FALSE(L.MeterRect(a.Meter).intersects(L.MeterRect(b.Meter))) << a.Meter.toStdString() << b.Meter.toStdString(); }
    for (const TVelKpiMeterInfo& m : VelKpiMeters()) {
      const QRect r = L.MeterRect(m.Meter);
      // Validity is checked separately because a null rectangle intersects nothing and would slip
      // through the overlap check above.
      ASSERT_TRUE(r.isValid()) << m.Meter.toStdString();
      const QRect area = m.Area == TVelKpiArea::Realtime ? L.Realtime : m.Area == TVelKpiArea::Month ? L.Month : L.Year;
      EXPECT_TRUE(area.contains(r)) << m.Meter.toStdString();
    }
  }
}

// The lookup goes from a statistic's caption to its meter and yields nullptr for an unknown
// caption, so callers must test the result before using it.
TEST(KpiMeterLayout, KeysAndPaddedNames) {
  EXPECT_EQ(VelKpiMeters().size(), 15);
  EXPECT_EQ(VelKpiMeterByKey(SU("月度办卡张数"))->Meter, SU("mtr_bkzs_month"));
  EXPECT_EQ(VelKpiMeterByKey(SU("办卡张数"))->Meter, SU("mtr_bkzs"));
  EXPECT_EQ(VelKpiMeterByKey(SU("未知指标")), nullptr);
  // The padding is the text's length plus 8 blanks: 元 has one character and gets 9, ×100 has four
  // and gets 12. Month meters are padded in front, year meters behind, and the realtime meter not
  // at all.
  EXPECT_EQ(VelKpiPaddedName(*VelKpiMeterByKey(SU("月度合同签订量")), SU("元")), QString(9, u' ') + SU("元"));
  EXPECT_EQ(VelKpiPaddedName(*VelKpiMeterByKey(SU("年度合同签订量")), SU("×100")), SU("×100") + QString(12, u' '));
  EXPECT_EQ(VelKpiPaddedName(*VelKpiMeterByKey(SU("合同签订量")), SU("元")), SU("元"));
}

// Each case logs in as Admin, takes a window from Open, and stops its delay timer before doing
// anything else, so that the only query running is the one the case starts itself.
class KpiDashboardTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterHrClasses();
  }
  QStringList ScriptFiles() const override {
    return {SourceDir() + SU("/data/demo/Script/功能设计-经营分析-关键指标.txt")};
  }
  // Returns a window that is initialized but not yet queried. The global parameters must be set
  // before FormInit. FormInit leaves the delay timer running, and the caller has to stop it.
  std::unique_ptr<Tfrm_kemrolds_gauges> Open() {
    TVelParameters g(Admin);
    g.AddParamstr(Functions->GetFunctionParamStr(SU("经营分析-关键指标")));
    g.SetValue(SU("功能信息.显示名称"), SU("经营分析\\关键指标"));
    // The day is read once, so all the period bounds below agree even if midnight passes in
    // between.
    const QDate today = VelToday();
    g.SetValue(SU("时间信息.本日"), today.toString(Qt::ISODate));
    g.SetValue(SU("时间信息.明日"), today.addDays(1).toString(Qt::ISODate));
    g.SetValue(SU("时间信息.本月开始"), QDate(today.year(), today.month(), 1).toString(Qt::ISODate));
    // Each period gets both its last day and the first day after it. For 2024-02-10 the month ends
    // on 2024-02-29 and the next begins on 2024-03-01.
    g.SetValue(SU("时间信息.本月结束"), QDate(today.year(), today.month(), today.daysInMonth()).toString(Qt::ISODate));
    g.SetValue(SU("时间信息.下月开始"), QDate(today.year(), today.month(), 1).addMonths(1).toString(Qt::ISODate));
    g.SetValue(SU("时间信息.本年开始"), QDate(today.year(), 1, 1).toString(Qt::ISODate));
    g.SetValue(SU("时间信息.本年结束"), QDate(today.year(), 12, 31).toString(Qt::ISODate));
    g.SetValue(SU("时间信息.明年开始"), QDate(today.year() + 1, 1, 1).toString(Qt::ISODate));
    auto w = std::make_unique<Tfrm_kemrolds_gauges>();
    // The unique_ptr owns the window. If closing also deleted it, as the Esc case would trigger,
    // it would be destroyed twice.
    w->setAttribute(Qt::WA_DeleteOnClose, false);
    w->SetGlobalParamstr(g.Str());
    w->FormInit();
    return w;
  }
  double Figure(const char* sql) { return Conn().Query(SU(sql), {})->ValueAt(0, 0).toDouble(); }
};

// Compares what the meters show with figures read straight from the tables, so a statistic drawn
// on the wrong meter or over the wrong period is noticed.
TEST_P(KpiDashboardTest, EveryStatisticDrawsOnTheMeterOfItsCaption) {
  Session(Admin);
  auto w = Open();
  // The query waits 200 ms after the window is set up.
  EXPECT_TRUE(w->DelayTimer()->isActive());
  EXPECT_EQ(w->DelayTimer()->interval(), 200);
  // With the timer stopped, Query runs exactly here and cannot run again later from the event
  // loop.
  w->DelayTimer()->stop();
  w->Query();
  // A recorded dialog means a statistic failed and the query stopped early, so the checks below
  // would only repeat that failure.
  ASSERT_TRUE(Dialogs.Texts().isEmpty()) << Dialogs.Texts().join(u'|').toStdString();

  const QDate today = VelToday();
  const QString year = QDate(today.year(), 1, 1).toString(Qt::ISODate);
  const double yearAmount =
      Conn().Query(SU("SELECT SUM(nAmount) FROM ana_sales WHERE dSaleDate >= ? AND dSaleDate <= ?"),
                   {year, QDate(today.year(), 12, 31).toString(Qt::ISODate)})->ValueAt(0, 0).toDouble();
  ASSERT_GT(yearAmount, 0);
  // The expected scale comes from the same function the dashboard's scaling is tested against, so
  // this case checks that amount, bounds and meter are wired together, not the arithmetic of the
  // scale.
  const TVelGaugeScale expected = VelComputeKpiMeterScale(yearAmount, 400000, 600000, TVelGauge::DigitalMin, TVelGauge::DigitalMax);
  TVelGauge* large = w->Meter(SU("mtr_htqdl_year"));
  EXPECT_NEAR(large->Value(), expected.Value, 1e-6);
  EXPECT_DOUBLE_EQ(large->Max(), expected.Max);
  EXPECT_EQ(large->Sector(3), qMakePair(expected.Sector3Begin, expected.Sector3End));
  EXPECT_EQ(large->Sweep(), 270);
  EXPECT_EQ(large->toolTip(), SU("年度合同签订量: ") + QString::number(yearAmount));
  // The year's large meter: names padded after the text.
  ASSERT_GT(expected.Factor, 1);
  // The same rule of length plus 8 blanks: a unit of four characters such as ×100 is followed by
  // 12.
  EXPECT_EQ(large->FirstName(), expected.ValueUnit + QString(expected.ValueUnit.size() + 8, u' '));
  EXPECT_EQ(large->SecondName(), SU("元") + QString(9, u' '));

  const double monthOrders = Conn()
                                 .Query(SU("SELECT COUNT(*) FROM sal_order WHERE dBillDate >= ? AND dBillDate <= ?"),
                                        {QDate(today.year(), today.month(), 1).toString(Qt::ISODate),
                                         QDate(today.year(), today.month(), today.daysInMonth()).toString(Qt::ISODate)})
                                 ->ValueAt(0, 0)
                                 .toDouble();
  // The raw count is expected on the meter, without a scaling factor.
  EXPECT_DOUBLE_EQ(w->Meter(SU("mtr_xdrwl_month"))->Value(), monthOrders);
  EXPECT_TRUE(w->Meter(SU("mtr_htqdl_month"))->toolTip().startsWith(SU("月度合同签订量: ")));
  // Every meter was drawn: each has its hint.
  for (const TVelKpiMeterInfo& m : VelKpiMeters()) EXPECT_FALSE(w->Meter(m.Meter)->toolTip().isEmpty()) << m.Meter.toStdString();
  // This realtime meter sweeps a half circle, unlike the year's large meter with its 270 degrees.
  EXPECT_EQ(w->Meter(SU("mtr_kpfs"))->Sweep(), 180);

  // The dashboard drawn into VELMOR_SCREENSHOT_DIR (SQLite runs only).
  const QString shots = qEnvironmentVariable("VELMOR_SCREENSHOT_DIR");
  // The file name is fixed, so a run on the second engine would overwrite the picture of the
  // first.
  if (!shots.isEmpty() && !IsPg()) {
    w->resize(1200, 760);
    QDir().mkpath(shots);
    EXPECT_TRUE(w->grab().save(shots + SU("/kpi-dashboard.png")));
  }
}

// An empty hint marks a meter that has not been drawn, which is how both halves of this case tell
// what was touched.
TEST_P(KpiDashboardTest, UnknownCaptionsArePassedOverAndAFailedCallKeepsWhatWasDrawn) {
  Session(Admin);
  auto w = Open();
  w->DelayTimer()->stop();
  // Calls the drawing step directly with a caption no meter has. It must neither fail nor fall
  // back to some other meter.
  w->DrawAnswer(SU("未知指标"), SU("个"), 5, 0, 0);
  for (const TVelKpiMeterInfo& m : VelKpiMeters()) EXPECT_TRUE(w->Meter(m.Meter)->toolTip().isEmpty());

  // The third statistic's formula fails on the server: the query ends there.
  Conn().Execute(SU("UPDATE sys_datamining SET sFormula = ? WHERE sFunction = ? AND sCaption = ?"),
                 {SU("SELECT COUNT(*) FROM no_such_table"), SU("经营分析-关键指标"), SU("合同签订量")});
  // The first two statistics are drawn, the third fails and raises a dialog, and the rest are not
  // reached. So mtr_kpfs and mtr_xdrwl have hints, while mtr_htqdl and mtr_bkzs_year stay empty.
  w->Query();
  EXPECT_FALSE(Dialogs.Texts().isEmpty());
  EXPECT_FALSE(w->Meter(SU("mtr_kpfs"))->toolTip().isEmpty());
  EXPECT_FALSE(w->Meter(SU("mtr_xdrwl"))->toolTip().isEmpty());
  EXPECT_TRUE(w->Meter(SU("mtr_htqdl"))->toolTip().isEmpty());
  EXPECT_TRUE(w->Meter(SU("mtr_bkzs_year"))->toolTip().isEmpty());
}

// The expected order from back to front is 0, 1, 2 on one side and 4, 3, 2 on the other, with the
// middle panel above both.
TEST_P(KpiDashboardTest, RealtimePanelsStackBehindTheirInnerNeighbours) {
  Session(Admin);
  auto w = Open();
  w->DelayTimer()->stop();
  w->resize(1100, 700);
  // Qt keeps sibling widgets in stacking order in the parent's child list, so positions in it can
  // be compared directly.
  const QObjectList order = w->RealtimePanel(2)->parentWidget()->children();
  auto at = [&](int i) { return order.indexOf(w->RealtimePanel(i)); };
  // Later children are drawn on top.
  EXPECT_LT(at(0), at(1));
  EXPECT_LT(at(1), at(2));
  EXPECT_LT(at(4), at(3));
  EXPECT_LT(at(3), at(2));
  // Esc closes the window.
  w->show();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  // sendEvent delivers the key at once and straight to the window, so neither keyboard focus nor
  // an event loop is needed.
  QCoreApplication::sendEvent(w.get(), &esc);
  EXPECT_FALSE(w->isVisible());
}

}  // namespace

// The TEST_P cases run only through this instantiation, once for each engine it supplies.
VEL_INSTANTIATE_DB_TEST(KpiDashboardTest);
