#include "modules/hr/VelKpiDashboard.h"

#include <algorithm>
#include <cmath>

namespace {
QString S(const char* text) { return QString::fromUtf8(text); }

int Round(double x) { return static_cast<int>(std::lround(x)); }

// The small meters of the month and the year areas, by column: the upper
// (270 degrees) above the lower (180 degrees).
struct TVelKpiColumn {
  const char* Upper;
  const char* Lower;
};
}  // namespace

const QList<TVelKpiMeterInfo>& VelKpiMeters() {
  static const QList<TVelKpiMeterInfo> meters = {
      {S("开票份数"), S("mtr_kpfs"), 180, TVelKpiArea::Realtime, false},
      {S("下达任务量"), S("mtr_xdrwl"), 180, TVelKpiArea::Realtime, false},
      {S("合同签订量"), S("mtr_htqdl"), 270, TVelKpiArea::Realtime, false},
      {S("任务执行量"), S("mtr_rwzxl"), 180, TVelKpiArea::Realtime, false},
      {S("办卡张数"), S("mtr_bkzs"), 180, TVelKpiArea::Realtime, false},
      {S("月度下达任务量"), S("mtr_xdrwl_month"), 270, TVelKpiArea::Month, false},
      {S("月度任务执行量"), S("mtr_rwzxl_month"), 270, TVelKpiArea::Month, false},
      {S("月度开票份数"), S("mtr_kpfs_month"), 180, TVelKpiArea::Month, false},
      {S("月度办卡张数"), S("mtr_bkzs_month"), 180, TVelKpiArea::Month, false},
      {S("月度合同签订量"), S("mtr_htqdl_month"), 270, TVelKpiArea::Month, true},
      {S("年度下达任务量"), S("mtr_xdrwl_year"), 270, TVelKpiArea::Year, false},
      {S("年度任务执行量"), S("mtr_rwzxl_year"), 270, TVelKpiArea::Year, false},
      {S("年度开票份数"), S("mtr_kpfs_year"), 180, TVelKpiArea::Year, false},
      {S("年度办卡张数"), S("mtr_bkzs_year"), 180, TVelKpiArea::Year, false},
      {S("年度合同签订量"), S("mtr_htqdl_year"), 270, TVelKpiArea::Year, true},
  };
  return meters;
}

const TVelKpiMeterInfo* VelKpiMeterByKey(const QString& Key) {
  for (const TVelKpiMeterInfo& m : VelKpiMeters())
    if (m.Key == Key) return &m;
  return nullptr;
}

QStringList VelKpiRealtimeCaptions() {
  QStringList out;
  for (const TVelKpiMeterInfo& m : VelKpiMeters())
    if (m.Area == TVelKpiArea::Realtime) out << m.Key;
  return out;
}

QString VelKpiPaddedName(const TVelKpiMeterInfo& Meter, const QString& Text) {
  if (!Meter.Large) return Text;
  const QString blanks(Text.size() + 8, QLatin1Char(' '));
  return Meter.Area == TVelKpiArea::Month ? blanks + Text : Text + blanks;
}

QRect TVelKpiLayout::MeterRect(const QString& Meter) const {
  for (const auto& [name, rect] : Meters)
    if (name == Meter) return rect;
  return QRect();
}

namespace {
// One lower area: the large meter on the side towards the window's middle
// (right for the month, left for the year), the two columns of small meters
// on the outer side.
void LayOutLowerArea(TVelKpiLayout& L, const QRect& area, TVelKpiArea which) {
  const bool month = which == TVelKpiArea::Month;
  const char* large = month ? "mtr_htqdl_month" : "mtr_htqdl_year";
  const TVelKpiColumn columns[2] = {
      month ? TVelKpiColumn{"mtr_xdrwl_month", "mtr_kpfs_month"} : TVelKpiColumn{"mtr_xdrwl_year", "mtr_kpfs_year"},
      month ? TVelKpiColumn{"mtr_rwzxl_month", "mtr_bkzs_month"} : TVelKpiColumn{"mtr_rwzxl_year", "mtr_bkzs_year"},
  };
  // The meters stand below the area's title.
  const int areaTop = area.top() + TVelKpiLayout::TitleHeight;
  const int height = std::max(0, area.height() - TVelKpiLayout::TitleHeight);
  const int largeWidth = std::max(0, std::min(area.width(), height - 50));
  const int freeWidth = area.width() - largeWidth;
  const int columnWidth = std::max(0, std::min(Round(height * 0.6), freeWidth / 2 - 20));
  const int upperHeight = Round(height * 0.6);
  // The columns share the free width evenly; the large meter fills its side.
  const int gap = std::max(0, (freeWidth - 2 * columnWidth) / 3);
  const int largeLeft = month ? area.right() + 1 - largeWidth : area.left();
  const int freeLeft = month ? area.left() : area.left() + largeWidth;
  L.Meters.append({S(large), QRect(largeLeft, areaTop, largeWidth, height)});
  for (int c = 0; c < 2; ++c) {
    // The month's columns read from the outer edge inwards, like the year's.
    const int index = month ? c : 1 - c;
    const int left = freeLeft + gap + index * (columnWidth + gap);
    L.Meters.append({S(columns[c].Upper), QRect(left, areaTop, columnWidth, upperHeight)});
    L.Meters.append({S(columns[c].Lower), QRect(left, areaTop + upperHeight, columnWidth, height - upperHeight)});
  }
}
}  // namespace

TVelKpiLayout VelKpiMeterLayout(const QSize& Size) {
  TVelKpiLayout L;
  const int width = std::max(0, Size.width());
  const int height = std::max(0, Size.height());
  const int realtimeHeight = Round(height * 0.55);
  L.Realtime = QRect(0, 0, width, realtimeHeight);
  L.Separator = QRect(0, realtimeHeight, width, TVelKpiLayout::SeparatorHeight);
  const int lowerTop = realtimeHeight + TVelKpiLayout::SeparatorHeight;
  const int lowerHeight = std::max(0, height - lowerTop);
  const int monthWidth = Round(width / 2.0);
  L.Month = QRect(0, lowerTop, monthWidth, lowerHeight);
  L.Year = QRect(monthWidth, lowerTop, width - monthWidth, lowerHeight);

  // The real-time row: base = (width less the gaps) / (0.7 + 0.8 + 1.0 +
  // 0.8 + 0.7), capped so the middle panel fits between the area's title
  // and the separator with 10 pixels to spare. The panels stand side by
  // side, a gap apart, so no meter or caption covers another.
  static constexpr double kFactors[5] = {0.7, 0.8, 1.0, 0.8, 0.7};
  const int room = std::max(0, realtimeHeight - TVelKpiLayout::SeparatorHeight - 10 - TVelKpiLayout::TitleHeight);
  const int base = std::max(0, std::min(Round((width - 4 * TVelKpiLayout::PanelGap) / 4.0), room));
  int side[5];
  for (int i = 0; i < 5; ++i) side[i] = Round(base * kFactors[i]);
  QRect* p = L.RealtimePanels;
  // The middle panel rests on the separator; a neighbour is raised by half
  // the difference of the heights, so all five share one centre line.
  const int middleTop = realtimeHeight - side[2];
  p[2] = QRect((width - side[2]) / 2, middleTop, side[2], side[2]);
  auto top = [&](int i) { return middleTop + (side[2] - side[i]) / 2; };
  const int gap = TVelKpiLayout::PanelGap;
  p[1] = QRect(p[2].left() - gap - side[1], top(1), side[1], side[1]);
  p[0] = QRect(p[1].left() - gap - side[0], top(0), side[0], side[0]);
  p[3] = QRect(p[2].right() + 1 + gap, top(3), side[3], side[3]);
  p[4] = QRect(p[3].right() + 1 + gap, top(4), side[4], side[4]);
  const char* realtime[5] = {"mtr_kpfs", "mtr_xdrwl", "mtr_htqdl", "mtr_rwzxl", "mtr_bkzs"};
  for (int i = 0; i < 5; ++i) L.Meters.append({S(realtime[i]), p[i]});

  LayOutLowerArea(L, L.Month, TVelKpiArea::Month);
  LayOutLowerArea(L, L.Year, TVelKpiArea::Year);
  return L;
}
