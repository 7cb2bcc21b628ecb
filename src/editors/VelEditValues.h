#pragma once
// Value rules of the record editors, without widgets: the fixed text
// formats in which values arrive from a parameter set (entered numbers are
// rounded by VelRoundHalfEven, base/VelRound.h).
#include <QString>
#include <QVariant>

// The text of a value in the fixed formats: dates "yyyy-MM-dd", times
// "hh:mm:ss", date-times "yyyy-MM-dd hh:mm:ss", numbers with a point.
QString VelValueText(const QVariant& Value);
// A number read in the fixed format; Ok false for anything else.
double VelFixedNumber(const QString& Text, bool* Ok);
// A date, time or date-time read in the fixed formats ("yyyy-MM-dd",
// "yyyy-MM-dd hh:mm[:ss]", "hh:mm[:ss]"); an invalid QVariant otherwise.
QVariant VelFixedDateTime(const QString& Text);
