#pragma once
// The day and time rules of attendance, shared by the desktop's generators
// and the business server's checks: what kind of day a work calendar gives a
// date, where a shift's start, end and rest fall for a working day, and the
// punch clock's seconds. Nothing here knows a time zone: dates and times are
// taken as written, so no shift grows or shrinks across a clock change.
#include <QDate>
#include <QList>
#include <QString>
#include <QTime>

#include <array>
#include <optional>

// One row of the holiday queries: first and last day of the holiday
// ("yyyy-MM-dd", a time after the date is ignored) and its name.
struct TVelHolidayRow {
  QString dBegDate;
  QString dEndDate;
  QString sHolidayName;
};

// The ticked weekdays, Monday first (index = QDate::dayOfWeek() - 1).
using TVelWorkWeek = std::array<bool, 7>;

// The name of the first holiday row whose days hold Day (both ends
// included), or a null string. Rows with an empty or unreadable date hold
// no day.
QString VelHolidayName(const QDate& Day, const QList<TVelHolidayRow>& Holidays);

// The work type a calendar gives Day: a holiday's name wins; otherwise
// "正常" when Day's weekday is ticked, else "周末".
QString VelCalendarDayType(const QDate& Day, const QList<TVelHolidayRow>& Holidays, const TVelWorkWeek& Week);

// Every day from Begin to End, both included, each once; empty when either
// is invalid or Begin is after End.
QList<QDate> VelDateRange(const QDate& Begin, const QDate& End);

// A shift's times of day as its definition holds them ("hh:mm:ss" or
// "hh:mm"; a date before the time is ignored). tRestTime may be empty.
struct TVelShiftTimes {
  QString tBegTime;
  QString tEndTime;
  QString tRestTime;
};

// A schedule's times for one working day: full "yyyy-MM-dd hh:mm:ss" texts;
// tRestTime empty when the shift has no rest. Error is the user's message
// when the shift cannot be scheduled, and the times are then empty.
struct TVelScheduleTimes {
  QString dTrxDate;
  QString tBegTime;
  QString tEndTime;
  QString tRestTime;
  QString Error;
};

// The schedule of Shift on Day: the end lies on the next day when its time
// sorts before the start's, the rest likewise against the start. A shift
// without a start or end, with an unreadable time, or ending when it starts
// is refused.
TVelScheduleTimes VelScheduleTimes(const QDate& Day, const TVelShiftTimes& Shift);

// The punch clock: Julian day × 86400 + the seconds of the local date and
// time as written.
qint64 VelPunchSeconds(const QDate& Date, const QTime& Time);
// The same for a "yyyy-MM-dd hh:mm:ss" text; nullopt when it does not read.
std::optional<qint64> VelPunchSeconds(const QString& DateTime);
