#include "statements/VelChartScale.h"

#include <algorithm>
#include <cmath>

int VelDisplayScaleFactor(double AxisMax, double SeriesMax) {
  const double m = std::max(SeriesMax, 0.0);
  if (m <= 0 || !(AxisMax / m > 10)) return 1;
  const double quotient = std::ceil(AxisMax / m);
  const double factor = std::ceil(quotient / 10) * 10;
  // A factor beyond an int would be a chart of no use; keep it bounded.
  return factor >= 1e9 ? 1000000000 : static_cast<int>(factor);
}

double VelUnscaledValue(double Stored, int Factor) {
  if (Factor <= 1) return Stored;
  // nearbyint rounds halves to the even neighbour in the default mode.
  return std::nearbyint(Stored / Factor * 100) / 100;
}

QString VelPointLabel(const QString& Title, double Stored, int Factor, const QString& Uom) {
  return Title + QStringLiteral(": ") + QString::number(VelUnscaledValue(Stored, Factor), 'f', 2) + Uom;
}

int VelScaleFactorFromText(const QString& Text) {
  bool ok = false;
  const int value = Text.trimmed().toInt(&ok);
  return ok ? value : 1;
}
