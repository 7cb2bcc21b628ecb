/*
 * Paints a dial with coloured sectors, ticks, limit marks, two names, a needle and the value as
 * text. The setters store their value and call Changed, which asks for a repaint unless a
 * BeginUpdate is still open. paintEvent derives the geometry afresh from the widget's size and
 * paints from back to front, so later parts cover earlier ones. Positions on the scale go through
 * AngleOf: sectors as fractions of DigitalMin to DigitalMax, limits and needle as fractions of
 * FMin to FMax.
 */
#include "statements/widgets/VelGauge.h"

#include "controls/VelNumberText.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace {
// The number of intervals: the loop in paintEvent includes both ends and draws eleven ticks.
constexpr int kGaugeTicks = 10;
// In the order low, normal, high, as SetSectorColours takes them.
const QColor kGaugeSectorColours[3] = {QColor(239, 83, 80), QColor(102, 187, 106), QColor(66, 133, 244)};

QString GaugeTickText(double v) {
  // The tolerance lets a value that rounding left a hair off 30 still read "30"; 2.5 reads "2.5".
  if (std::fabs(v - std::round(v)) < 1e-9) return QString::number(static_cast<qlonglong>(std::llround(v)));
  return QString::number(v, 'f', 1);
}
}  // namespace

TVelGauge::TVelGauge(QWidget* parent) : QWidget(parent) {
  setAutoFillBackground(false);
  for (int i = 0; i < 3; ++i) FSectorColours[i] = kGaugeSectorColours[i];
}

void TVelGauge::SetValueFormat(const QString& Value) {
  FValueFormat = Value;
  Changed();
}

void TVelGauge::SetSweep(int Value) {
  // Anything but 180 becomes 270, since paintEvent knows only these two shapes.
  FSweep = Value == 180 ? 180 : 270;
  Changed();
}

void TVelGauge::SetFirstName(const QString& Value) {
  FFirstName = Value;
  Changed();
}

void TVelGauge::SetSecondName(const QString& Value) {
  FSecondName = Value;
  Changed();
}

void TVelGauge::SetSectorColours(const QColor& Low, const QColor& Normal, const QColor& High) {
  FSectorColours[0] = Low;
  FSectorColours[1] = Normal;
  FSectorColours[2] = High;
  Changed();
}

void TVelGauge::SetRange(double Min, double Max) {
  FMin = Min;
  // An empty or reversed range becomes one unit wide, because FractionOfValue divides by FMax -
  // FMin: 5 to 5 is kept as 5 to 6.
  FMax = Max > Min ? Max : Min + 1;
  Changed();
}

void TVelGauge::SetValue(double Value) {
  FValue = Value;
  Changed();
}

void TVelGauge::SetValueUnit(const QString& Value) {
  FValueUnit = Value;
  Changed();
}

void TVelGauge::SetSector(int Index, int Begin, int End) {
  // Sectors are numbered from 1; another index is ignored without a repaint. Begin and End are on
  // the digital scale, and a sector whose End is not above its Begin is kept but not drawn.
  if (Index < 1 || Index > 3) return;
  FSectors[Index - 1] = {Begin, End};
  Changed();
}

// An index outside 1 to 3 gives the pair 0, 0 here and an invalid QColor from SectorColour.
QPair<int, int> TVelGauge::Sector(int Index) const { return Index >= 1 && Index <= 3 ? FSectors[Index - 1] : QPair<int, int>(); }

QColor TVelGauge::SectorColour(int Index) const { return Index >= 1 && Index <= 3 ? FSectorColours[Index - 1] : QColor(); }

void TVelGauge::SetLimits(double Lower, double Upper) {
  FLowerLimit = Lower;
  FUpperLimit = Upper;
  Changed();
}

void TVelGauge::SetShowLimits(bool Value) {
  FShowLimits = Value;
  Changed();
}

// Without a format 12.3456 and the unit "V" give "12.35 V"; without a unit no space is added.
QString TVelGauge::ValueText() const {
  const QString number = FValueFormat.isEmpty() ? QString::number(FValue, 'f', 2) : VelFormatFloat(FValueFormat, FValue);
  return number + (FValueUnit.isEmpty() ? QString() : QStringLiteral(" ") + FValueUnit);
}

// Pairs may be nested: the repaint waits for the outermost EndUpdate.
void TVelGauge::BeginUpdate() { ++FUpdating; }

void TVelGauge::EndUpdate() {
  // The count stops at 0, so a surplus EndUpdate only repaints and does not upset the next pair.
  if (FUpdating > 0) --FUpdating;
  if (FUpdating == 0) update();
}

void TVelGauge::Changed() {
  if (FUpdating == 0) update();
}

// Gives degrees as Qt counts them, counter-clockwise from 3 o'clock. For a sweep of 270 the
// fractions 0, 0.5 and 1 give 225, 90 and -45; for 180 they give 180, 90 and 0. The clamp holds
// values beyond the range at the ends of the scale.
double TVelGauge::AngleOf(double Fraction) const {
  // 270 degrees start at the bottom left, 180 degrees at 9 o'clock; both
  // run clockwise, symmetric about 12 o'clock.
  return 90 + FSweep / 2.0 - FSweep * std::clamp(Fraction, 0.0, 1.0);
}

// Not clamped here; AngleOf does that. In a range of -10 to 30 the value 20 gives 0.75.
double TVelGauge::FractionOfValue(double Value) const { return (Value - FMin) / (FMax - FMin); }

void TVelGauge::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing, true);
  const bool half = FSweep == 180;
  QFont valueFont = font();
  valueFont.setBold(true);
  const double valueHeight = QFontMetricsF(valueFont).height() + 2;
  // A half dial rests on its diameter with the value below it.
  const double side = half ? std::min<double>(width(), 2 * (height() - valueHeight - 8)) - 12
                           : std::min(width(), height() + height() / 6) - 12;
  // With too little room nothing is drawn, as the radii computed below would shrink towards zero
  // or turn negative.
  if (side <= 20) return;
  // A full dial may be taller than the widget, because its scale is open at the bottom. At 200 by
  // 180 the side is min(200, 210) - 12 = 188 and the centre lies at y = 100: the face reaches down
  // to 194 and is cut off, but the scale's ends, at about 166, stay visible.
  const QPointF centre(width() / 2.0, 6 + side / 2);
  const double radius = side / 2;

  // Dial face.
  p.setPen(QPen(QColor(160, 160, 160), 1));
  p.setBrush(QColor(250, 250, 250));
  if (half)
    p.drawPie(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), 0, 180 * 16);
  else
    p.drawEllipse(centre, radius, radius);

  // Sectors as a band inside the rim.
  const double band = std::max(6.0, radius / 9);
  // The pen is centred on its path, hence the inset. With radius 90 the band is 10 wide, the path
  // runs at 80 and the colour covers 75 to 85; the ticks then start at 68.
  const QRectF arc(centre.x() - radius + band, centre.y() - radius + band, 2 * (radius - band), 2 * (radius - band));
  for (int i = 0; i < 3; ++i) {
    const auto [b, e] = FSectors[i];
    if (e <= b) continue;
    const double from = AngleOf(double(b - DigitalMin) / (DigitalMax - DigitalMin));
    const double to = AngleOf(double(e - DigitalMin) / (DigitalMax - DigitalMin));
    QPen pen(FSectorColours[i], band);
    // Another cap style would lengthen the band past its ends into the neighbouring sector.
    pen.setCapStyle(Qt::FlatCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // drawArc takes sixteenths of a degree, and a negative span runs clockwise. A sector over the
    // whole 270 degree scale starts at 3600 and spans -4320.
    p.drawArc(arc, int(from * 16), int((to - from) * 16));
  }

  // Ticks and italic labels.
  QFont scaleFont = font();
  scaleFont.setItalic(true);
  // The floor of 6 also covers a font sized in pixels, whose pointSizeF is -1.
  scaleFont.setPointSizeF(std::max(6.0, scaleFont.pointSizeF() * 0.85));
  p.setFont(scaleFont);
  const QFontMetricsF fm(scaleFont);
  const double tickOuter = radius - band * 2 - 2;
  for (int t = 0; t <= kGaugeTicks; ++t) {
    const double a = qDegreesToRadians(AngleOf(double(t) / kGaugeTicks));
    // The sine is negated because y grows downwards on the screen; the limit marks and the needle
    // do the same.
    const QPointF dir(std::cos(a), -std::sin(a));
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.drawLine(centre + dir * tickOuter, centre + dir * (tickOuter - 8));
    // A small dial labels every other tick, so its labels do not run together.
    if (radius < 70 && t % 2 != 0) continue;
    const QString text = GaugeTickText(FMin + (FMax - FMin) * t / kGaugeTicks);
    // Moving in by half the text's width keeps the outer edge of a long number off the tick, which
    // is 8 long.
    const QPointF at = centre + dir * (tickOuter - 12 - fm.horizontalAdvance(text) / 2);
    p.drawText(QRectF(at.x() - 40, at.y() - fm.height() / 2, 80, fm.height()), Qt::AlignCenter, text);
  }

  // Limit marks: small triangles on the rim.
  if (FShowLimits) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    for (double limit : {FLowerLimit, FUpperLimit}) {
      const double a = qDegreesToRadians(AngleOf(FractionOfValue(limit)));
      const QPointF dir(std::cos(a), -std::sin(a));
      const QPointF normal(-dir.y(), dir.x());
      QPolygonF tri;
      // The tip points outwards just inside the rim and the base lies at the inner side of the
      // sector band. A limit outside the range is marked at the nearer end of the scale.
      tri << centre + dir * (radius - 1) << centre + dir * (radius - band - 2) + normal * 4
          << centre + dir * (radius - band - 2) - normal * 4;
      p.drawPolygon(tri);
    }
  }

  // The two names above the hub.
  QFont nameFont = font();
  nameFont.setPointSizeF(std::max(6.0, nameFont.pointSizeF() * 0.85));
  p.setFont(nameFont);
  p.setPen(QColor(70, 70, 70));
  const double nameHeight = QFontMetricsF(nameFont).height();
  const double namesTop = centre.y() - radius * (half ? 0.55 : 0.5);
  if (!FFirstName.isEmpty())
    p.drawText(QRectF(centre.x() - radius, namesTop, 2 * radius, nameHeight), Qt::AlignCenter, FFirstName);
  // The second name keeps its own row even when the first is empty.
  if (!FSecondName.isEmpty())
    p.drawText(QRectF(centre.x() - radius, namesTop + nameHeight, 2 * radius, nameHeight), Qt::AlignCenter, FSecondName);

  // The value below the hub.
  p.setFont(valueFont);
  p.setPen(palette().color(QPalette::WindowText));
  // On a half dial the value goes below the diameter, into the height that side left free; on a
  // full one it sits inside the face.
  const double valueTop = half ? centre.y() + 8 : centre.y() + radius * 0.35;
  p.drawText(QRectF(centre.x() - radius, valueTop, 2 * radius, valueHeight), Qt::AlignCenter, ValueText());

  // Needle.
  const double a = qDegreesToRadians(AngleOf(FractionOfValue(FValue)));
  const QPointF dir(std::cos(a), -std::sin(a));
  const QPointF normal(-dir.y(), dir.x());
  QPolygonF needle;
  // A slim kite: the tip just short of the ticks, 3.5 to either side at the centre and a tail 10
  // behind it. The hub is painted last to cover the middle.
  needle << centre + dir * (tickOuter - 4) << centre + normal * 3.5 << centre - dir * 10 << centre - normal * 3.5;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(200, 40, 40));
  p.drawPolygon(needle);
  p.setBrush(QColor(60, 60, 60));
  p.drawEllipse(centre, 5, 5);
}
