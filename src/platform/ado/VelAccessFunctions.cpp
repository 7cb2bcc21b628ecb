// The Access functions the system's SQL calls, registered on every SQLite
// connection. Dates are texts "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss", as
// the suites store them; a number is taken as an OLE date (days since
// 1899-12-30).
#include "platform/ado/VelAccessFunctions.h"

#include "platform/ado/VelAccessFormat.h"
#include "platform/ado/VelConnection.h"

#include <QDateTime>
#include <QString>
#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace VelAccessFunctionsImpl {

// Fifteen digits hide binary noise: 0.1 + 0.2 reads as 0.3. Null gives an empty string, so
// functions for which Null matters test IsNull first.
QString ArgText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) return QString::number(sqlite3_value_double(v), 'g', 15);
  // The text is fetched before its byte count, because fetching may convert the value and the
  // count must belong to the converted text.
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void ResultText(sqlite3_context* ctx, const QString& s) {
  const QByteArray b = s.toUtf8();
  // SQLITE_TRANSIENT makes SQLite copy the bytes; b is gone once this returns.
  sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

// Sets the SQL error that ends the statement. Being void, it can be returned directly by the
// functions below, which must set no result after it.
void TypeMismatch(sqlite3_context* ctx, const char* fn) {
  const QByteArray msg = QStringLiteral("%1：类型不匹配").arg(QLatin1String(fn)).toUtf8();
  sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// For arguments that read as numbers but lie outside what the function can take or yield.
void Overflow(sqlite3_context* ctx, const char* fn) {
  const QByteArray msg = QStringLiteral("%1：溢出").arg(QLatin1String(fn)).toUtf8();
  sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// A character count for Left, Right and Mid: counts past any text's length
// act as the length, so they are capped before they become an integer.
qsizetype TextCount(double n) { return n < 1e9 ? qsizetype(n) : qsizetype(1e9); }

// A number from a numeric value or a text that reads as one.
bool ArgNumber(sqlite3_value* v, double& out) {
  // Null and blobs are no numbers and give false, so a function that passes Null through has to
  // test for it beforehand.
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = double(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    case SQLITE_TEXT: {
      bool ok = false;
      // Parsed in the C locale: "12.5" with blanks around it is a number, "1,234" is not.
      out = ArgText(v).trimmed().toDouble(&ok);
      return ok;
    }
    default: return false;
  }
}

void ResultNumber(sqlite3_context* ctx, double d) {
  // Whole results become SQL integers, so INT(5.7) shows as 5 and not 5.0. The bound keeps the
  // cast inside 64 bits.
  if (std::floor(d) == d && std::fabs(d) < 9.0e18)
    sqlite3_result_int64(ctx, sqlite3_int64(d));
  else
    sqlite3_result_double(ctx, d);
}

// Access dates run from the year 100 to 9999: a result outside overflows.
bool InDateRange(const QDate& d) { return d.isValid() && d.year() >= 100 && d.year() <= 9999; }

// Tries a day number, then ISO text, then looser date forms, then a time alone. hasTime tells
// whether a time came with the value, which decides how CDATE and DATEADD print it. On false, dt
// holds nothing usable.
bool ArgDateTime(sqlite3_value* v, QDateTime& dt, bool* hasTime = nullptr) {
  if (hasTime) *hasTime = false;
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    const double serial = sqlite3_value_double(v);
    // Access dates run from the year 100 to 9999; no other number is a date.
    if (!(serial >= -657434.0 && serial < 2958466.0)) return false;
    const double days = std::floor(serial);
    // The fraction is the part of the day, rounded to milliseconds: 45000.5 is 2023-03-15 12:00.
    // Adding it to midnight lets a fraction that rounds up to a full day carry into the next.
    dt = QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addMSecs(qint64(std::llround((serial - days) * 86400000.0)));
    if (hasTime) *hasTime = dt.time() != QTime(0, 0);
    return true;
  }
  if (type != SQLITE_TEXT) return false;
  const QByteArray text = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed();
  if (VelParseIsoDateTime(text.constData(), int(text.size()), dt)) {
    // A bare yyyy-MM-dd has ten characters, so anything longer carries a time, even 00:00:00.
    if (hasTime) *hasTime = text.size() > 10;
    return true;
  }
  // Other separators and one-digit months or days: 2013/3/5, 2013-3-5 10:00
  const QString s = QString::fromUtf8(text).replace(QLatin1Char('/'), QLatin1Char('-'));
  // Each form has to match the whole text, so 2013/3/5 10:00 fails the first and is read by the
  // second.
  for (const char* f : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d"}) {
    dt = QDateTime::fromString(s, QLatin1String(f));
    if (dt.isValid()) {
      if (hasTime) *hasTime = s.contains(QLatin1Char(':'));
      return true;
    }
  }
  QTime t;
  if (VelParseIsoTime(text.constData(), int(text.size()), t)) {
    // A time alone lies on day zero, the same day on which VelAccessFormat shows only the time for
    // "general date".
    dt = QDateTime(QDate(1899, 12, 30), t);
    if (hasTime) *hasTime = true;
    return true;
  }
  return false;
}

void ResultDateTime(sqlite3_context* ctx, const QDateTime& dt, bool withTime) {
  ResultText(ctx, dt.toString(withTime ? QStringLiteral("yyyy-MM-dd hh:mm:ss") : QStringLiteral("yyyy-MM-dd")));
}

// Access interval names: yyyy q m y d w ww h n s.
enum class Part { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second, Bad };

// Case and outer blanks are ignored; m is the month and n the minute. The order of Part's values
// is also the index into the limits in FnDateAdd, so both must change together.
Part ParsePart(sqlite3_value* v) {
  const QString p = ArgText(v).trimmed().toLower();
  if (p == QLatin1String("yyyy")) return Part::Year;
  if (p == QLatin1String("q")) return Part::Quarter;
  if (p == QLatin1String("m")) return Part::Month;
  if (p == QLatin1String("y")) return Part::DayOfYear;
  if (p == QLatin1String("d")) return Part::Day;
  if (p == QLatin1String("w")) return Part::Weekday;
  if (p == QLatin1String("ww")) return Part::Week;
  if (p == QLatin1String("h")) return Part::Hour;
  if (p == QLatin1String("n")) return Part::Minute;
  if (p == QLatin1String("s")) return Part::Second;
  return Part::Bad;
}

// Names the interval as the caller wrote it, not the trimmed and lowered form that was compared.
void BadPart(sqlite3_context* ctx, sqlite3_value* v) {
  const QByteArray msg = QStringLiteral("无效的日期间隔：%1").arg(ArgText(v)).toUtf8();
  sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// Weekday 1 = Sunday, as Access counts by default.
int AccessWeekday(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

// Rounds down, so INT(-2.5) is -3, where FIX gives -2.
void FnInt(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "INT");
  ResultNumber(ctx, std::floor(d));
}

// Cuts towards zero, so it differs from INT only for negative fractions.
void FnFix(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "FIX");
  ResultNumber(ctx, std::trunc(d));
}

void FnCStr(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, ArgText(a[0]));
}

// CInt/CLng: to the nearest integer, halves to the even one (as Access).
void FnCInt(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "CINT");
  // Checked before the cast, which is undefined for a double outside 64 bits. Written as a
  // negation so that NaN is caught as well.
  if (!(std::fabs(d) < 9.2e18)) return Overflow(ctx, "CINT");
  // nearbyint follows the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5
  // gives 4.
  sqlite3_result_int64(ctx, sqlite3_int64(std::nearbyint(d)));
}

// Round(x[, n]): halves go to the even digit, as in Access.
void FnRound(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double x, n = 0;
  // n may be 0 to 15, about as many decimal digits as a double holds; a fraction in n is cut off.
  if (!ArgNumber(a[0], x) || (argc > 1 && !ArgNumber(a[1], n)) || n < 0 || n > 15) return TypeMismatch(ctx, "ROUND");
  const double p = std::pow(10.0, std::trunc(n));
  const double scaled = x * p;
  // With floor the fraction lies in 0 to 1 for negative values too: -2.5 gives lower -3 and frac
  // 0.5, and as -3 is odd the result is -2.
  const double lower = std::floor(scaled);
  const double frac = scaled - lower;
  // A half up to the last digits a double keeps counts as a half.
  double r;
  // The tolerance grows with the value because a double's error does. ROUND(1.005, 2) scales to
  // 100.49999999999999, which counts as a half; 100 is even, so the result is 1.
  if (std::fabs(frac - 0.5) <= 1e-9 * std::max(1.0, std::fabs(scaled)))
    r = std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
  else
    r = std::round(scaled);
  r /= p;
  // An integer rounded to no decimals stays an integer; every other result is a real number.
  if (n == 0 && sqlite3_value_type(a[0]) == SQLITE_INTEGER) return sqlite3_result_int64(ctx, sqlite3_int64(r));
  sqlite3_result_double(ctx, r);
}

// Always yields a real number, unlike ResultNumber. That matters for division: SQLite computes 5 /
// 2 as 2, but CDBL(5) / 2 as 2.5. CSNG, CCUR and CDEC are registered on it too.
void FnCDbl(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "CDBL");
  sqlite3_result_double(ctx, d);
}

// Val: the leading number of a text, 0 when there is none. Blanks inside
// are skipped; an exponent and &H (hex) or &O (octal) numbers are read.
void FnVal(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  QString s = ArgText(a[0]);
  // Blanks go first, so "12 34 kg" reads as 1234.
  s.remove(QLatin1Char(' ')).remove(QLatin1Char('\t')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
  if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
    const bool hex = s.at(1).toUpper() == QLatin1Char('H');
    // Takes digits of the base up to the first other character: "&H1F" gives 31. With no digit
    // after the prefix the result is 0.
    int end = 2;
    while (end < s.size() && (hex ? s.at(end).isDigit() || QStringLiteral("abcdefABCDEF").contains(s.at(end))
                                  : (s.at(end) >= QLatin1Char('0') && s.at(end) <= QLatin1Char('7'))))
      ++end;
    return ResultNumber(ctx, double(s.mid(2, end - 2).toLongLong(nullptr, hex ? 16 : 8)));
  }
  int end = 0;
  if (end < s.size() && (s.at(end) == QLatin1Char('-') || s.at(end) == QLatin1Char('+'))) ++end;
  bool point = false;
  // A second point ends the number, so "1.2.3" gives 1.2.
  while (end < s.size() && (s.at(end).isDigit() || (!point && s.at(end) == QLatin1Char('.')))) {
    point = point || s.at(end) == QLatin1Char('.');
    ++end;
  }
  if (end < s.size() && (s.at(end) == QLatin1Char('e') || s.at(end) == QLatin1Char('E') ||
                         s.at(end) == QLatin1Char('d') || s.at(end) == QLatin1Char('D'))) {
    int k = end + 1;
    if (k < s.size() && (s.at(k) == QLatin1Char('-') || s.at(k) == QLatin1Char('+'))) ++k;
    // The exponent counts only when a digit follows; "3em" therefore stays 3.
    if (k < s.size() && s.at(k).isDigit()) {
      while (k < s.size() && s.at(k).isDigit()) ++k;
      s[end] = QLatin1Char('e');
      end = k;
    }
  }
  ResultNumber(ctx, s.left(end).toDouble());
}

void FnCDate(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  QDateTime dt;
  bool hasTime = false;
  if (!ArgDateTime(a[0], dt, &hasTime)) return TypeMismatch(ctx, "CDATE");
  // The time is printed only if one was given: CDATE('2013/3/5') gives 2013-03-05.
  ResultDateTime(ctx, dt, hasTime);
}

void FnDateValue(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  QDateTime dt;
  if (!ArgDateTime(a[0], dt)) return TypeMismatch(ctx, "DATEVALUE");
  // Drops the time, whichever form the argument had.
  ResultText(ctx, dt.date().toString(QStringLiteral("yyyy-MM-dd")));
}

void FnTimeValue(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  QDateTime dt;
  // Uppercased to suit the AM/PM forms tried next.
  QString text = ArgText(a[0]).trimmed().toUpper();
  QTime tm;
  // The first form that fits is kept, the rest being skipped once tm is valid: "3:05 pm" fails
  // both 24-hour forms and gives 15:05:00.
  for (const char* f : {"H:m:s", "H:m", "h:m:s AP", "h:m AP", "h:m:sAP", "h:mAP"})
    if (!tm.isValid()) tm = QTime::fromString(text, QLatin1String(f));
  if (!tm.isValid()) {
    // Takes the time of a full date or a day number: 0.5 gives 12:00:00.
    if (!ArgDateTime(a[0], dt)) return TypeMismatch(ctx, "TIMEVALUE");
    tm = dt.time();
  }
  ResultText(ctx, tm.toString(QStringLiteral("hh:mm:ss")));
}

// Null arguments are a type mismatch here, not a Null result.
void FnTimeSerial(sqlite3_context* ctx, int, sqlite3_value** a) {
  double h, m, sec;
  if (!ArgNumber(a[0], h) || !ArgNumber(a[1], m) || !ArgNumber(a[2], sec)) return TypeMismatch(ctx, "TIMESERIAL");
  // The limit is that of a 16-bit integer, and it keeps the sum of seconds small.
  for (const double x : {h, m, sec})
    if (!(std::fabs(x) <= 32767)) return Overflow(ctx, "TIMESERIAL");
  // Values beyond their range carry over, as in Access; within one day.
  qint64 total = qint64(h) * 3600 + qint64(m) * 60 + qint64(sec);
  // % keeps the sign in C++, hence the second step: TIMESERIAL(0, -30, 0) is -1800, which becomes
  // 84600, or 23:30:00.
  total = ((total % 86400) + 86400) % 86400;
  ResultText(ctx, QTime(0, 0).addSecs(int(total)).toString(QStringLiteral("hh:mm:ss")));
}

// Switch(cond1, value1, cond2, value2, ...): the value of the first true
// condition, Null when none is.
void FnSwitch(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  // Registered for any number of arguments, so the pairing has to be checked here.
  if (argc % 2 != 0) {
    sqlite3_result_error(ctx, "SWITCH：参数个数必须成对", -1);
    return;
  }
  for (int k = 0; k + 1 < argc; k += 2) {
    double d;
    // A condition that is Null or no number counts as false instead of raising an error.
    if (!IsNull(a[k]) && ArgNumber(a[k], d) && d != 0) return sqlite3_result_value(ctx, a[k + 1]);
  }
  sqlite3_result_null(ctx);
}

// Choose(index, v1, v2, ...): Null outside 1..n.
void FnChoose(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  double d;
  if (argc < 2 || IsNull(a[0]) || !ArgNumber(a[0], d)) return sqlite3_result_null(ctx);
  // The fraction is cut off, so 2.9 picks the second value.
  const int k = int(std::trunc(d));
  // argc counts the index too, so the last valid k is argc - 1, and a[k] is directly the k-th
  // value.
  if (k < 1 || k >= argc) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, a[k]);
}

// InStr([start, ]text, sought[, compare]): compare 0 is binary, otherwise
// (and by default in queries) capitals are ignored.
void FnInStr(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  // With three or more arguments the start comes first and shifts the two texts by one; first is
  // the position of the searched text.
  int first = 0;
  qsizetype start = 1;
  if (argc >= 3) {
    double d;
    if (IsNull(a[0])) return TypeMismatch(ctx, "INSTR");
    if (!ArgNumber(a[0], d) || !(d >= 1)) return TypeMismatch(ctx, "INSTR");
    start = TextCount(d);
    first = 1;
  }
  if (IsNull(a[first]) || IsNull(a[first + 1])) return sqlite3_result_null(ctx);
  Qt::CaseSensitivity cs = Qt::CaseInsensitive;
  if (argc == 4) {
    double c;
    if (!ArgNumber(a[3], c)) return TypeMismatch(ctx, "INSTR");
    cs = c == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive;
  }
  const QString text = ArgText(a[first]);
  const QString sought = ArgText(a[first + 1]);
  // Comes before the test for an empty sought text, so an empty text gives 0 even when nothing is
  // sought.
  if (start > text.size()) return sqlite3_result_int(ctx, 0);
  if (sought.isEmpty()) return sqlite3_result_int64(ctx, start);
  // Access counts from 1 and Qt from 0, and Qt's -1 for no match turns into 0: INSTR(2, 'abcabc',
  // 'A') searches from index 1, finds 3 and gives 4.
  sqlite3_result_int64(ctx, text.indexOf(sought, start - 1, cs) + 1);
}

// InStrRev(text, sought[, start[, compare]]): the last place at or before start.
void FnInStrRev(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (IsNull(a[0]) || IsNull(a[1])) return sqlite3_result_null(ctx);
  const QString text = ArgText(a[0]);
  const QString sought = ArgText(a[1]);
  double start = -1, c = 1;
  // -1, also the default, means from the end of the text; 0 and anything below -1 are refused.
  if (argc > 2 && (!ArgNumber(a[2], start) || start == 0 || start < -1)) return TypeMismatch(ctx, "INSTRREV");
  if (argc > 3 && !ArgNumber(a[3], c)) return TypeMismatch(ctx, "INSTRREV");
  const qsizetype from = start < 0 ? text.size() : TextCount(start);
  if (from > text.size()) return sqlite3_result_int(ctx, 0);
  if (sought.isEmpty()) return sqlite3_result_int64(ctx, from);
  // Qt wants the last index where a match may begin, so the length is taken off and the match ends
  // by start: 'c' in 'abcabc' from 5 searches back from index 4 and gives 3.
  const qsizetype at = text.lastIndexOf(sought, from - sought.size(), c == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
  // A negative index would make Qt count from the end of the text, so that result is discarded
  // when sought is longer than the part searched.
  sqlite3_result_int64(ctx, from - sought.size() < 0 ? 0 : at + 1);
}

// StrComp(a, b[, compare]): -1, 0 or 1; capitals ignored unless compare is 0.
void FnStrComp(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (IsNull(a[0]) || IsNull(a[1])) return sqlite3_result_null(ctx);
  double c = 1;
  if (argc > 2 && !ArgNumber(a[2], c)) return TypeMismatch(ctx, "STRCOMP");
  const int r = QString::compare(ArgText(a[0]), ArgText(a[1]), c == 0 ? Qt::CaseSensitive : Qt::CaseInsensitive);
  // Only the sign of QString::compare is defined, so it is reduced to -1, 0 or 1.
  sqlite3_result_int(ctx, r < 0 ? -1 : (r > 0 ? 1 : 0));
}

// The words true and false are tested before numbers, which they would fail as. True is -1, as
// Access stores it.
void FnCBool(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  const QString t = ArgText(a[0]).trimmed();
  if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return sqlite3_result_int(ctx, -1);
  if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return sqlite3_result_int(ctx, 0);
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "CBOOL");
  sqlite3_result_int(ctx, d != 0 ? -1 : 0);
}

// Str(n): a number with a leading blank for its sign when positive.
void FnStr(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "STR");
  const QString t = QString::number(d, 'g', 15);
  // Zero gets the blank as well: STR(0) is " 0".
  ResultText(ctx, d >= 0 ? QLatin1Char(' ') + t : t);
}

// String(n, c): c (a character or a character code) n times.
void FnString(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0]) || IsNull(a[1])) return sqlite3_result_null(ctx);
  double n;
  // The cap of a million keeps one call from asking for an enormous text.
  if (!ArgNumber(a[0], n) || n < 0 || n > 1e6) return TypeMismatch(ctx, "STRING");
  QChar c;
  if (sqlite3_value_type(a[1]) == SQLITE_INTEGER || sqlite3_value_type(a[1]) == SQLITE_FLOAT) {
    // The code is cut to 16 bits, one QChar: STRING(3, 42) gives "***".
    c = QChar(char16_t(sqlite3_value_int(a[1]) & 0xFFFF));
  } else {
    const QString t = ArgText(a[1]);
    if (t.isEmpty()) return TypeMismatch(ctx, "STRING");
    // Only the first character of a longer text is repeated.
    c = t.at(0);
  }
  ResultText(ctx, QString(qsizetype(n), c));
}

void FnDatePart(sqlite3_context* ctx, int, sqlite3_value** a) {
  // Tested before the interval name is read, so a Null date gives Null even with an unknown
  // interval.
  if (IsNull(a[1])) return sqlite3_result_null(ctx);
  QDateTime dt;
  if (!ArgDateTime(a[1], dt)) return TypeMismatch(ctx, "DATEPART");
  const QDate d = dt.date();
  const QTime t = dt.time();
  switch (ParsePart(a[0])) {
    case Part::Year: return sqlite3_result_int(ctx, d.year());
    case Part::Quarter: return sqlite3_result_int(ctx, (d.month() - 1) / 3 + 1);
    case Part::Month: return sqlite3_result_int(ctx, d.month());
    case Part::DayOfYear: return sqlite3_result_int(ctx, d.dayOfYear());
    case Part::Day: return sqlite3_result_int(ctx, d.day());
    case Part::Weekday: return sqlite3_result_int(ctx, AccessWeekday(d));
    case Part::Week: {
      // Week 1 holds January 1; weeks start on Sunday.
      const int jan1 = AccessWeekday(QDate(d.year(), 1, 1));
      // Same formula as ww in FormatDate; keep the two in step. 2022 began on a Saturday (7), so
      // January 2 gives (2 + 7 - 2) / 7 + 1 = 2.
      return sqlite3_result_int(ctx, (d.dayOfYear() + jan1 - 2) / 7 + 1);
    }
    case Part::Hour: return sqlite3_result_int(ctx, t.hour());
    case Part::Minute: return sqlite3_result_int(ctx, t.minute());
    case Part::Second: return sqlite3_result_int(ctx, t.second());
    case Part::Bad: return BadPart(ctx, a[0]);
  }
}

// Takes interval, count and date in that order, moves the date, then checks that it is still in
// range.
void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[1]) || IsNull(a[2])) return sqlite3_result_null(ctx);
  QDateTime dt;
  bool hasTime = false;
  double n;
  if (!ArgDateTime(a[2], dt, &hasTime) || !ArgNumber(a[1], n)) return TypeMismatch(ctx, "DATEADD");
  const Part part = ParsePart(a[0]);
  // Has to come before the limits are read: Bad is the eleventh value and the table has ten
  // entries.
  if (part == Part::Bad) return BadPart(ctx, a[0]);
  // No count can stay within the 10,000 years of Access dates past these; a
  // larger one overflows (and would overflow the arithmetic below).
  constexpr double kMaxCount[] = {1e4, 4e4, 1.2e5, 3.7e6, 3.7e6, 3.7e6, 5.3e5, 8.8e7, 5.3e9, 3.2e11};
  if (!(std::fabs(n) <= kMaxCount[int(part)])) return Overflow(ctx, "DATEADD");
  // Fractions of a count are dropped, so 1.9 months add one.
  const qint64 k = qint64(std::trunc(n));
  QDateTime r;
  switch (part) {
    case Part::Year: r = dt.addYears(int(k)); break;
    case Part::Quarter: r = dt.addMonths(int(k * 3)); break;
    // Qt moves to the last day of a shorter month: 2024-01-31 plus one month is 2024-02-29.
    case Part::Month: r = dt.addMonths(int(k)); break;
    case Part::DayOfYear:
    case Part::Day:
    // All three intervals add plain days; w does not skip weekends.
    case Part::Weekday: r = dt.addDays(k); break;
    case Part::Week: r = dt.addDays(k * 7); break;
    case Part::Hour: r = dt.addSecs(k * 3600); break;
    case Part::Minute: r = dt.addSecs(k * 60); break;
    case Part::Second: r = dt.addSecs(k); break;
    case Part::Bad: return BadPart(ctx, a[0]);
  }
  // One day after 9999-12-31 ends here as an overflow.
  if (!InDateRange(r.date())) return Overflow(ctx, "DATEADD");
  // Like an Access date, midnight shows without its time.
  ResultDateTime(ctx, r, hasTime || r.time() != QTime(0, 0));
}

// Counts from the second argument to the third, so the result is negative when the third is
// earlier.
void FnDateDiff(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[1]) || IsNull(a[2])) return sqlite3_result_null(ctx);
  QDateTime x, y;
  if (!ArgDateTime(a[1], x) || !ArgDateTime(a[2], y)) return TypeMismatch(ctx, "DATEDIFF");
  // Access counts the boundaries of the interval crossed between the two.
  auto secsOf = [](const QDateTime& v, qint64 unit) {
    // Built from the calendar day and the clock time, so changes to daylight saving time do not
    // shift the count.
    const qint64 s = qint64(QDate(1899, 12, 30).daysTo(v.date())) * 86400 + v.time().msecsSinceStartOfDay() / 1000;
    // Division in C++ cuts towards zero; before day zero it has to go down instead. One second
    // before it, in hours, gives -((1 + 3599) / 3600) = -1.
    return s >= 0 ? s / unit : -((-s + unit - 1) / unit);
  };
  qint64 r = 0;
  switch (ParsePart(a[0])) {
    // Only the year numbers count: 2023-12-31 to 2024-01-01 is 1.
    case Part::Year: r = y.date().year() - x.date().year(); break;
    case Part::Quarter:
      // Numbers the quarters in one row: the last of 2023 is 8095 and the first of 2024 is 8096,
      // one apart.
      r = (y.date().year() * 4 + (y.date().month() - 1) / 3) - (x.date().year() * 4 + (x.date().month() - 1) / 3);
      break;
    case Part::Month: r = (y.date().year() * 12 + y.date().month()) - (x.date().year() * 12 + x.date().month()); break;
    case Part::DayOfYear:
    case Part::Day: r = x.date().daysTo(y.date()); break;
    // Counts full spans of seven days from the first date, unlike ww below: ten days give 1.
    case Part::Weekday: r = x.date().daysTo(y.date()) / 7; break;
    case Part::Week: {
      // Both dates go back to their Sunday, so the Sundays passed are counted: Saturday 2024-01-06
      // to Sunday 2024-01-07 is 1, though only a day apart.
      const QDate xs = x.date().addDays(-(AccessWeekday(x.date()) - 1));
      const QDate ys = y.date().addDays(-(AccessWeekday(y.date()) - 1));
      r = xs.daysTo(ys) / 7;
      break;
    }
    // Subtracts the numbers of whole hours, so 10:59 to 11:01 is 1.
    case Part::Hour: r = secsOf(y, 3600) - secsOf(x, 3600); break;
    case Part::Minute: r = secsOf(y, 60) - secsOf(x, 60); break;
    case Part::Second: r = secsOf(y, 1) - secsOf(x, 1); break;
    case Part::Bad: return BadPart(ctx, a[0]);
  }
  sqlite3_result_int64(ctx, r);
}

void FnDateSerial(sqlite3_context* ctx, int, sqlite3_value** a) {
  double y, m, d;
  if (!ArgNumber(a[0], y) || !ArgNumber(a[1], m) || !ArgNumber(a[2], d)) return TypeMismatch(ctx, "DATESERIAL");
  // Its arguments are Access integers.
  for (const double x : {y, m, d})
    if (!(std::fabs(x) <= 32767)) return Overflow(ctx, "DATESERIAL");
  // Years 0 to 99 are two-digit years (1930 to 2029); months and days
  // beyond their range roll over, as in Access.
  int year = int(y);
  // 29 becomes 2029 and 30 becomes 1930.
  if (year >= 0 && year <= 99) year += year < 30 ? 2000 : 1900;
  // Starts on January 1 so that adding months cannot shorten the day; the days come last.
  // DATESERIAL(2024, 3, 0) goes to March 1 and back one day, to 2024-02-29.
  const QDate r = QDate(year, 1, 1).addMonths(int(m) - 1).addDays(qint64(d) - 1);
  if (!InDateRange(r)) return Overflow(ctx, "DATESERIAL");
  ResultText(ctx, r.toString(QStringLiteral("yyyy-MM-dd")));
}

// Which is the index into values, and the table in VelRegisterAccessFunctions relies on that
// order: 0 is the year, 6 the weekday.
template <int Which>
void FnDateField(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  QDateTime dt;
  if (!ArgDateTime(a[0], dt)) return TypeMismatch(ctx, "DATE");
  const int values[] = {dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                        dt.time().minute(), dt.time().second(), AccessWeekday(dt.date())};
  sqlite3_result_int(ctx, values[Which]);
}

// Local clock time in the stored form, so it compares correctly as text with stored dates that
// carry a time.
void FnNow(sqlite3_context* ctx, int, sqlite3_value**) {
  ResultText(ctx, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}
void FnDate(sqlite3_context* ctx, int, sqlite3_value**) {
  ResultText(ctx, QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}
void FnTime(sqlite3_context* ctx, int, sqlite3_value**) {
  ResultText(ctx, QTime::currentTime().toString(QStringLiteral("hh:mm:ss")));
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double n;
  // A Null count is no number and ends as a type mismatch, while a Null text has already given
  // Null.
  if (!ArgNumber(a[1], n) || !(n >= 0)) return TypeMismatch(ctx, "LEFT");
  ResultText(ctx, ArgText(a[0]).left(TextCount(n)));
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double n;
  if (!ArgNumber(a[1], n) || !(n >= 0)) return TypeMismatch(ctx, "RIGHT");
  ResultText(ctx, ArgText(a[0]).right(TextCount(n)));
}

void FnMid(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double start, len = -1;
  // The start counts from 1, so 0 is refused; a length of 0 is allowed and gives an empty text.
  if (!ArgNumber(a[1], start) || !(start >= 1) || (argc > 2 && (!ArgNumber(a[2], len) || !(len >= 0))))
    return TypeMismatch(ctx, "MID");
  // Shifts the start to Qt's count from 0, where a length of -1 means up to the end: MID('abcdef',
  // 2, 3) gives bcd.
  ResultText(ctx, ArgText(a[0]).mid(TextCount(start) - 1, argc > 2 ? TextCount(len) : -1));
}

void FnLen(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  // Counts UTF-16 units of the text form, so LEN(1234) is 4.
  sqlite3_result_int(ctx, int(ArgText(a[0]).size()));
}

void FnUCase(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, ArgText(a[0]).toUpper());
}

void FnLCase(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  ResultText(ctx, ArgText(a[0]).toLower());
}

void FnSpace(sqlite3_context* ctx, int, sqlite3_value** a) {
  double n;
  // A Null count is a type mismatch here too; the cap is the same as for STRING.
  if (!ArgNumber(a[0], n) || n < 0 || n > 1e6) return TypeMismatch(ctx, "SPACE");
  ResultText(ctx, QString(qsizetype(n), QLatin1Char(' ')));
}

void FnNz(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  // Hands the value on with its type unchanged.
  if (!IsNull(a[0])) return sqlite3_result_value(ctx, a[0]);
  if (argc > 1) return sqlite3_result_value(ctx, a[1]);
  // Without a substitute Null turns into an empty text, not 0, so sums should pass one: NZ(x, 0).
  // The literal outlives the call, so SQLite need not copy it.
  sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
}

// Access IsNull(x): True (-1) or False (0).
void FnIsNull(sqlite3_context* ctx, int, sqlite3_value** a) { sqlite3_result_int(ctx, IsNull(a[0]) ? -1 : 0); }

void FnSgn(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "SGN");
  sqlite3_result_int(ctx, d > 0 ? 1 : (d < 0 ? -1 : 0));
}

void FnSqr(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  // A negative argument is reported as a type mismatch, before sqrt could yield NaN.
  if (!ArgNumber(a[0], d) || d < 0) return TypeMismatch(ctx, "SQR");
  sqlite3_result_double(ctx, std::sqrt(d));
}

void FnFormat(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  std::optional<double> number;
  std::optional<QDateTime> date;
  double d;
  // Offers each reading the value has and leaves the choice to the pattern: 45000 is both, giving
  // 2023-03-15 under yyyy-mm-dd and 45000.0 under 0.0.
  if (ArgNumber(a[0], d)) number = d;
  QDateTime dt;
  if (ArgDateTime(a[0], dt)) date = dt;
  const QString pattern = argc > 1 && !IsNull(a[1]) ? ArgText(a[1]) : QString();
  const std::optional<QString> text = VelAccessFormat(ArgText(a[0]), number, date, pattern);
  // An unsupported pattern becomes an SQL error that names it, so it cannot pass for a formatted
  // value.
  if (!text) {
    const QByteArray msg = QStringLiteral("不支持的 SQL 语法：Format 格式“%1”").arg(pattern).toUtf8();
    return sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
  }
  ResultText(ctx, *text);
}

// First and Last: the value of the first and the last row read.
struct FirstLast {
  // A copy owned by this state: it is released when replaced by the next row or after the result
  // is handed over. SQLite hands out the state filled with zeros and runs no constructor, so the
  // struct must stay plain data.
  sqlite3_value* value;
  // Kept apart from the value so that the first row counts even when it holds Null.
  bool seen;
};
// One step for both: FIRST ignores the rows after its first, LAST replaces its copy on each. Which
// row is first depends on the order SQLite reads them in.
template <bool Last>
void AggFirstLastStep(sqlite3_context* ctx, int, sqlite3_value** a) {
  auto* st = static_cast<FirstLast*>(sqlite3_aggregate_context(ctx, sizeof(FirstLast)));
  if (!st) return;
  if (st->seen && !Last) return;
  // Freeing a null pointer does nothing, so the first row needs no special case.
  sqlite3_value_free(st->value);
  // The argument is valid only during this call, so a copy has to be kept.
  st->value = sqlite3_value_dup(a[0]);
  st->seen = true;
}
void AggFirstLastFinal(sqlite3_context* ctx) {
  // Size 0 asks for the existing state without creating one; a group without rows yields a null
  // pointer, and so Null.
  auto* st = static_cast<FirstLast*>(sqlite3_aggregate_context(ctx, 0));
  if (!st || !st->value) return sqlite3_result_null(ctx);
  sqlite3_result_value(ctx, st->value);
  // Freed only after sqlite3_result_value, which has made its own copy by then.
  sqlite3_value_free(st->value);
  st->value = nullptr;
}

// StDev, StDevP, Var, VarP over the values that are not Null (Welford).
struct Moments {
  // Counts only values that were used; Null and non-numeric rows are left out.
  qint64 n;
  // m2 is the sum of squared distances from the mean so far. All three fields rely on starting at
  // zero, which SQLite's fresh state gives.
  double mean, m2;
};
void AggMomentsStep(sqlite3_context* ctx, int, sqlite3_value** a) {
  auto* st = static_cast<Moments*>(sqlite3_aggregate_context(ctx, sizeof(Moments)));
  double x;
  if (!st || IsNull(a[0]) || !ArgNumber(a[0], x)) return;
  ++st->n;
  // The distance is taken before the mean moves and again after it, and m2 needs both. For 2, 4, 6
  // the mean goes 2, 3, 4 and m2 goes 0, 2, 8.
  const double delta = x - st->mean;
  st->mean += delta / double(st->n);
  st->m2 += delta * (x - st->mean);
}
template <bool Population, bool Root>
void AggMomentsFinal(sqlite3_context* ctx) {
  auto* st = static_cast<Moments*>(sqlite3_aggregate_context(ctx, 0));
  const qint64 n = st ? st->n : 0;
  // A sample needs two values and a population one, or the division below would be by zero. It
  // also stops a null st from being read.
  if (n < (Population ? 1 : 2)) return sqlite3_result_null(ctx);
  // With m2 = 8 from 2, 4, 6, VAR is 8 / 2 = 4 and VARP is 8 / 3; STDEV is the root, 2.
  const double v = st->m2 / double(Population ? n : n - 1);
  sqlite3_result_double(ctx, Root ? std::sqrt(v) : v);
}

struct Fn {
  const char* name;
  // The exact number of arguments, or -1 for any, in which case the function checks argc itself.
  int args;
  void (*fn)(sqlite3_context*, int, sqlite3_value**);
  // False for the clock functions, whose result changes between calls; SQLite may compute a
  // deterministic call once and reuse it.
  bool deterministic;
};

}  // namespace VelAccessFunctionsImpl

// Functions belong to a single connection, so each connection has to be passed through here before
// its SQL can use them.
void VelRegisterAccessFunctions(sqlite3* db) {
  using namespace VelAccessFunctionsImpl;
  // A name has one row for each argument count it accepts, and each function may index only the
  // arguments its rows promise. DATE and TIME are taken over only without arguments; with
  // arguments SQLite's own still answer.
  static const Fn fns[] = {
      {"INT", 1, FnInt, true},           {"FIX", 1, FnFix, true},
      {"CSTR", 1, FnCStr, true},         {"CINT", 1, FnCInt, true},
      {"CLNG", 1, FnCInt, true},         {"CDBL", 1, FnCDbl, true},
      {"CSNG", 1, FnCDbl, true},         {"CCUR", 1, FnCDbl, true},
      {"CDEC", 1, FnCDbl, true},         {"VAL", 1, FnVal, true},
      {"CDATE", 1, FnCDate, true},       {"DATEVALUE", 1, FnDateValue, true},
      {"TIMEVALUE", 1, FnTimeValue, true}, {"TIMESERIAL", 3, FnTimeSerial, true},
      {"SWITCH", -1, FnSwitch, true},    {"CHOOSE", -1, FnChoose, true},
      {"vel_instr", 2, FnInStr, true},   {"vel_instr", 3, FnInStr, true},
      {"vel_instr", 4, FnInStr, true},   {"CBOOL", 1, FnCBool, true},
      {"STR", 1, FnStr, true},           {"STRING", 2, FnString, true},
      {"ROUND", 1, FnRound, true},       {"ROUND", 2, FnRound, true},
      {"INSTRREV", 2, FnInStrRev, true}, {"INSTRREV", 3, FnInStrRev, true},
      {"INSTRREV", 4, FnInStrRev, true}, {"STRCOMP", 2, FnStrComp, true},
      {"STRCOMP", 3, FnStrComp, true},
      {"vel_format", 1, FnFormat, true}, {"vel_format", 2, FnFormat, true},
      {"DATEPART", 2, FnDatePart, true}, {"DATEADD", 3, FnDateAdd, true},
      {"DATEDIFF", 3, FnDateDiff, true}, {"DATESERIAL", 3, FnDateSerial, true},
      {"YEAR", 1, FnDateField<0>, true}, {"MONTH", 1, FnDateField<1>, true},
      {"DAY", 1, FnDateField<2>, true},  {"HOUR", 1, FnDateField<3>, true},
      {"MINUTE", 1, FnDateField<4>, true}, {"SECOND", 1, FnDateField<5>, true},
      {"WEEKDAY", 1, FnDateField<6>, true}, {"NOW", 0, FnNow, false},
      {"DATE", 0, FnDate, false},        {"TIME", 0, FnTime, false},
      {"vel_left", 2, FnLeft, true},     {"vel_right", 2, FnRight, true},
      {"MID", 2, FnMid, true},           {"MID", 3, FnMid, true},
      {"LEN", 1, FnLen, true},           {"UCASE", 1, FnUCase, true},
      {"LCASE", 1, FnLCase, true},       {"SPACE", 1, FnSpace, true},
      {"NZ", 1, FnNz, true},             {"NZ", 2, FnNz, true},
      {"vel_isnull", 1, FnIsNull, true},     {"SGN", 1, FnSgn, true},
      {"SQR", 1, FnSqr, true},
  };
  for (const Fn& f : fns)
    sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), nullptr,
                               f.fn, nullptr, nullptr, nullptr);
  struct Agg {
    const char* name;
    void (*step)(sqlite3_context*, int, sqlite3_value**);
    void (*final)(sqlite3_context*);
  };
  // Aggregates pair a step with a final that read the same state struct; mixing FirstLast with
  // Moments would misread the memory. The four statistics differ only in the template flags of
  // their final.
  static const Agg aggs[] = {
      {"FIRST", AggFirstLastStep<false>, AggFirstLastFinal},
      {"LAST", AggFirstLastStep<true>, AggFirstLastFinal},
      {"STDEV", AggMomentsStep, AggMomentsFinal<false, true>},
      {"STDEVP", AggMomentsStep, AggMomentsFinal<true, true>},
      {"VAR", AggMomentsStep, AggMomentsFinal<false, false>},
      {"VARP", AggMomentsStep, AggMomentsFinal<true, false>},
  };
  for (const Agg& g : aggs)
    sqlite3_create_function_v2(db, g.name, 1, SQLITE_UTF8, nullptr, nullptr, g.step, g.final, nullptr);
}
