#pragma once
// The arithmetic of the line charts' display scale, without widgets: when a
// series' values are far below the largest value of the chart, the series
// is drawn multiplied by a round factor, and its point labels divide it
// back out.
#include <QString>

// The factor a series is drawn with: 1 unless its largest value (negatives
// count as 0) is above 0 and AxisMax is more than ten times it; then the
// ceiling of the quotient raised to the next multiple of 10 (142.9 gives
// 150, 12 gives 20).
int VelDisplayScaleFactor(double AxisMax, double SeriesMax);

// A stored point value shown in its real size: divided by Factor and
// brought to two decimals (ties to the even neighbour) when Factor > 1.
double VelUnscaledValue(double Stored, int Factor);

// A point's label: Title + ": " + the unscaled value with two decimals +
// Uom (no blank before the unit).
QString VelPointLabel(const QString& Title, double Stored, int Factor, const QString& Uom);

// A scale factor read back from its text: the integer, 1 for an empty
// text or one that is no number.
int VelScaleFactorFromText(const QString& Text);
