#pragma once
// Value rules of the record editors, without widgets: rounding of entered
// numbers and the fixed text formats in which values arrive from a
// parameter set.
#include <QString>
#include <QVariant>

// Rounds to Digits decimals (0 = whole number), halves to the even digit,
// on the value's shortest decimal text: 2.675 (held as 2.67499...) gives
// 2.68, 2.665 gives 2.66, 2.5 at 0 gives 2. Digits above 20 or below 0
// raise EVelConvertError.
double VelRoundHalfEven(double Value, int Digits);

// The text of a value in the fixed formats: dates "yyyy-MM-dd", times
// "hh:mm:ss", date-times "yyyy-MM-dd hh:mm:ss", numbers with a point.
QString VelValueText(const QVariant& Value);
// A number read in the fixed format; Ok false for anything else.
double VelFixedNumber(const QString& Text, bool* Ok);
// A date, time or date-time read in the fixed formats ("yyyy-MM-dd",
// "yyyy-MM-dd hh:mm[:ss]", "hh:mm[:ss]"); an invalid QVariant otherwise.
QVariant VelFixedDateTime(const QString& Text);
