#pragma once
// The arithmetic of a key-figure gauge, without widgets: from a value and
// its lower and upper key values (0 meaning none) the scale's ends, a
// power-of-ten factor that keeps the scale at 1000 or below, the three
// coloured sectors in the meter's digital positions and whether the limits
// are shown.
#include <QString>

struct TVelGaugeScale {
  double Min = 0, Max = 0;  // the scale's ends (after the factor)
  int Factor = 1;           // k: values are shown divided by it
  double Value = 0, Lower = 0, Upper = 0;  // divided by the factor
  // Sectors in digital positions: 1 low, 2 normal, 3 high.
  int Sector1Begin = 0, Sector1End = 0;
  int Sector2Begin = 0, Sector2End = 0;
  int Sector3Begin = 0, Sector3End = 0;
  double LowerLimit = 0, UpperLimit = 0;
  bool ShowLimits = true;
  QString ValueUnit;  // "×" + k when k >= 2, else empty
};

// A scale end moved outwards to a round number: n = the ceiling of |x|;
// with d its number of digits, when d > 1 and n is no multiple of
// s = 5 × 10^(d − 2) it becomes the next multiple of s; the sign of x
// stays (73.2 → 75, 1234 → 1500, 20000 → 20000, 8 → 8, −37.5 → −40).
double VelGaugeScaleEnd(double X);

// The scale of a gauge for Value with the bounds Lower and Upper (0: none)
// on a meter whose digital positions run from D0 to D1.
TVelGaugeScale VelComputeGaugeScale(double Value, double Lower, double Upper, int D0, int D1);

// The scale of a key-figure dashboard's meter for the value V with the
// lower and upper key values KMin and KMax (0: none) on a meter whose
// digital positions run from D0 to D1. The ends start at 0 (1.2 V for a
// negative V) and 1.2 V (0.8 V for V <= 0), are widened to 0.8/1.2 of a key
// value beyond them, the upper end is at least 10, both are rounded
// outwards; a power-of-ten factor keeps the upper end at 1000 or below, and
// the value and both key values are divided by it, so the sectors and the
// limit marks stay on the dial. A sector starts or ends where its key value
// sits on the dial.
TVelGaugeScale VelComputeKpiMeterScale(double V, double KMin, double KMax, int D0, int D1);

// The gauge's hint: Caption + ": " + the shown value with two decimals +
// Uom.
QString VelGaugeHint(const QString& Caption, double ShownValue, const QString& Uom);
