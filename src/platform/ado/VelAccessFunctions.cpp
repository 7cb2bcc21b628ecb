// The Access functions the system's SQL calls, registered on every SQLite
// connection. Dates are texts "yyyy-MM-dd" or "yyyy-MM-dd hh:mm:ss", as
// the suites store them; a number is taken as an OLE date (days since
// 1899-12-30).
#include "platform/ado/VelAccessFunctions.h"

#include "platform/ado/VelConnection.h"

#include <QDateTime>
#include <QString>
#include <cfenv>
#include <cmath>
#include <limits>
#include <sqlite3.h>

namespace VelAccessFunctionsImpl {

QString ArgText(sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_FLOAT) return QString::number(sqlite3_value_double(v), 'g', 15);
  const char* t = reinterpret_cast<const char*>(sqlite3_value_text(v));
  return t ? QString::fromUtf8(t, sqlite3_value_bytes(v)) : QString();
}

bool IsNull(sqlite3_value* v) { return sqlite3_value_type(v) == SQLITE_NULL; }

void ResultText(sqlite3_context* ctx, const QString& s) {
  const QByteArray b = s.toUtf8();
  sqlite3_result_text(ctx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
}

void TypeMismatch(sqlite3_context* ctx, const char* fn) {
  const QByteArray msg = QStringLiteral("%1：类型不匹配").arg(QLatin1String(fn)).toUtf8();
  sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

void Overflow(sqlite3_context* ctx, const char* fn) {
  const QByteArray msg = QStringLiteral("%1：溢出").arg(QLatin1String(fn)).toUtf8();
  sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// A character count for Left, Right and Mid: counts past any text's length
// act as the length, so they are capped before they become an integer.
qsizetype TextCount(double n) { return n < 1e9 ? qsizetype(n) : qsizetype(1e9); }

// A number from a numeric value or a text that reads as one.
bool ArgNumber(sqlite3_value* v, double& out) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: out = double(sqlite3_value_int64(v)); return true;
    case SQLITE_FLOAT: out = sqlite3_value_double(v); return true;
    case SQLITE_TEXT: {
      bool ok = false;
      out = ArgText(v).trimmed().toDouble(&ok);
      return ok;
    }
    default: return false;
  }
}

void ResultNumber(sqlite3_context* ctx, double d) {
  if (std::floor(d) == d && std::fabs(d) < 9.0e18)
    sqlite3_result_int64(ctx, sqlite3_int64(d));
  else
    sqlite3_result_double(ctx, d);
}

// Access dates run from the year 100 to 9999: a result outside overflows.
bool InDateRange(const QDate& d) { return d.isValid() && d.year() >= 100 && d.year() <= 9999; }

bool ArgDateTime(sqlite3_value* v, QDateTime& dt, bool* hasTime = nullptr) {
  if (hasTime) *hasTime = false;
  const int type = sqlite3_value_type(v);
  if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
    const double serial = sqlite3_value_double(v);
    // Access dates run from the year 100 to 9999; no other number is a date.
    if (!(serial >= -657434.0 && serial < 2958466.0)) return false;
    const double days = std::floor(serial);
    dt = QDateTime(QDate(1899, 12, 30).addDays(qint64(days)), QTime(0, 0)).addMSecs(qint64(std::llround((serial - days) * 86400000.0)));
    if (hasTime) *hasTime = dt.time() != QTime(0, 0);
    return true;
  }
  if (type != SQLITE_TEXT) return false;
  const QByteArray text = QByteArray(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)).trimmed();
  if (VelParseIsoDateTime(text.constData(), int(text.size()), dt)) {
    if (hasTime) *hasTime = text.size() > 10;
    return true;
  }
  // Other separators and one-digit months or days: 2013/3/5, 2013-3-5 10:00
  const QString s = QString::fromUtf8(text).replace(QLatin1Char('/'), QLatin1Char('-'));
  for (const char* f : {"yyyy-M-d H:m:s", "yyyy-M-d H:m", "yyyy-M-d"}) {
    dt = QDateTime::fromString(s, QLatin1String(f));
    if (dt.isValid()) {
      if (hasTime) *hasTime = s.contains(QLatin1Char(':'));
      return true;
    }
  }
  QTime t;
  if (VelParseIsoTime(text.constData(), int(text.size()), t)) {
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

void BadPart(sqlite3_context* ctx, sqlite3_value* v) {
  const QByteArray msg = QStringLiteral("无效的日期间隔：%1").arg(ArgText(v)).toUtf8();
  sqlite3_result_error(ctx, msg.constData(), int(msg.size()));
}

// Weekday 1 = Sunday, as Access counts by default.
int AccessWeekday(const QDate& d) { return d.dayOfWeek() % 7 + 1; }

void FnInt(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "INT");
  ResultNumber(ctx, std::floor(d));
}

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
  if (!(std::fabs(d) < 9.2e18)) return Overflow(ctx, "CINT");
  sqlite3_result_int64(ctx, sqlite3_int64(std::nearbyint(d)));
}

void FnCDbl(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  double d;
  if (!ArgNumber(a[0], d)) return TypeMismatch(ctx, "CDBL");
  sqlite3_result_double(ctx, d);
}

// Val: the leading number of a text, 0 when there is none.
void FnVal(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  const QString s = ArgText(a[0]).trimmed();
  int end = 0;
  while (end < s.size() && (s.at(end).isDigit() || s.at(end) == QLatin1Char('.') ||
                            (end == 0 && (s.at(0) == QLatin1Char('-') || s.at(0) == QLatin1Char('+')))))
    ++end;
  ResultNumber(ctx, s.left(end).toDouble());
}

void FnCDate(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  QDateTime dt;
  bool hasTime = false;
  if (!ArgDateTime(a[0], dt, &hasTime)) return TypeMismatch(ctx, "CDATE");
  ResultDateTime(ctx, dt, hasTime);
}

void FnDatePart(sqlite3_context* ctx, int, sqlite3_value** a) {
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
      return sqlite3_result_int(ctx, (d.dayOfYear() + jan1 - 2) / 7 + 1);
    }
    case Part::Hour: return sqlite3_result_int(ctx, t.hour());
    case Part::Minute: return sqlite3_result_int(ctx, t.minute());
    case Part::Second: return sqlite3_result_int(ctx, t.second());
    case Part::Bad: return BadPart(ctx, a[0]);
  }
}

void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[1]) || IsNull(a[2])) return sqlite3_result_null(ctx);
  QDateTime dt;
  bool hasTime = false;
  double n;
  if (!ArgDateTime(a[2], dt, &hasTime) || !ArgNumber(a[1], n)) return TypeMismatch(ctx, "DATEADD");
  const Part part = ParsePart(a[0]);
  if (part == Part::Bad) return BadPart(ctx, a[0]);
  // No count can stay within the 10,000 years of Access dates past these; a
  // larger one overflows (and would overflow the arithmetic below).
  constexpr double kMaxCount[] = {1e4, 4e4, 1.2e5, 3.7e6, 3.7e6, 3.7e6, 5.3e5, 8.8e7, 5.3e9, 3.2e11};
  if (!(std::fabs(n) <= kMaxCount[int(part)])) return Overflow(ctx, "DATEADD");
  const qint64 k = qint64(std::trunc(n));
  QDateTime r;
  switch (part) {
    case Part::Year: r = dt.addYears(int(k)); break;
    case Part::Quarter: r = dt.addMonths(int(k * 3)); break;
    case Part::Month: r = dt.addMonths(int(k)); break;
    case Part::DayOfYear:
    case Part::Day:
    case Part::Weekday: r = dt.addDays(k); break;
    case Part::Week: r = dt.addDays(k * 7); break;
    case Part::Hour: r = dt.addSecs(k * 3600); break;
    case Part::Minute: r = dt.addSecs(k * 60); break;
    case Part::Second: r = dt.addSecs(k); break;
    case Part::Bad: return BadPart(ctx, a[0]);
  }
  if (!InDateRange(r.date())) return Overflow(ctx, "DATEADD");
  // Like an Access date, midnight shows without its time.
  ResultDateTime(ctx, r, hasTime || r.time() != QTime(0, 0));
}

void FnDateDiff(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[1]) || IsNull(a[2])) return sqlite3_result_null(ctx);
  QDateTime x, y;
  if (!ArgDateTime(a[1], x) || !ArgDateTime(a[2], y)) return TypeMismatch(ctx, "DATEDIFF");
  // Access counts the boundaries of the interval crossed between the two.
  auto secsOf = [](const QDateTime& v, qint64 unit) {
    const qint64 s = qint64(QDate(1899, 12, 30).daysTo(v.date())) * 86400 + v.time().msecsSinceStartOfDay() / 1000;
    return s >= 0 ? s / unit : -((-s + unit - 1) / unit);
  };
  qint64 r = 0;
  switch (ParsePart(a[0])) {
    case Part::Year: r = y.date().year() - x.date().year(); break;
    case Part::Quarter:
      r = (y.date().year() * 4 + (y.date().month() - 1) / 3) - (x.date().year() * 4 + (x.date().month() - 1) / 3);
      break;
    case Part::Month: r = (y.date().year() * 12 + y.date().month()) - (x.date().year() * 12 + x.date().month()); break;
    case Part::DayOfYear:
    case Part::Day: r = x.date().daysTo(y.date()); break;
    case Part::Weekday: r = x.date().daysTo(y.date()) / 7; break;
    case Part::Week: {
      const QDate xs = x.date().addDays(-(AccessWeekday(x.date()) - 1));
      const QDate ys = y.date().addDays(-(AccessWeekday(y.date()) - 1));
      r = xs.daysTo(ys) / 7;
      break;
    }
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
  if (year >= 0 && year <= 99) year += year < 30 ? 2000 : 1900;
  const QDate r = QDate(year, 1, 1).addMonths(int(m) - 1).addDays(qint64(d) - 1);
  if (!InDateRange(r)) return Overflow(ctx, "DATESERIAL");
  ResultText(ctx, r.toString(QStringLiteral("yyyy-MM-dd")));
}

template <int Which>
void FnDateField(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
  QDateTime dt;
  if (!ArgDateTime(a[0], dt)) return TypeMismatch(ctx, "DATE");
  const int values[] = {dt.date().year(), dt.date().month(), dt.date().day(), dt.time().hour(),
                        dt.time().minute(), dt.time().second(), AccessWeekday(dt.date())};
  sqlite3_result_int(ctx, values[Which]);
}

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
  if (!ArgNumber(a[1], start) || !(start >= 1) || (argc > 2 && (!ArgNumber(a[2], len) || !(len >= 0))))
    return TypeMismatch(ctx, "MID");
  ResultText(ctx, ArgText(a[0]).mid(TextCount(start) - 1, argc > 2 ? TextCount(len) : -1));
}

void FnLen(sqlite3_context* ctx, int, sqlite3_value** a) {
  if (IsNull(a[0])) return sqlite3_result_null(ctx);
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
  if (!ArgNumber(a[0], n) || n < 0 || n > 1e6) return TypeMismatch(ctx, "SPACE");
  ResultText(ctx, QString(qsizetype(n), QLatin1Char(' ')));
}

void FnNz(sqlite3_context* ctx, int argc, sqlite3_value** a) {
  if (!IsNull(a[0])) return sqlite3_result_value(ctx, a[0]);
  if (argc > 1) return sqlite3_result_value(ctx, a[1]);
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
  if (!ArgNumber(a[0], d) || d < 0) return TypeMismatch(ctx, "SQR");
  sqlite3_result_double(ctx, std::sqrt(d));
}

struct Fn {
  const char* name;
  int args;
  void (*fn)(sqlite3_context*, int, sqlite3_value**);
  bool deterministic;
};

}  // namespace VelAccessFunctionsImpl

void VelRegisterAccessFunctions(sqlite3* db) {
  using namespace VelAccessFunctionsImpl;
  static const Fn fns[] = {
      {"INT", 1, FnInt, true},           {"FIX", 1, FnFix, true},
      {"CSTR", 1, FnCStr, true},         {"CINT", 1, FnCInt, true},
      {"CLNG", 1, FnCInt, true},         {"CDBL", 1, FnCDbl, true},
      {"CSNG", 1, FnCDbl, true},         {"CCUR", 1, FnCDbl, true},
      {"CDEC", 1, FnCDbl, true},         {"VAL", 1, FnVal, true},
      {"CDATE", 1, FnCDate, true},       {"DATEVALUE", 1, FnCDate, true},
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
      {"ISNULL", 1, FnIsNull, true},     {"SGN", 1, FnSgn, true},
      {"SQR", 1, FnSqr, true},
  };
  for (const Fn& f : fns)
    sqlite3_create_function_v2(db, f.name, f.args, SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0), nullptr,
                               f.fn, nullptr, nullptr, nullptr);
}
