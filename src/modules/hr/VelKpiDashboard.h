#pragma once
// The key-figure dashboard's fixed parts without widgets: which statistic
// draws on which of its fifteen meters, and where the meters sit for a
// given size of the window's main panel.
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// Where a meter stands: the real-time row, the month or the year area.
enum class TVelKpiArea { Realtime, Month, Year };

struct TVelKpiMeterInfo {
  QString Key;    // the statistic's caption that draws on the meter
  QString Meter;  // the meter's object name
  int Sweep;      // 180 or 270 degrees
  TVelKpiArea Area;
  bool Large;     // the large meter of the month or the year area
};

// The fifteen meters in the order of the dashboard's key table.
const QList<TVelKpiMeterInfo>& VelKpiMeters();
// The meter a statistic draws on; nullptr when its caption is no key.
const TVelKpiMeterInfo* VelKpiMeterByKey(const QString& Key);

// The captions under the five real-time meters, left to right.
QStringList VelKpiRealtimeCaptions();

// Names on a large meter are padded with blanks, as many as the text has
// characters plus 8: in front on the month's, after it on the year's, so
// both move away from the window's middle. Other meters take them as they are.
QString VelKpiPaddedName(const TVelKpiMeterInfo& Meter, const QString& Text);

struct TVelKpiLayout {
  static constexpr int SeparatorHeight = 2;
  // The room kept for an area's title above its meters, and the gap
  // between two real-time panels.
  static constexpr int TitleHeight = 30;
  static constexpr int PanelGap = 6;
  QRect Realtime, Separator, Month, Year;
  // The five real-time panels, left to right (pnl_kpfs, pnl_xdrwl,
  // pnl_htqdl, pnl_rwzxl, pnl_bkzs): square, the middle one centred and
  // resting on the separator; each neighbour a gap beside its inner one.
  QRect RealtimePanels[5];
  // Every meter's box in the coordinates of the main panel, by meter name
  // (a real-time meter's box is its panel).
  QList<QPair<QString, QRect>> Meters;
  QRect MeterRect(const QString& Meter) const;
};

// The layout of the main panel of Size: the real-time area 55 % of the
// height; below the separator the month area on the left half and the year
// area on the right.
TVelKpiLayout VelKpiMeterLayout(const QSize& Size);
