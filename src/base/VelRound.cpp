#include "base/VelRound.h"

#include "base/VelError.h"

#include <QLocale>
#include <QString>

#include <cmath>

double VelRoundHalfEven(double Value, int Digits) {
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
