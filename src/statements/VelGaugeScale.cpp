/*
 * Computes the dial of a gauge from a value and its key values. Both scale functions take the same
 * path: find the raw ends, round them outwards with VelGaugeScaleEnd, divide everything by a power
 * of ten if the top exceeds 1000, then place the sectors and decide whether the limits show. They
 * differ in how they choose the ends and how they turn a value into a position. A key value of 0
 * means there is none.
 */
#include "statements/VelGaugeScale.h"

#include <algorithm>
#include <cmath>

double VelGaugeScaleEnd(double X) {
  double n = std::ceil(std::fabs(X));
  int digits = 1;
  for (double t = n; t >= 10; t = std::floor(t / 10)) ++digits;
  if (digits > 1) {
    // The step is 5 for two digits, 50 for three and 500 for four. For 1234 it is 500, and
    // floor(2.468) + 1 = 3 steps give 1500.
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
  // A value below the lower bound without an upper bound would leave that bound off the dial.
  // Doubling it puts it halfway: value 5 and bound 40 give a top of 80.
  if (l != 0 && high < l) high = 2 * l;
  if (high < 10) high = 10;
  low = VelGaugeScaleEnd(low);
  high = VelGaugeScaleEnd(high);

  double k = 1;
  while (high / k > 1000) k *= 10;
  // Rounding outwards again keeps the ends whole and the value between them. A top of 1500000
  // takes k = 10000 and becomes 150.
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
    // Without a bound the sector shrinks to the single position D0, and the limit falls back to
    // the scale's end.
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
  // The limits are hidden when a side has no bound and the value has reached that end of the
  // scale, as with value 0 and no lower bound.
  g.ShowLimits = !((l == 0 && GaugeTwoDecimals(v - g.LowerLimit) <= 0) || (h == 0 && GaugeTwoDecimals(v - g.UpperLimit) >= 0));
  g.ValueUnit = g.Factor >= 2 ? QStringLiteral("×") + QString::number(g.Factor) : QString();
  return g;
}

TVelGaugeScale VelComputeKpiMeterScale(double V, double KMin, double KMax, int D0, int D1) {
  TVelGaugeScale g;
  const bool positive = V > 0;
  double low = V < 0 ? 1.2 * V : 0;
  if (KMin != 0 && low > KMin) low = KMin * (positive ? 0.8 : 1.2);
  double high = positive ? 1.2 * V : 0.8 * V;
  // With V = 100 and KMax = 150 the top of 120 is too low and becomes 180, which is rounded to
  // 200.
  if (KMax != 0 && high < KMax) high = KMax * (positive ? 1.2 : 0.8);
  if (high < 10) high = 10;
  low = VelGaugeScaleEnd(low);
  high = VelGaugeScaleEnd(high);

  double s = 1;
  while (high / s > 1000) s *= 10;
  double v = V, kmin = KMin, kmax = KMax;
  if (s > 1) {
    low = std::floor(low / s);
    high = std::ceil(high / s);
    v /= s;
    kmin /= s;
    kmax /= s;
  }
  g.Min = low;
  g.Max = high;
  g.Factor = s > 1e9 ? 1000000000 : static_cast<int>(s);
  g.Value = v;
  g.Lower = kmin;
  g.Upper = kmax;

  // Digital position of a value on the dial.
  const double k = (D1 - D0) / (high - low);
  // Measured from low, so low falls on D0 and high on D1: on a scale of 0 to 200 with positions 0
  // to 100, 150 sits at 75.
  auto at = [&](double x) { return D0 + static_cast<int>(std::lround((x - low) * k)); };
  if (KMin != 0) {
    g.Sector1Begin = D0;
    // The clamp holds a key value outside the scale at the end of the dial.
    g.Sector1End = std::clamp(at(kmin), D0, D1);
    g.LowerLimit = kmin;
  } else {
    g.Sector1Begin = g.Sector1End = D0;
    g.LowerLimit = low;
  }
  if (KMax != 0) {
    g.Sector3Begin = std::clamp(at(kmax), D0, D1);
    g.Sector3End = D1;
    g.UpperLimit = kmax;
  } else {
    g.Sector3Begin = g.Sector3End = D1;
    g.UpperLimit = high;
  }
  g.Sector2Begin = g.Sector1End + 1;
  g.Sector2End = g.Sector3Begin - 1;
  const double shown = GaugeTwoDecimals(v);
  g.ShowLimits = !((KMin == 0 && shown <= g.LowerLimit) || (KMax == 0 && shown >= g.UpperLimit));
  g.ValueUnit = g.Factor > 1 ? QStringLiteral("×") + QString::number(g.Factor) : QString();
  return g;
}

QString VelGaugeHint(const QString& Caption, double ShownValue, const QString& Uom) {
  return Caption + QStringLiteral(": ") + QString::number(ShownValue, 'f', 2) + Uom;
}
