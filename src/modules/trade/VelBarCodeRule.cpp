/*
 * Builds label barcodes by filling the placeholders of a rule. ExpandBarCodeRule first puts in the
 * serial number, then collects the remaining bracket tokens and replaces them from left to right
 * in the same text. That order matters for the check digit, which is computed from the text
 * already expanded before it.
 */
#include "modules/trade/VelBarCodeRule.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelParameters.h"

#include <QStringList>

namespace VelBarCodeRuleImpl {

QString BR(const char* utf8) { return QString::fromUtf8(utf8); }

// Tries the first 19 characters as date and time, then the first 10 as a date at midnight. A
// failed date parse makes the QDateTime invalid too, which leads to the current time.
QDateTime DateValue(const TVelParameters& values, const char* name) {
  const QString text = values.GetValue(QString::fromLatin1(name)).toString().trimmed();
  if (text.isEmpty()) return VelNow();
  QDateTime dt = QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
  if (!dt.isValid()) dt = QDateTime(QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd")), QTime(0, 0));
  return dt.isValid() ? dt : VelNow();
}

QString DatePattern(QString token, const QDateTime& date) {
  const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // The four-digit year goes first: otherwise YY would match twice inside YYYY and give "2424" for
  // 2024. Matching is case-sensitive, which keeps MM (month) apart from mm (minute). On 2024-03-05
  // "YYMMDD" becomes "240305".
  token.replace(QStringLiteral("YYYY"), QStringLiteral("%1").arg(date.date().year(), 4, 10, QLatin1Char('0')));
  token.replace(QStringLiteral("YY"), two(date.date().year() % 100));
  token.replace(QStringLiteral("MM"), two(date.date().month()));
  token.replace(QStringLiteral("DD"), two(date.date().day()));
  token.replace(QStringLiteral("hh"), two(date.time().hour()));
  token.replace(QStringLiteral("mm"), two(date.time().minute()));
  token.replace(QStringLiteral("ss"), two(date.time().second()));
  return token;
}

}  // namespace VelBarCodeRuleImpl

using VelBarCodeRuleImpl::BR;

QString TVelBarCodeRule::ExpandSerialNo(const QString& Rule, qint64 SerialNo) {
  const qsizetype a = Rule.indexOf(QStringLiteral("[#"));
  const qsizetype b = Rule.indexOf(QStringLiteral("#]"));
  if (a < 0 || b < 0 || b <= a) return Rule;
  // The distance between the two markers equals the number of characters inside the brackets: in
  // "[####]" they are at 0 and 4, so serial 27 becomes "0027". A longer number is not cut, so
  // 12345 makes the code one character longer.
  const int width = int(b - a);
  QString out = Rule;
  return out.replace(a, b + 2 - a, QStringLiteral("%1").arg(SerialNo, width, 10, QLatin1Char('0')));
}

QString TVelBarCodeRule::ExpandBarCodeRule(const QString& Rule, qint64 SerialNo, const TVelParameters& Values) {
  // Done before the scan, so the serial group is not taken for a token and its digits count in the
  // check digit.
  QString text = ExpandSerialNo(Rule, SerialNo);
  QStringList tokens;
  QString current;
  bool open = false;
  for (const QChar c : text) {
    if (c == QLatin1Char('[')) {
      if (open) throw EVelError(BR("条码规则定义错误，通配符中不能包括["));
      open = true;
      current.clear();
    } else if (c == QLatin1Char(']') && open) {
      tokens << current;
      open = false;
    } else if (open) {
      current += c;
    }
  }
  const QDateTime made = VelBarCodeRuleImpl::DateValue(Values, "dMakeDate");
  for (const QString& token : tokens) {
    const QString bracketed = QLatin1Char('[') + token + QLatin1Char(']');
    const auto is = [&](const char* name) { return token.compare(BR(name), Qt::CaseInsensitive) == 0; };
    QString value;
    if (is("公司代码"))
      value = Values.GetValue(BR("用户单位.公司代码")).toString();
    else if (is("产品代码"))
      value = Values.GetValue(QStringLiteral("sItemBarCode")).toString();
    else if (is("批次号"))
      value = Values.GetValue(QStringLiteral("sMakeno")).toString();
    else if (is("生产日期"))
      value = made.toString(QStringLiteral("yyMMdd"));
    else if (is("检验日期"))
      value = VelBarCodeRuleImpl::DateValue(Values, "dCheckDate").toString(QStringLiteral("yyMMdd"));
    else if (is("有效期"))
      value = VelBarCodeRuleImpl::DateValue(Values, "dSterileEndDate").toString(QStringLiteral("yyyyMM"));
    else if (is("包装代码"))
      value = Values.GetValue(QStringLiteral("sPackageCode")).toString();
    else if (is("校验码")) {
      // Tokens to the left already hold their values here; those to the right are still unexpanded
      // but do not matter.
      const qsizetype at = text.indexOf(bracketed);
      value = at >= 0 ? CalcCheckDigit(text.left(at)) : QString();
    } else
      value = VelBarCodeRuleImpl::DatePattern(token, made);
    // Replaces every occurrence at once, so a repeated token finds nothing left on its second
    // turn.
    text.replace(bracketed, value);
  }
  return text;
}

// For "690123456789" the weighted sum is 128, the remainder 8 and the digit 2. Text ending in a
// non-digit gives sum 0 and the digit "0".
QString TVelBarCodeRule::CalcCheckDigit(const QString& Text) {
  int sum = 0;
  int weight = 3;
  for (qsizetype i = Text.size() - 1; i >= 0; --i) {
    const QChar c = Text[i];
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
    sum += weight * (c.unicode() - '0');
    weight = weight == 3 ? 1 : 3;
  }
  const int r = sum % 10;
  return QString::number(r == 0 ? 0 : 10 - r);
}
