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

// ---- judging punches against schedules ---------------------------------------

// One stored schedule as the judge sees it: its moments in punch seconds.
struct TVelJudgedSchedule {
  QString sShiftName;
  qint64 Begin = 0;        // tBegTime
  qint64 End = 0;          // tEndTime
  qint64 Rest = -1;        // tRestTime; -1 without a rest
  int nRestMinute = 0;
  int nCheckInMinute = 0;  // the punch window around a checkpoint; 0: half the scheduled minutes
  bool TwoShifts = false;  // "两班考勤": the rest is punched out and in as well

  // Minutes of work the schedule asks for: end − begin − the rest.
  int ScheduledMinutes() const;
  // The window around each checkpoint, in seconds.
  qint64 WindowSeconds() const;
  // The checkpoints: on (Begin) and off (End); with TwoShifts and a rest
  // also rest-out (Rest) and rest-in (Rest + nRestMinute), in that order.
  QList<qint64> Checkpoints() const;
  // True when the moment lies within the window of a checkpoint (a
  // punch exactly the window away counts).
  bool Holds(qint64 Punch) const;
};

// One punch: its moment, the shift name it carries (may be empty) and
// whether it is enabled.
struct TVelJudgedPunch {
  qint64 Moment = 0;
  QString sShiftName;
  bool Enabled = true;
};

// The schedule a punch belongs to, or -1: an enabled punch within the
// window of a checkpoint of a schedule carrying that schedule's shift name
// or none; an unnamed punch only when exactly one schedule's window holds
// it.
int VelMatchShift(const QList<TVelJudgedSchedule>& Schedules, const TVelJudgedPunch& Punch);
// The same over Count schedules given by pointers, for a punch given by its
// parts: nothing is copied (the business server matches a million punches).
int VelMatchShift(const TVelJudgedSchedule* const* Schedules, qsizetype Count, qint64 Moment, QStringView ShiftName, bool Enabled);

// What a schedule's punches say.
struct TVelShiftJudgement {
  // The punch taken at each checkpoint (as Checkpoints() orders them); -1
  // where none was.
  QList<qint64> Taken;
  int ScheduledMinutes = 0;
  int WorkedMinutes = 0;
  int LateMinutes = 0;
  int EarlyMinutes = 0;
  QString sResult;  // "正常", "迟到", "早退", "迟到早退", "缺卡" or "旷工"
};

// Judges a schedule by the moments of its punches (any order): each punch
// goes to its nearest checkpoint (a tie to the earlier one); on and rest-in
// take their first punch, off and rest-out their last. Late = on − begin −
// grace, early = end − off − grace, a rest-out before the rest and a
// rest-in after it adding likewise, never below 0, in whole minutes. A
// checkpoint without a punch makes "缺卡", no punch at all "旷工"; worked
// minutes = scheduled − late − early with every checkpoint punched, else 0.
TVelShiftJudgement VelJudgeShift(const TVelJudgedSchedule& Schedule, const QList<qint64>& Punches, int GraceMinutes);

// The same judgement in fixed room: Taken holds the first Points entries
// (2, or 4 with the rest punched), -1 after them. sResult is one of the
// texts above, none of them made anew.
struct TVelShiftVerdict {
  std::array<qint64, 4> Taken{-1, -1, -1, -1};
  int Points = 2;
  int ScheduledMinutes = 0;
  int WorkedMinutes = 0;
  int LateMinutes = 0;
  int EarlyMinutes = 0;
  QString sResult;
};
// VelJudgeShift over Count moments at Punches (any order), allocating nothing.
TVelShiftVerdict VelJudgeShiftVerdict(const TVelJudgedSchedule& Schedule, const qint64* Punches, qsizetype Count, int GraceMinutes);
