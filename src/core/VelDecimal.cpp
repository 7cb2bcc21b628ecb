#include "core/VelDecimal.h"

#include "base/VelError.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace VelDecimalImpl {

using Wide = __int128;

[[noreturn]] void OutOfRange() { throw EVelConvertError(QStringLiteral("数值超出了允许的范围。")); }

TVelDecimal Checked(Wide raw) {
  if (raw > std::numeric_limits<qint64>::max() || raw < std::numeric_limits<qint64>::min()) OutOfRange();
  return TVelDecimal::FromRaw(qint64(raw));
}

// Num / Den rounded to the nearest whole number, halves to even (Den > 0).
Wide DivideHalfEven(Wide num, Wide den) {
  const bool negative = num < 0;
  const Wide a = negative ? -num : num;
  Wide q = a / den;
  const Wide r = a % den;
  const Wide twice = r * 2;
  if (twice > den || (twice == den && (q & 1) != 0)) ++q;
  return negative ? -q : q;
}

Wide Power10(int n) {
  Wide p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

// Digits with an optional sign and point and a power of ten, as the
// shortest text of a double gives them; rounded half to even to six places.
bool ParseDecimal(const QString& text, bool allowExponent, Wide& raw) {
  const QString s = text.trimmed();
  int i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+'))) negative = s[i++] == QLatin1Char('-');
  Wide digits = 0;
  int count = 0;      // significant digits kept
  int fraction = 0;   // of them, after the point
  int dropped = 0;    // whole-number digits beyond what is kept
  bool sticky = false;  // a non-zero digit was dropped
  Wide lastDropped = -1;
  bool seenDigit = false, seenPoint = false;
  for (; i < s.size(); ++i) {
    const QChar ch = s[i];
    if (ch == QLatin1Char('.') && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (!ch.isDigit() || ch.unicode() > '9') break;
    seenDigit = true;
    const int d = ch.unicode() - '0';
    if (count < 30) {
      digits = digits * 10 + d;
      ++count;
      if (seenPoint) ++fraction;
    } else {
      if (!seenPoint) ++dropped;
      if (lastDropped < 0) lastDropped = d;
      else if (d != 0) sticky = true;
    }
  }
  if (!seenDigit) return false;
  int exponent = 0;
  if (i < s.size() && allowExponent && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
    bool ok = false;
    exponent = s.mid(i + 1).toInt(&ok);
    if (!ok) return false;
    i = s.size();
  }
  if (i != s.size()) return false;
  // value = digits × 10^(exponent + dropped - fraction)
  int shift = exponent + dropped - fraction + TVelDecimal::Places;
  if (lastDropped > 0 || sticky) {
    // Only very long texts drop digits; the first dropped one breaks the tie.
    digits = digits * 10 + lastDropped + (sticky ? 1 : 0);
    --shift;
  }
  if (digits == 0) {
    raw = 0;
  } else if (shift >= 0) {
    if (shift > 20 || digits > std::numeric_limits<qint64>::max() / Power10(shift)) return false;
    raw = digits * Power10(shift);
  } else {
    raw = -shift > 36 ? 0 : DivideHalfEven(digits, Power10(-shift));
  }
  if (negative) raw = -raw;
  return true;
}

}  // namespace VelDecimalImpl

using namespace VelDecimalImpl;

TVelDecimal TVelDecimal::FromInt(qint64 Value) { return Checked(Wide(Value) * Scale); }

TVelDecimal TVelDecimal::FromDouble(double Value) {
  if (!std::isfinite(Value)) OutOfRange();
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, Value).ptr;
  Wide raw = 0;
  if (!ParseDecimal(QString::fromLatin1(buffer, int(end - buffer)), true, raw)) OutOfRange();
  return Checked(raw);
}

TVelDecimal TVelDecimal::FromText(const QString& Text) {
  Wide raw = 0;
  if (!ParseDecimal(Text, false, raw))
    throw EVelConvertError(QStringLiteral("“%1”不是有效的数值。").arg(Text));
  return Checked(raw);
}

double TVelDecimal::ToDouble() const {
  // Up to 2^53 millionths both the count and the scale are exact doubles,
  // and a division gives the double nearest to the exact quotient: the
  // same double the text gives, without making it. Beyond, the text.
  constexpr qint64 exact = qint64(1) << 53;
  if (FRaw > -exact && FRaw < exact) return double(FRaw) / double(Scale);
  return ToString().toDouble();
}

QString TVelDecimal::ToString(int MinPlaces) const {
  const bool negative = FRaw < 0;
  const quint64 a = negative ? quint64(0) - quint64(FRaw) : quint64(FRaw);
  QString text = QString::number(a / Scale);
  QString fraction = QStringLiteral("%1").arg(a % Scale, Places, 10, QLatin1Char('0'));
  const int keep = qBound(0, MinPlaces, Places);
  while (fraction.size() > keep && fraction.endsWith(QLatin1Char('0'))) fraction.chop(1);
  if (!fraction.isEmpty()) text += QLatin1Char('.') + fraction;
  return negative ? QLatin1Char('-') + text : text;
}

TVelDecimal TVelDecimal::Rounded(int Digits) const {
  if (Digits < 0 || Digits > Places) throw EVelConvertError(QStringLiteral("小数位数 %1 无效。").arg(Digits));
  const Wide unit = Power10(Places - Digits);
  return Checked(DivideHalfEven(FRaw, unit) * unit);
}

TVelDecimal TVelDecimal::Abs() const { return FRaw < 0 ? -*this : *this; }

TVelDecimal TVelDecimal::operator-() const { return Checked(-Wide(FRaw)); }
TVelDecimal TVelDecimal::operator+(TVelDecimal Other) const { return Checked(Wide(FRaw) + Other.FRaw); }
TVelDecimal TVelDecimal::operator-(TVelDecimal Other) const { return Checked(Wide(FRaw) - Other.FRaw); }
TVelDecimal TVelDecimal::operator*(TVelDecimal Other) const {
  return Checked(DivideHalfEven(Wide(FRaw) * Other.FRaw, Scale));
}
TVelDecimal TVelDecimal::MulDiv(TVelDecimal Mul, TVelDecimal Div, int Digits) const {
  if (Digits < 0 || Digits > Places) throw EVelConvertError(QStringLiteral("小数位数 %1 无效。").arg(Digits));
  if (Div.FRaw == 0) throw EVelError(QStringLiteral("除数不能为零。"));
  // (a/S)(b/S)/(d/S) in units of 10^-Digits is a·b / (d · 10^(Places-Digits)).
  const Wide unit = Power10(Places - Digits);
  const Wide product = Wide(FRaw) * Mul.FRaw;
  Wide num = product, den = Wide(Div.FRaw) * unit;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  // The product of two values in range stays below 2^126, so it fits.
  return Checked(DivideHalfEven(num, den) * unit);
}
TVelDecimal TVelDecimal::operator/(TVelDecimal Other) const {
  if (Other.FRaw == 0) throw EVelError(QStringLiteral("除数不能为零。"));
  Wide num = Wide(FRaw) * Scale;
  Wide den = Other.FRaw;
  if (den < 0) {
    num = -num;
    den = -den;
  }
  return Checked(DivideHalfEven(num, den));
}
