/*
 * Turns dates and times into fixed-format text and back. A format, its mask and the displayed text
 * line up character by character, so ScanDatePart and SelectDatePart find a part by the place of
 * its letter in the format. ParseDateText and ParseTimeText build on ScanDatePart, and rewrite the
 * caller's text when completion changes it. StepDatePart changes one part and returns its bounds
 * for selection. The current day comes from VelToday, so completion and two-digit years depend on
 * the date of the call.
 */
#include "controls/VelDateTimeText.h"

#include "controls/VelEditTypes.h"
#include "base/VelClock.h"
#include "base/VelError.h"

using namespace VelDateTimeText;

QString VelDateStyleFormat(TDateStyle style) {
  switch (style) {
    case dsYYYYMMDD: return QStringLiteral("YYYY-MM-DD");
    case dsYYYYMM: return QStringLiteral("YYYY-MM");
    case dsYYMMDD: return QStringLiteral("YY-MM-DD");
    case dsYYMM: return QStringLiteral("YY-MM");
    case dsMMDD: return QStringLiteral("MM-DD");
    case dsYYYY: return QStringLiteral("YYYY");
    case dsMM: return QStringLiteral("MM");
    case dsDD: return QStringLiteral("DD");
  }
  return QStringLiteral("YYYY-MM-DD");
}

QString VelTimeFormat() { return QStringLiteral("HH:NN:SS"); }

// Each mask has as many positions as the format of the same style: "9999/99/99" and "YYYY-MM-DD"
// both have 10. Changing one without the other would make the scans read the wrong characters.
QString VelDateTimeMask(TDateTimeKind kind, TDateStyle style) {
  QString mask;
  if (kind == TDateTimeKind::dtkTime) {
    mask = QStringLiteral("!99:99:99;1;");
  } else {
    switch (style) {
      case dsYYYYMMDD: mask = QStringLiteral("!9999/99/99;1;"); break;
      case dsYYYYMM: mask = QStringLiteral("!9999/99;1;"); break;
      case dsYYMMDD: mask = QStringLiteral("!99/99/99;1;"); break;
      case dsYYMM: mask = QStringLiteral("!99/99;1;"); break;
      case dsMMDD: mask = QStringLiteral("!99/99;1;"); break;
      case dsYYYY: mask = QStringLiteral("!9999;1;"); break;
      case dsMM: mask = QStringLiteral("!99;1;"); break;
      case dsDD: mask = QStringLiteral("!99;1;"); break;
    }
  }
  // The blank character: a space.
  return mask + u' ';
}

QString VelFormatDateTime(const QString& format, const QDate& date, const QTime& time) {
  QString out;
  for (int i = 0; i < format.size();) {
    const QChar c = format[i].toUpper();
    // A run of equal letters is one part and its length the width: "MM" turns month 5 into "05".
    // Minutes use N, as M is taken by the month.
    int run = 1;
    while (i + run < format.size() && format[i + run].toUpper() == c) ++run;
    auto padded = [&](int v) { return QString::number(v).rightJustified(run, u'0', true); };
    switch (c.unicode()) {
      case u'Y': out += run <= 2 ? QString::number(date.year() % 100).rightJustified(2, u'0') : padded(date.year()); break;
      case u'M': out += padded(date.month()); break;
      case u'D': out += padded(date.day()); break;
      case u'H': out += padded(time.hour()); break;
      case u'N': out += padded(time.minute()); break;
      case u'S': out += padded(time.second()); break;
      default: out += QString(run, format[i]); break;
    }
    i += run;
  }
  return out;
}

// Four outcomes: `missing` when the format lacks the part or the text is longer than the format,
// `blank` when the part holds only spaces or lies beyond the text, -1 for anything but digits,
// otherwise the number. Spaces are skipped, so " 5" reads as 5.
int ScanDatePart(const QString& format, const QString& text, QChar letter, int missing, int blank, int count) {
  int n = format.size();
  if (text.size() > format.size()) return missing;
  if (text.size() < n) n = text.size();
  const QChar l = letter.toUpper();
  int start = -1;
  for (int i = 0; i + count <= format.size(); ++i) {
    bool run = true;
    for (int k = 0; k < count; ++k)
      if (format[i + k].toUpper() != l) run = false;
    if (run) {
      start = i;
      break;
    }
  }
  if (start < 0) return missing;
  QString taken;
  for (int i = start; i < format.size() && format[i].toUpper() == l && i < n && taken.size() < 20; ++i)
    if (text[i] != u' ') taken += text[i];
  if (taken.isEmpty()) return blank;
  bool ok = false;
  const int v = taken.toInt(&ok);
  // toInt alone would accept a sign, so each character is checked as well.
  for (QChar c : taken)
    if (c < u'0' || c > u'9') ok = false;
  return ok ? v : -1;
}

// Puts a year of 0 to 99 into the hundred years that begin at the pivot. With a pivot of 1976, 76
// stays 1976, while 75 first gives 1975, lies below the pivot and becomes 2075.
int ExpandTwoDigitYear(int year) {
  if (year > 99) return year;
  const int pivot = VelToday().year() - CenturyWindow;
  year += (pivot / 100) * 100;
  if (year < pivot) year += 100;
  return year;
}

namespace {
// The characters typed into the year part of the text.
int TypedYearDigits(const QString& format, const QString& text) {
  int typed = 0;
  for (int i = 0; i < format.size() && i < text.size(); ++i)
    if (format[i].toUpper() == u'Y' && text[i] != u' ') ++typed;
  return typed;
}
}  // namespace

QVariant ParseDateText(const QString& format, QString& text, TDateStyle style, bool raiseOnError, bool complete) {
  if (text.isEmpty()) return {};
  int month = ScanDatePart(format, text, u'M', -1, -1);
  int day = ScanDatePart(format, text, u'D', -1, -1);
  int year = ScanDatePart(format, text, u'Y', -1, -1);
  // Nothing typed gives no value even with `complete`, so an empty edit is never filled with
  // today.
  if (month < 0 && day < 0 && year < 0) return {};
  // A year typed in part into a four-digit year ("21" of "2021") is no
  // year: it is never guessed.
  if (year >= 0 && TypedYearDigits(format, text) < format.count(u'Y', Qt::CaseInsensitive)) {
    if (raiseOnError) throw EVelConvertError(QStringLiteral("Invalid argument to date encode"));
    return {};
  }
  // Goes by the number, not the width: "0021" typed in full is also 21 and gets expanded.
  if (year >= 0 && year <= 99) year = ExpandTwoDigitYear(year);
  if (complete) {
    const QDate today = VelToday();
    if (day < 1) day = today.day();
    if (month < 1) month = today.month();
    if (year < 1) year = today.year();
    // Month and year are limited before the day, because the last day depends on both: day 31 in
    // month 2 of 2024 becomes 29. This also covers a day taken from today that the typed month
    // lacks.
    if (month > 12) month = 12;
    if (year > 9999) year = 9999;
    const int last = QDate(year, month, 1).daysInMonth();
    if (day > last) day = last;
    const QDate completed(year, month, day);
    if (completed != today) text = VelFormatDateTime(VelDateStyleFormat(style), completed);
  }
  // The order matters: year and month are known to be in range before QDate is asked for the
  // length of the month.
  if (year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= QDate(year, month, 1).daysInMonth())
    return QDate(year, month, day);
  if (raiseOnError) throw EVelConvertError(QStringLiteral("Invalid argument to date encode"));
  return {};
}

QVariant ParseTimeText(const QString& format, QString& text, bool complete, bool raiseOnError) {
  if (text.isEmpty()) return {};
  // A part absent from the format counts as 0, but one left blank as -1, which tells an untouched
  // edit from a typed zero.
  int hour = ScanDatePart(format, text, u'H', 0, -1);
  int minute = ScanDatePart(format, text, u'N', 0, -1);
  int second = ScanDatePart(format, text, u'S', 0, -1);
  if (hour < 0 && minute < 0 && second < 0) return {};
  if (complete) {
    // Blank parts rise from -1 to 0 and large ones are cut: hour 8 alone gives 08:00:00, hour 25
    // gives 23. The text is rewritten only if a part changed.
    const int h = qBound(0, hour, 23), m = qBound(0, minute, 59), s = qBound(0, second, 59);
    if (h != hour || m != minute || s != second) {
      hour = h;
      minute = m;
      second = s;
      text = VelFormatDateTime(VelTimeFormat(), QDate(), QTime(hour, minute, second));
    }
  }
  if (hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59)
    return QTime(hour, minute, second);
  if (raiseOnError) throw EVelConvertError(QStringLiteral("Invalid argument to date encode"));
  return {};
}

// Moves pos to the start of the part it lies in: 6 in "YYYY-MM-DD" gives pos 5 and length 2. A
// position on a separator counts for the part behind it, one behind the last character gives
// false.
bool SelectDatePart(const QString& format, int& pos, int& length) {
  pos = qBound(0, pos, int(format.size()));
  if (pos < format.size() && (format[pos] == DateSeparator || format[pos] == TimeSeparator) && pos + 1 < format.size())
    ++pos;
  if (pos >= format.size()) return false;
  const QChar c = format[pos].toUpper();
  if (!QStringLiteral("DHMNSY").contains(c)) return false;
  // Searching from the front works because each letter forms a single run in the formats used
  // here.
  int first = 0;
  while (format[first].toUpper() != c) ++first;
  int run = 0;
  while (first + run < format.size() && format[first + run].toUpper() == c) ++run;
  pos = first;
  length = run;
  return true;
}

QString StepDatePart(const QString& text, const QString& format, bool up, int& pos, int& length) {
  if (!SelectDatePart(format, pos, length)) return text;
  const QChar c = format[pos].toUpper();
  bool ok = false;
  int v = text.mid(pos, length).trimmed().toInt(&ok);
  // A blank part counts as 0: stepping a month up gives 1, and stepping down wraps to 12.
  if (!ok) v = 0;
  int bottom = 0, top = 59;
  switch (c.unicode()) {
    // The limit is 31 whatever the month, so stepping can show a day the month lacks until
    // completion cuts it.
    case u'D': bottom = 1; top = 31; break;
    case u'M': bottom = 1; top = 12; break;
    case u'Y': bottom = 1; top = 9999; break;
    case u'H': bottom = 0; top = 23; break;
    default: break;
  }
  if (up)
    v = v >= top ? bottom : v + 1;
  else
    v = v <= bottom ? top : v - 1;
  QString result = text;
  // Short text is padded first, so the new digits land at the part's own position.
  if (result.size() < pos + length) result = result.leftJustified(pos + length, u' ');
  result.replace(pos, length, QString::number(v).rightJustified(length, u'0', true));
  return result;
}

QChar VelHalfWidth(QChar ch) {
  const ushort u = ch.unicode();
  // The full-width forms lie exactly 0xFEE0 above their ASCII characters: 0xFF11 becomes 0x31, the
  // digit 1. Other characters are returned unchanged.
  return (u >= 0xFF01 && u <= 0xFF5E) ? QChar(ushort(u - 0xFEE0)) : ch;
}
