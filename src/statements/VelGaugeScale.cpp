#include "statements/VelGaugeScale.h"

#include <algorithm>
#include <cmath>

double VelGaugeScaleEnd(double X) {
  double n = std::ceil(std::fabs(X));
  int digits = 1;
  for (double t = n; t >= 10; t = std::floor(t / 10)) ++digits;
  if (digits > 1) {
    const double step = 5 * std::pow(10.0, digits - 2);
    if (std::fmod(n, step) != 0) n = (std::floor(n / step) + 1) * step;
  }
  return X < 0 ? -n : n;
}

namespace {
// Two decimals, the way the limit check compares.
double GaugeTwoDecimals(double x) { return std::round(x * 100) / 100; }
}  // namespace

TVelGaugeScale VelComputeGaugeScale(double Value, double Lower, double Upper, int D0, int D1) {
  TVelGaugeScale g;
  double v = Value, l = Lower, h = Upper;
  double low = std::min(0.0, v);
  if (l != 0 && l < low) low = l;
  double high = v;
  if (h != 0 && high < h) high = h;
  if (l != 0 && high < l) high = 2 * l;
  if (high < 10) high = 10;
  low = VelGaugeScaleEnd(low);
  high = VelGaugeScaleEnd(high);

  double k = 1;
  while (high / k > 1000) k *= 10;
  if (k > 1) {
    low = std::floor(low / k);
    high = std::ceil(high / k);
    v /= k;
    l /= k;
    h /= k;
  }
  g.Min = low;
  g.Max = high;
  g.Factor = k > 1e9 ? 1000000000 : static_cast<int>(k);
  g.Value = v;
  g.Lower = l;
  g.Upper = h;

  const double r = (D1 - D0) / (high - low);
  if (l != 0) {
    g.Sector1Begin = D0;
    g.Sector1End = static_cast<int>(std::lround(l * r));
    g.LowerLimit = l;
  } else {
    g.Sector1Begin = g.Sector1End = D0;
    g.LowerLimit = low;
  }
  if (h != 0) {
    g.Sector3Begin = static_cast<int>(std::lround(h * r));
    g.Sector3End = D1;
    g.UpperLimit = h;
  } else {
    g.Sector3Begin = g.Sector3End = D1;
    g.UpperLimit = high;
  }
  g.Sector2Begin = g.Sector1End + 1;
  g.Sector2End = g.Sector3Begin - 1;
  g.ShowLimits = !((l == 0 && GaugeTwoDecimals(v - g.LowerLimit) <= 0) || (h == 0 && GaugeTwoDecimals(v - g.UpperLimit) >= 0));
  g.ValueUnit = g.Factor >= 2 ? QStringLiteral("×") + QString::number(g.Factor) : QString();
  return g;
}

QString VelGaugeHint(const QString& Caption, double ShownValue, const QString& Uom) {
  return Caption + QStringLiteral(": ") + QString::number(ShownValue, 'f', 2) + Uom;
}
