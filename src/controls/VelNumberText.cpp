/*
 * Reads, checks, rounds and formats number texts with fixed separators, in functions that keep no
 * state. A typed text needs NormaliseNumberText before IsNumberText, which accepts no thousands
 * separator. On the way out VelFormatFloat picks a section of the format and FormatSection builds
 * the text, while VelCurrencyText rounds with VelRoundTo; both group digits through
 * InsertThousandSeparators. VelEditFormat takes from the same kind of format only what an edit
 * needs while typing.
 */
#include "controls/VelNumberText.h"

#include <QStringList>
#include <cmath>

using namespace VelNumberText;

QString NormaliseNumberText(const QString& text) {
  QString s = text.trimmed();
  // If both separators were the same character, this would remove the decimal point too. "1,234.5"
  // becomes "1234.5".
  if (DecimalSeparator != ThousandSeparator) s.remove(ThousandSeparator);
  return s;
}

bool IsNumberText(const QString& text, double* number) {
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    const bool ok = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'E' || c == u'e' || c == DecimalSeparator;
    if (!ok) return false;
  }
  if (text == u"+" || text == u"-") {
    if (number) *number = 0;
    return true;
  }
  bool ok = false;
  const double v = text.toDouble(&ok);
  // On failure `number` keeps what the caller had in it.
  if (ok && number) *number = v;
  return ok;
}

// Only the digits between the sign and the decimal point or exponent are grouped: "-1234567.89"
// splits into "-", "1234567" and ".89" and gives "-1,234,567.89".
QString InsertThousandSeparators(const QString& text, bool withSeparators) {
  QString body = text;
  QString sign;
  if (!body.isEmpty() && (body[0] == u'+' || body[0] == u'-')) {
    sign = body.left(1);
    body.remove(0, 1);
  }
  int end = body.size();
  for (int i = 0; i < body.size(); ++i) {
    if (body[i] == DecimalSeparator || body[i] == u'E' || body[i] == u'e') {
      end = i;
      break;
    }
  }
  const QString intPart = body.left(end);
  QString grouped;
  int count = 0;
  for (int i = intPart.size() - 1; i >= 0; --i) {
    grouped.prepend(intPart[i]);
    // Without i > 0 a full group at the front would get a separator before it: ",123,456".
    if (++count % 3 == 0 && i > 0 && withSeparators) grouped.prepend(ThousandSeparator);
  }
  return sign + grouped + body.mid(end);
}

double CheckNumberRange(double x, double min, double max) {
  // From the third test on max is below min. With min 5 and max 0 an x of 3 becomes 5; with min 0
  // and max -5 an x of 3 becomes -5. Two reversed limits that are both non-zero leave x alone.
  if (max == min) return x;
  if (max > min) return x < min ? min : (x > max ? max : x);
  if (max == 0) return x < min ? min : x;
  if (min == 0) return x > max ? max : x;
  return x;
}

double VelRoundTo(double x, int decimals) {
  // A whole number below 2^53 is written and read back as itself, whatever
  // the decimals (the edits' zeros go through here again and again); a
  // negative zero reads back as zero.
  if (std::fabs(x) < 9007199254740992.0 && x == std::trunc(x)) return x == 0 ? 0.0 : x;
  bool ok = false;
  // The rounding happens in the text: 2.346 with two decimals is written "2.35" and read back.
  const double r = QString::number(x, 'f', qBound(0, decimals, 15)).toDouble(&ok);
  return ok ? r : x;
}

namespace VelNumberTextImpl {
// The sections of a format, split at ";" outside quotes.
QStringList SplitSections(const QString& format) {
  // The quotes are copied along, since FormatSection still needs them to tell literal text from
  // placeholders.
  QStringList out;
  QString cur;
  QChar quote;
  for (QChar c : format) {
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      cur += c;
    } else if (c == u'"' || c == u'\'') {
      quote = c;
      cur += c;
    } else if (c == u';') {
      out << cur;
      cur.clear();
    } else {
      cur += c;
    }
  }
  // The last section has no ";" behind it. An empty format gives one empty section, so sections[0]
  // exists in every case.
  out << cur;
  return out;
}

QString FormatSection(const QString& section, double x) {
  // Placeholders and where the literal text stands around them.
  QString prefix, suffix;
  // decAll counts the places after the point, decZeros is the position of the last "0" among them.
  // "0.0#" gives intZeros 1, decAll 2 and decZeros 1: at least one decimal, at most two.
  int intZeros = 0, decZeros = 0, decAll = 0;
  bool thousands = false, point = false, seenPlaceholder = false;
  QChar quote;
  for (QChar c : section) {
    if (!quote.isNull()) {
      if (c == quote)
        quote = QChar();
      else
        (seenPlaceholder ? suffix : prefix) += c;
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    if (c == u'0' || c == u'#') {
      seenPlaceholder = true;
      // Literal text between two placeholders is dropped; only what follows the last one remains
      // as the suffix.
      suffix.clear();
      if (point) {
        ++decAll;
        if (c == u'0') decZeros = decAll;
      } else if (c == u'0') {
        ++intZeros;
      }
    } else if (c == u'.') {
      point = true;
    } else if (c == u',') {
      thousands = true;
    } else {
      (seenPlaceholder ? suffix : prefix) += c;
    }
  }
  // A section of literal text alone shows that text and no number.
  if (!seenPlaceholder) return prefix + suffix;
  // The sign is left out here; the caller or the section's literal text supplies it.
  QString digits = QString::number(std::fabs(x), 'f', decAll);
  QString intPart = digits.section(u'.', 0, 0);
  QString decPart = decAll > 0 ? digits.section(u'.', 1, 1) : QString();
  while (decPart.size() > decZeros && decPart.endsWith(u'0')) decPart.chop(1);
  // With "#.##" 0.5 shows as ".5", and 0 leaves no digits at all.
  if (intPart == u"0" && intZeros == 0) intPart.clear();
  while (intPart.size() < intZeros) intPart.prepend(u'0');
  if (thousands) intPart = InsertThousandSeparators(intPart);
  QString number = intPart;
  if (!decPart.isEmpty()) number += DecimalSeparator + decPart;
  return prefix + number + suffix;
}
}  // namespace VelNumberTextImpl

QString VelFormatFloat(const QString& format, double x) {
  if (format.isEmpty()) return VelFloatToStr(x);
  const QStringList sections = VelNumberTextImpl::SplitSections(format);
  // A negative section brings its own marks, such as brackets, so no "-" is added. An empty one
  // falls back to the first section.
  if (x < 0 && sections.size() > 1 && !sections[1].isEmpty()) return VelNumberTextImpl::FormatSection(sections[1], x);
  if (x == 0 && sections.size() > 2 && !sections[2].isEmpty()) return VelNumberTextImpl::FormatSection(sections[2], x);
  QString s = VelNumberTextImpl::FormatSection(sections[0], x);
  if (x < 0) {
    // A negative number that rounds to zero shows no sign.
    bool nonZero = false;
    for (QChar c : s)
      if (c >= u'1' && c <= u'9') nonZero = true;
    // The sign goes before the whole text, prefix included. -0.004 in "0.00" stays "0.00".
    if (nonZero) s.prepend(u'-');
  }
  return s;
}

QString VelCurrencyText(double x, int decimals) {
  QString s = QString::number(std::fabs(VelRoundTo(x, decimals)), 'f', qBound(0, decimals, 15));
  s = InsertThousandSeparators(s);
  // The sign stands behind the currency sign and depends on the rounded amount: -1234.5 with two
  // decimals gives "￥-1,234.50", -0.004 gives "￥0.00".
  return CurrencySign() + (x < 0 && VelRoundTo(x, decimals) != 0 ? QStringLiteral("-") : QString()) + s;
}

TVelEditFormat VelEditFormat(const QString& displayFormat, int decimalPlaces) {
  TVelEditFormat f;
  if (displayFormat.isEmpty()) {
    f.Decimals = decimalPlaces;
    f.Thousands = true;
    return f;
  }
  QString picture;
  QChar quote;
  for (int i = 0; i < displayFormat.size(); ++i) {
    const QChar c = displayFormat[i];
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
      continue;
    }
    if (c == u'"' || c == u'\'') {
      quote = c;
      continue;
    }
    if (c == u';') break;
    if (c == u'E' || c == u'e') {
      // the exponent marker, its sign and its first digit do not count
      if (i + 1 < displayFormat.size() && (displayFormat[i + 1] == u'+' || displayFormat[i + 1] == u'-')) ++i;
      if (i + 1 < displayFormat.size() && displayFormat[i + 1] == u'0') ++i;
      continue;
    }
    if (c == u'#' || c == u'0' || c == u',' || c == u'.') picture += c;
  }
  const int point = picture.indexOf(u'.');
  // Optional and forced places count alike: "#,##0.0#" gives two decimals and thousands
  // separators.
  f.Decimals = point < 0 ? 0 : int(picture.mid(point + 1).count(u'0') + picture.mid(point + 1).count(u'#'));
  f.Thousands = picture.contains(u',');
  return f;
}
