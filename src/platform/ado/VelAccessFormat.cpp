/*
 * Renders one value under an Access pattern, given its text and, where it has them, its number and
 * date readings. VelAccessFormat settles the named formats first; for a custom pattern KindOf
 * decides whether FormatNumber or FormatDate does the work. A value without the reading its
 * pattern needs comes back as its plain text, while nullopt means the pattern itself is not
 * supported. Number patterns are first cut into sections, date patterns are walked as a whole.
 * Nothing is kept between calls.
 */
#include "platform/ado/VelAccessFormat.h"

#include <QStringList>
#include <cmath>
#include <limits>

namespace VelAccessFormatImpl {

// Fixed English names, independent of the locale. Indexed by month - 1; the three-letter forms are
// cut from these.
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};
// Sunday comes first because dayOfWeek() % 7 turns Qt's Sunday, 7, into 0.
const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// The sections of a pattern, split at ";" outside quotes.
QStringList Sections(const QString& pattern) {
  // Quotes and backslashes stay in the sections, since FormatNumber reads them again. There is at
  // least one section, even for an empty pattern.
  QStringList out;
  QString cur;
  bool quoted = false;
  for (int i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('"')) quoted = !quoted;
    // An escaped character is copied along with its backslash, so "\;" does not split and "\""
    // does not open a quote.
    if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
      cur += c;
      cur += pattern.at(++i);
      continue;
    }
    if (c == QLatin1Char(';') && !quoted) {
      out << cur;
      cur.clear();
      continue;
    }
    cur += c;
  }
  out << cur;
  return out;
}

// Whether the pattern (outside quotes) holds number placeholders, date
// letters, or neither.
enum class Kind { Number, Date, Other };
// Skips quoted and escaped characters, so a unit such as "kg" in quotes has no say.
Kind KindOf(const QString& pattern) {
  bool quoted = false, digits = false, dates = false;
  for (int i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c == QLatin1Char('"')) quoted = !quoted;
    if (quoted) continue;
    if (c == QLatin1Char('\\')) {
      ++i;
      continue;
    }
    if (c == QLatin1Char('0') || c == QLatin1Char('#')) digits = true;
    if (QStringLiteral("ymdhnsqwcYMDHNSQWC").contains(c)) dates = true;
  }
  // Digits win over date letters: 0 "pcs" and even 0 m are number patterns.
  if (digits) return Kind::Number;
  if (dates) return Kind::Date;
  return Kind::Other;
}

// One pass over the chosen section counts placeholders and collects literals, then the rounded
// digits are fitted to the counts. 1234.5 under #,##0.00 gives one integer zero, two decimals and
// grouping, hence 1,234.50.
std::optional<QString> FormatNumber(double v, const QString& pattern) {
  const QStringList sec = Sections(pattern);
  QString s = sec.value(0);
  bool sign = v < 0;
  // A negative section brings its own marking, so the minus is dropped: -5 under 0;(0) gives (5).
  // An empty section falls back to the first one.
  if (v < 0 && sec.size() > 1 && !sec[1].isEmpty()) {
    s = sec[1];
    sign = false;
  } else if (v == 0 && sec.size() > 2 && !sec[2].isEmpty()) {
    s = sec[2];
  }
  double a = std::fabs(v);
  // Placeholders and literals.
  QString before, after;
  // intZeros is the least number of integer digits, decAll the decimals rounded to, decZeros the
  // decimals kept even when zero. 0.0# gives 1, 2 and 1.
  int intZeros = 0, decZeros = 0, decAll = 0;
  bool point = false, thousands = false, percent = false, seenPh = false;
  for (int i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    QString literal;
    if (c == QLatin1Char('"')) {
      const int close = s.indexOf(QLatin1Char('"'), i + 1);
      literal = s.mid(i + 1, (close < 0 ? s.size() : close) - i - 1);
      // Stops on the closing quote, which the loop's own step then passes. Without a closing quote
      // the rest of the section is literal.
      i = close < 0 ? s.size() : close;
    } else if (c == QLatin1Char('\\') && i + 1 < s.size()) {
      literal = s.at(++i);
    } else if (c == QLatin1Char('0') || c == QLatin1Char('#')) {
      seenPh = true;
      if (point) {
        ++decAll;
        // Takes the position, not a count, so a 0 after a # makes the earlier decimals required
        // too: .#0 keeps two.
        if (c == QLatin1Char('0')) decZeros = decAll;
      } else if (c == QLatin1Char('0')) {
        ++intZeros;
      }
      continue;
    } else if (c == QLatin1Char('.') && !point) {
      point = true;
      continue;
    } else if (c == QLatin1Char(',') && !point && seenPh) {
      thousands = true;
      continue;
    } else if (c == QLatin1Char('E') || c == QLatin1Char('e')) {
      return std::nullopt;  // scientific patterns
    } else {
      if (c == QLatin1Char('%')) percent = true;
      literal = c;
    }
    (seenPh ? after : before) += literal;
  }
  // Done after the scan because the sign may stand anywhere in the section: 0.256 under 0.0% gives
  // 25.6%.
  if (percent) a *= 100;
  // Half away from zero, on the decimal digits as written.
  const double scale = std::pow(10.0, decAll);
  // The tiny factor lifts products that fall just short of a half: 1.005 * 100 is
  // 100.49999999999999 and would otherwise round to 1.00, not 1.01.
  double r = std::round(a * scale * (1 + 4 * std::numeric_limits<double>::epsilon())) / scale;
  QString digits = QString::number(r, 'f', decAll);
  QString intPart = digits.section(QLatin1Char('.'), 0, 0);
  QString decPart = digits.section(QLatin1Char('.'), 1);
  // Without a 0 before the point a lone zero is left out: 0.5 under #.00 gives .50.
  if (intPart == QLatin1String("0") && intZeros == 0) intPart.clear();
  while (intPart.size() < intZeros) intPart.prepend(QLatin1Char('0'));
  // Grouping follows the zero padding, so padded digits are grouped as well: 12 under 0,000 gives
  // 0,012.
  if (thousands)
    for (int k = int(intPart.size()) - 3; k > 0; k -= 3) intPart.insert(k, QLatin1Char(','));
  while (decPart.size() > decZeros && decPart.endsWith(QLatin1Char('0'))) decPart.chop(1);
  QString text = intPart;
  // The point stays even when no decimals are left: 5 under 0.## gives "5.".
  if (point) text += QLatin1Char('.') + decPart;
  // Tests the rounded value, so -0.004 under 0.00 shows 0.00 without a minus.
  if (sign && r != 0) text.prepend(QLatin1Char('-'));
  return before + text + after;
}

// Reads the pattern as runs of one letter, whatever its case; the length of the run picks the
// form.
std::optional<QString> FormatDate(const QDateTime& dt, const QString& s) {
  const QDate d = dt.date();
  const QTime t = dt.time();
  // 12-hour clock when the pattern has AM/PM or A/P.
  const QString upper = s.toUpper();
  // Must be known before the loop, since the marker usually follows the hour: 15:05 under hh:nn
  // AM/PM gives 03:05 PM.
  const bool twelve = upper.contains(QLatin1String("AM/PM")) || upper.contains(QLatin1String("A/P")) ||
                      upper.contains(QLatin1String("AMPM"));
  QString out;
  bool lastWasHour = false;
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  for (int i = 0; i < s.size();) {
    const QChar c = s.at(i);
    const QChar lc = c.toLower();
    int run = 1;
    while (i + run < s.size() && s.at(i + run).toLower() == lc) ++run;
    if (c == QLatin1Char('"')) {
      const int close = s.indexOf(QLatin1Char('"'), i + 1);
      out += s.mid(i + 1, (close < 0 ? s.size() : close) - i - 1);
      i = close < 0 ? s.size() : close + 1;
      continue;
    }
    if (c == QLatin1Char('\\') && i + 1 < s.size()) {
      out += s.at(i + 1);
      i += 2;
      continue;
    }
    // The markers are tested before single letters; otherwise the A would be refused as unknown
    // and the M read as a month.
    if (upper.mid(i, 5) == QLatin1String("AM/PM")) {
      out += t.hour() < 12 ? (s.at(i) == QLatin1Char('a') ? QStringLiteral("am") : QStringLiteral("AM"))
                           : (s.at(i) == QLatin1Char('a') ? QStringLiteral("pm") : QStringLiteral("PM"));
      i += 5;
      continue;
    }
    if (upper.mid(i, 4) == QLatin1String("AMPM")) {
      out += t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM");
      i += 4;
      continue;
    }
    if (upper.mid(i, 3) == QLatin1String("A/P")) {
      const bool small = s.at(i) == QLatin1Char('a');
      out += t.hour() < 12 ? (small ? QStringLiteral("a") : QStringLiteral("A")) : (small ? QStringLiteral("p") : QStringLiteral("P"));
      i += 3;
      continue;
    }
    int hour = t.hour();
    // Midnight and noon both show 12, and 13 shows 1.
    if (twelve) hour = hour % 12 == 0 ? 12 : hour % 12;
    bool hourToken = false;
    if (lc == QLatin1Char('y')) {
      if (run >= 4) out += QString::number(d.year()).rightJustified(4, QLatin1Char('0'));
      else if (run >= 2) out += two(d.year() % 100);
      else out += QString::number(d.dayOfYear());
    } else if (lc == QLatin1Char('m')) {
      // m after an hour or before seconds is the minute.
      int k = i + run;
      while (k < s.size() && !s.at(k).isLetter()) ++k;
      // Looks past separators to the next letter: mm is the minute in hh:mm and mm:ss, the month
      // in yyyy-mm-dd. Three or more letters mean a month name.
      const bool minute = run <= 2 && (lastWasHour || (k < s.size() && s.at(k).toLower() == QLatin1Char('s')));
      if (minute) out += run == 2 ? two(t.minute()) : QString::number(t.minute());
      else if (run == 1) out += QString::number(d.month());
      else if (run == 2) out += two(d.month());
      else if (run == 3) out += QString::fromLatin1(kMonths[d.month() - 1]).left(3);
      else out += QString::fromLatin1(kMonths[d.month() - 1]);
    } else if (lc == QLatin1Char('d')) {
      if (run == 1) out += QString::number(d.day());
      else if (run == 2) out += two(d.day());
      else if (run == 3) out += QString::fromLatin1(kDays[d.dayOfWeek() % 7]).left(3);
      else if (run == 4) out += QString::fromLatin1(kDays[d.dayOfWeek() % 7]);
      else if (run == 5) out += d.toString(QStringLiteral("yyyy-MM-dd"));
      else out += QStringLiteral("%1年%2月%3日").arg(d.year()).arg(d.month()).arg(d.day());
    } else if (lc == QLatin1Char('h')) {
      out += run >= 2 ? two(hour) : QString::number(hour);
      hourToken = true;
    } else if (lc == QLatin1Char('n')) {
      out += run >= 2 ? two(t.minute()) : QString::number(t.minute());
    } else if (lc == QLatin1Char('s')) {
      out += run >= 2 ? two(t.second()) : QString::number(t.second());
    } else if (lc == QLatin1Char('q')) {
      out += QString::number((d.month() - 1) / 3 + 1);
    } else if (lc == QLatin1Char('w')) {
      const int weekday = d.dayOfWeek() % 7 + 1;
      if (run >= 2) {
        const int jan1 = QDate(d.year(), 1, 1).dayOfWeek() % 7 + 1;
        // jan1 shifts the count so that weeks turn on Sunday: 2024 began on a Monday (2), so
        // January 7 gives (7 + 2 - 2) / 7 + 1 = 2.
        out += QString::number((d.dayOfYear() + jan1 - 2) / 7 + 1);
      } else {
        out += QString::number(weekday);
      }
    } else if (lc == QLatin1Char('c')) {
      out += t == QTime(0, 0) ? d.toString(QStringLiteral("yyyy-MM-dd")) : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    } else if (lc == QLatin1Char('t') && run >= 5) {
      out += t.toString(QStringLiteral("hh:mm:ss"));
    } else if (c.isLetter() && c.unicode() < 128) {
      // Only ASCII letters are refused; 年 or 月 in a pattern is copied as it stands.
      return std::nullopt;  // a letter with no meaning here
    } else {
      out += s.mid(i, run);
    }
    // Separators leave the flag alone, so the colon in hh:mm does not hide the hour.
    if (c.isLetter()) lastWasHour = hourToken;
    i += run;
  }
  return out;
}

}  // namespace VelAccessFormatImpl

std::optional<QString> VelAccessFormat(const QString& text, const std::optional<double>& number,
                                       const std::optional<QDateTime>& date, const QString& pattern) {
  using namespace VelAccessFormatImpl;
  // Lowered only to compare names; the pattern goes on unchanged because the case of its literals
  // counts.
  const QString named = pattern.trimmed().toLower();
  if (named.isEmpty()) {
    if (number) return QString::number(*number, 'g', 15);
    return text;
  }
  if (named == QLatin1String("general number")) return number ? QString::number(*number, 'g', 15) : text;
  if (named == QLatin1String("fixed")) return number ? FormatNumber(*number, QStringLiteral("0.00")) : text;
  if (named == QLatin1String("standard")) return number ? FormatNumber(*number, QStringLiteral("#,##0.00")) : text;
  if (named == QLatin1String("percent")) return number ? FormatNumber(*number, QStringLiteral("0.00%")) : text;
  if (named == QLatin1String("yes/no") || named == QLatin1String("true/false") || named == QLatin1String("on/off")) {
    if (!number) return text;
    const QStringList words = pattern.trimmed().split(QLatin1Char('/'));
    // The words come from the pattern as typed, and any nonzero number, -1 included, takes the
    // first.
    return *number != 0 ? words.value(0) : words.value(1);
  }
  // Refused here because their letters would otherwise make KindOf take them for date patterns.
  if (named == QLatin1String("currency") || named == QLatin1String("scientific") || named == QLatin1String("euro"))
    return std::nullopt;
  static const std::pair<const char*, const char*> dates[] = {
      {"short date", "yyyy-mm-dd"}, {"long date", "dddddd"}, {"long time", "hh:nn:ss"},
      {"medium time", "hh:nn AM/PM"}, {"short time", "hh:nn"}};
  for (const auto& [name, form] : dates)
    if (named == QLatin1String(name)) return date ? FormatDate(*date, QString::fromLatin1(form)) : text;
  if (named == QLatin1String("general date") || named == QLatin1String("medium date")) {
    if (named == QLatin1String("medium date")) return std::nullopt;
    if (!date) return text;
    // Day zero of Access dates stands for a time without a date, so only the time is shown.
    if (date->date() == QDate(1899, 12, 30)) return date->time().toString(QStringLiteral("hh:mm:ss"));
    return FormatDate(*date, QStringLiteral("c"));
  }
  switch (KindOf(pattern)) {
    case Kind::Number: return number ? FormatNumber(*number, pattern) : text;
    case Kind::Date: return date ? FormatDate(*date, pattern) : text;
    case Kind::Other: break;
  }
  return std::nullopt;
}
