#pragma once
// Number texts of the number edits, free of widgets and of the machine's
// locale: the decimal point is ".", the thousands separator ",", the
// currency sign "￥".
#include "core/VelParameters.h"  // VelFloatToStr
#include <QString>

namespace VelNumberText {
constexpr QChar DecimalSeparator = QChar(u'.');
constexpr QChar ThousandSeparator = QChar(u',');
inline QString CurrencySign() { return QStringLiteral("￥"); }
}  // namespace VelNumberText

// Trims the text and removes the thousands separators.
QString NormaliseNumberText(const QString& text);
// Every character one of "+-0123456789Ee." and the text a number; "+" or
// "-" alone is valid and reads 0.
bool IsNumberText(const QString& text, double* number = nullptr);
// Digits of the integer part grouped by three with the thousands separator.
QString InsertThousandSeparators(const QString& text, bool withSeparators = true);
// The number brought into [min, max]; min = max means no range, max 0 below
// min only a lower bound, min 0 above max only an upper bound.
double CheckNumberRange(double x, double min, double max);
// A number in a display format: "#" optional digit, "0" forced digit, ","
// thousands, "." decimal point, ";" between the positive, negative and zero
// sections, quoted text kept.
QString VelFormatFloat(const QString& format, double x);
// A currency amount: the sign "￥", thousands separators, `decimals` places.
QString VelCurrencyText(double x, int decimals);

// What the number edit takes from its edit format: the number of decimals
// and whether thousands separators show while typing.
struct TVelEditFormat {
  int Decimals = 2;
  bool Thousands = true;
};
// Without a display format: ",#." and `decimalPlaces` zeros; with one: its
// "#0,." characters up to the first ";", without quoted text and exponent.
TVelEditFormat VelEditFormat(const QString& displayFormat, int decimalPlaces);
// The number rounded to `decimals` places (half away from zero).
double VelRoundTo(double x, int decimals);
