#include "base/VelRound.h"

#include "base/VelError.h"

#include <QLocale>
#include <QString>

#include <algorithm>
#include <cmath>

double VelRoundHalfEven(double Value, int Digits) {
  if (Digits < 0 || Digits > 20) throw EVelConvertError(QStringLiteral("精度 %1 超出范围 0 到 20。").arg(Digits));
  if (!std::isfinite(Value)) return Value;
  // Away from a half the scaled binary value rounds the way its decimal
  // text does: the two differ by a few units in the last place, far less
  // than the margin kept here. k / 10^d is then the double nearest to the
  // decimal result, as the text path reads it.
  static const double kScale[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9, 1e10,
                                  1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20};
  const double scale = kScale[Digits];
  const double scaled = Value * scale;
  if (std::fabs(scaled) < 4503599627370496.0) {  // 2^52: a fraction is still held
    const double fraction = std::fabs(scaled - std::trunc(scaled));
    if (std::fabs(fraction - 0.5) > std::max(1e-9, std::fabs(scaled) * 1e-15)) return std::nearbyint(scaled) / scale;
  }
  return VelRoundHalfEvenText(Value, Digits);
}

double VelRoundHalfEvenText(double Value, int Digits) {
  if (Digits < 0 || Digits > 20) throw EVelConvertError(QStringLiteral("精度 %1 超出范围 0 到 20。").arg(Digits));
  if (!std::isfinite(Value)) return Value;
  // The shortest text that reads back as the value: the digits the user
  // sees, not the binary expansion.
  QString text = QLocale::c().toString(Value, 'f', QLocale::FloatingPointShortest);
  const bool negative = text.startsWith(QLatin1Char('-'));
  if (negative) text.remove(0, 1);
  const int point = text.indexOf(QLatin1Char('.'));
  if (point < 0 || text.size() - point - 1 <= Digits) return Value;
  const QString whole = text.left(point);
  const QString frac = text.mid(point + 1);
  QString kept = whole + frac.left(Digits);
  const int next = frac.at(Digits).digitValue();
  bool restNonZero = false;
  for (int i = Digits + 1; i < frac.size(); ++i)
    if (frac.at(i) != QLatin1Char('0')) restNonZero = true;
  const bool lastOdd = kept.at(kept.size() - 1).digitValue() % 2 == 1;
  if (next > 5 || (next == 5 && (restNonZero || lastOdd))) {
    int i = kept.size() - 1;
    while (i >= 0 && kept.at(i) == QLatin1Char('9')) kept[i--] = QLatin1Char('0');
    if (i < 0)
      kept.prepend(QLatin1Char('1'));
    else
      kept[i] = QChar(u'0' + kept.at(i).digitValue() + 1);
  }
  QString result = Digits == 0 ? kept : kept.left(kept.size() - Digits) + QLatin1Char('.') + kept.right(Digits);
  if (negative) result.prepend(QLatin1Char('-'));
  return QLocale::c().toDouble(result);
}

double VelRoundMoney(double Value) { return std::isfinite(Value) ? VelRoundHalfEven(Value, 2) : 0.0; }
