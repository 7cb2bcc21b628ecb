/*
 * Turns dates, shift times and punches into day types, schedule moments and attendance verdicts.
 * Judging works on plain seconds counted through the Julian day, so moments on different days
 * compare and subtract directly. VelMatchShift picks the schedule a punch belongs to; the judge
 * then takes the punches it is handed without testing window or shift name again, so matching has
 * to come first. The list forms of both only convert and pass on to the pointer forms, which hold
 * the rules.
 */
#include "core/VelAttendanceRules.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace VelAttendanceRulesImpl {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("hh:mm:ss");

QDate ReadDay(const QString& Text) {
  return QDate::fromString(Text.trimmed().left(10), kDateFormat);
}

// A time of day from a shift definition; a stored date before it (a
// date-time column) is dropped. Invalid when the text is empty or unreadable.
QTime ReadTimeOfDay(const QString& Text) {
  QString t = Text.trimmed();
  const qsizetype space = t.lastIndexOf(QLatin1Char(' '));
  if (space >= 0) t = t.mid(space + 1);
  // The patterns run from the fullest to the shortest, so 08:30 and 8:30 read as well, with 0
  // seconds.
  QTime time = QTime::fromString(t, kTimeFormat);
  if (!time.isValid()) time = QTime::fromString(t, QStringLiteral("hh:mm"));
  if (!time.isValid()) time = QTime::fromString(t, QStringLiteral("h:mm"));
  return time;
}

QString DateTimeText(const QDate& Day, const QTime& Time) {
  return Day.toString(kDateFormat) + QLatin1Char(' ') + Time.toString(kTimeFormat);
}

}  // namespace VelAttendanceRulesImpl

QString VelHolidayName(const QDate& Day, const QList<TVelHolidayRow>& Holidays) {
  for (const TVelHolidayRow& row : Holidays) {
    const QDate begin = VelAttendanceRulesImpl::ReadDay(row.dBegDate);
    const QDate end = VelAttendanceRulesImpl::ReadDay(row.dEndDate);
    // Both validity tests are needed: an invalid QDate sorts before every valid one, so an
    // unreadable begin would otherwise hold all days up to the end. The first matching row wins,
    // so row order decides between overlapping holidays.
    if (begin.isValid() && end.isValid() && begin <= Day && Day <= end) return row.sHolidayName;
  }
  return QString();
}

QString VelCalendarDayType(const QDate& Day, const QList<TVelHolidayRow>& Holidays, const TVelWorkWeek& Week) {
  const QString holiday = VelHolidayName(Day, Holidays);
  // Null, not empty, means no holiday: a row whose name is empty but not null still wins over the
  // weekday.
  if (!holiday.isNull()) return holiday;
  // dayOfWeek runs from 1 for Monday to 7 for Sunday. Day must be valid, as an invalid date gives
  // 0 and so the index -1.
  return Week[Day.dayOfWeek() - 1] ? QStringLiteral("正常") : QStringLiteral("周末");
}

QList<QDate> VelDateRange(const QDate& Begin, const QDate& End) {
  QList<QDate> days;
  if (!Begin.isValid() || !End.isValid()) return days;
  for (QDate d = Begin; d <= End; d = d.addDays(1)) days.append(d);
  return days;
}

TVelScheduleTimes VelScheduleTimes(const QDate& Day, const TVelShiftTimes& Shift) {
  TVelScheduleTimes result;
  if (Shift.tBegTime.trimmed().isEmpty()) {
    result.Error = QStringLiteral("未定义班次的开始时刻，不能进行排班处理");
    return result;
  }
  if (Shift.tEndTime.trimmed().isEmpty()) {
    result.Error = QStringLiteral("未定义班次的截止时刻，不能进行排班处理");
    return result;
  }
  const QTime begin = VelAttendanceRulesImpl::ReadTimeOfDay(Shift.tBegTime);
  const QTime end = VelAttendanceRulesImpl::ReadTimeOfDay(Shift.tEndTime);
  // An empty rest means a shift without one, while a rest that is present but unreadable is
  // refused below.
  const bool hasRest = !Shift.tRestTime.trimmed().isEmpty();
  const QTime rest = hasRest ? VelAttendanceRulesImpl::ReadTimeOfDay(Shift.tRestTime) : QTime();
  if (!begin.isValid()) {
    result.Error = QStringLiteral("班次的开始时刻“%1”无法识别。").arg(Shift.tBegTime);
    return result;
  }
  if (!end.isValid()) {
    result.Error = QStringLiteral("班次的截止时刻“%1”无法识别。").arg(Shift.tEndTime);
    return result;
  }
  if (hasRest && !rest.isValid()) {
    result.Error = QStringLiteral("班次的休息时刻“%1”无法识别。").arg(Shift.tRestTime);
    return result;
  }
  if (end == begin) {
    result.Error = QStringLiteral("班次的截止时刻不能等于开始时刻。");
    return result;
  }
  // "hh:mm:ss" texts sort as the times do, so comparing the times is
  // comparing the texts.
  result.dTrxDate = Day.toString(VelAttendanceRulesImpl::kDateFormat);
  result.tBegTime = VelAttendanceRulesImpl::DateTimeText(Day, begin);
  // A shift from 22:00 to 06:00 ends on the next day. Its rest at 02:00 also moves to the next
  // day, but one at 23:00 stays on Day.
  result.tEndTime = VelAttendanceRulesImpl::DateTimeText(end < begin ? Day.addDays(1) : Day, end);
  if (hasRest) result.tRestTime = VelAttendanceRulesImpl::DateTimeText(rest < begin ? Day.addDays(1) : Day, rest);
  return result;
}

qint64 VelPunchSeconds(const QDate& Date, const QTime& Time) {
  return Date.toJulianDay() * 86400 + Time.msecsSinceStartOfDay() / 1000;
}

namespace VelAttendanceRulesImpl {

// The number of the n digits at p, or -1 when one is not an ASCII digit.
int FixedDigits(const QChar* p, int n) {
  int v = 0;
  for (int i = 0; i < n; ++i) {
    const char16_t c = p[i].unicode();
    if (c < u'0' || c > u'9') return -1;
    v = v * 10 + (c - u'0');
  }
  return v;
}

// "yyyy-MM-dd hh:mm:ss" written with every digit in its place, read
// without the general date parser (the punch judge reads a million of
// them); nullopt when the text has another shape.
std::optional<qint64> PlainPunchSeconds(const QString& t) {
  if (t.size() != 19) return std::nullopt;
  const QChar* p = t.constData();
  if (p[4] != u'-' || p[7] != u'-' || p[10] != u' ' || p[13] != u':' || p[16] != u':') return std::nullopt;
  const int y = FixedDigits(p, 4), mo = FixedDigits(p + 5, 2), d = FixedDigits(p + 8, 2);
  const int h = FixedDigits(p + 11, 2), mi = FixedDigits(p + 14, 2), s = FixedDigits(p + 17, 2);
  if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0) return std::nullopt;
  // Digits alone do not make a date or time: month 13 or hour 24 is turned away here, before the
  // arithmetic.
  if (!QDate::isValid(y, mo, d) || !QTime::isValid(h, mi, s)) return std::nullopt;
  return QDate(y, mo, d).toJulianDay() * 86400 + h * 3600 + mi * 60 + s;
}

}  // namespace VelAttendanceRulesImpl

std::optional<qint64> VelPunchSeconds(const QString& DateTime) {
  // The quick reader takes exact text; anything else, such as text with blanks around it, gets a
  // second try through the general parser.
  if (const std::optional<qint64> plain = VelAttendanceRulesImpl::PlainPunchSeconds(DateTime)) return plain;
  const QString t = DateTime.trimmed();
  if (t.size() != 19 || t.at(10) != QLatin1Char(' ')) return std::nullopt;
  const QDate date = QDate::fromString(t.left(10), VelAttendanceRulesImpl::kDateFormat);
  const QTime time = QTime::fromString(t.mid(11), VelAttendanceRulesImpl::kTimeFormat);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return VelPunchSeconds(date, time);
}

// ---- judging punches against schedules ---------------------------------------

int TVelJudgedSchedule::ScheduledMinutes() const {
  // 08:00 to 17:00 with 60 minutes of rest gives 540 - 60 = 480. A positive nRestMinute is taken
  // off even when no rest moment is set.
  return int((End - Begin) / 60) - (Rest >= 0 || nRestMinute > 0 ? nRestMinute : 0);
}

qint64 TVelJudgedSchedule::WindowSeconds() const {
  if (nCheckInMinute > 0) return qint64(nCheckInMinute) * 60;
  // 480 scheduled minutes give a window of 240 minutes, or 14400 seconds. The floor of 0 keeps the
  // window from turning negative when the rest outlasts the shift.
  return qint64(std::max(0, ScheduledMinutes()) / 2) * 60;
}

QList<qint64> TVelJudgedSchedule::Checkpoints() const {
  QList<qint64> points{Begin, End};
  if (TwoShifts && Rest >= 0) points << Rest << Rest + qint64(nRestMinute) * 60;
  return points;
}

bool TVelJudgedSchedule::Holds(qint64 Punch) const {
  const qint64 w = WindowSeconds();
  auto near = [&](qint64 point) { return Punch >= point - w && Punch <= point + w; };
  if (near(Begin) || near(End)) return true;
  // Tests the same moments as Checkpoints without building a list, so the two must change
  // together.
  return TwoShifts && Rest >= 0 && (near(Rest) || near(Rest + qint64(nRestMinute) * 60));
}

int VelMatchShift(const QList<TVelJudgedSchedule>& Schedules, const TVelJudgedPunch& Punch) {
  std::vector<const TVelJudgedSchedule*> pointers;
  pointers.reserve(size_t(Schedules.size()));
  for (const TVelJudgedSchedule& s : Schedules) pointers.push_back(&s);
  // The pointers keep the order of Schedules, so the index returned fits the caller's list.
  return VelMatchShift(pointers.data(), qsizetype(pointers.size()), Punch.Moment, Punch.sShiftName, Punch.Enabled);
}

int VelMatchShift(const TVelJudgedSchedule* const* Schedules, qsizetype Count, qint64 Moment, QStringView ShiftName, bool Enabled) {
  if (!Enabled) return -1;
  const QStringView name = ShiftName.trimmed();
  int found = -1;
  int holding = 0;
  for (qsizetype i = 0; i < Count; ++i) {
    if (!Schedules[i]->Holds(Moment)) continue;
    if (!name.isEmpty()) {
      // A named punch takes the first schedule that holds it and bears its name, whatever the
      // case; other schedules holding it do not make it ambiguous.
      if (QStringView(Schedules[i]->sShiftName).compare(name, Qt::CaseInsensitive) == 0) return int(i);
      continue;
    }
    ++holding;
    found = int(i);
  }
  return name.isEmpty() && holding == 1 ? found : -1;
}

TVelShiftJudgement VelJudgeShift(const TVelJudgedSchedule& Schedule, const QList<qint64>& Punches, int GraceMinutes) {
  const TVelShiftVerdict v = VelJudgeShiftVerdict(Schedule, Punches.constData(), Punches.size(), GraceMinutes);
  TVelShiftJudgement j;
  j.Taken = QList<qint64>(v.Taken.begin(), v.Taken.begin() + v.Points);
  j.ScheduledMinutes = v.ScheduledMinutes;
  j.WorkedMinutes = v.WorkedMinutes;
  j.LateMinutes = v.LateMinutes;
  j.EarlyMinutes = v.EarlyMinutes;
  j.sResult = v.sResult;
  return j;
}

TVelShiftVerdict VelJudgeShiftVerdict(const TVelJudgedSchedule& Schedule, const qint64* Punches, qsizetype Count, int GraceMinutes) {
  TVelShiftVerdict j;
  // Index order is on, off, rest-out, rest-in, which is not the order in time; Taken uses the same
  // indexes.
  std::array<qint64, 4> points{Schedule.Begin, Schedule.End, 0, 0};
  if (Schedule.TwoShifts && Schedule.Rest >= 0) {
    points[2] = Schedule.Rest;
    points[3] = Schedule.Rest + qint64(Schedule.nRestMinute) * 60;
    j.Points = 4;
  }
  j.ScheduledMinutes = Schedule.ScheduledMinutes();
  // On (0) and rest-in (3) keep their first punch, off (1) and rest-out (2)
  // their last: the earliest and the latest of those nearest to them, so
  // the punches need no order.
  for (qsizetype k = 0; k < Count; ++k) {
    const qint64 punch = Punches[k];
    int nearest = 0;
    for (int i = 1; i < j.Points; ++i) {
      const qint64 d = std::llabs(punch - points[size_t(i)]), best = std::llabs(punch - points[size_t(nearest)]);
      // Ties compare moments because the indexes do not follow time. With 08:00 and 17:00, a punch
      // at 12:30 is 270 minutes from both and goes to 08:00.
      if (d < best || (d == best && points[size_t(i)] < points[size_t(nearest)])) nearest = i;
    }
    qint64& taken = j.Taken[size_t(nearest)];
    const bool first = nearest == 0 || nearest == 3;
    // A negative entry means nothing taken yet, which relies on real moments being 0 or more.
    if (taken < 0 || (first ? punch < taken : punch > taken)) taken = punch;
  }
  const qint64 grace = qint64(std::max(0, GraceMinutes)) * 60;
  // Grace is deducted, not just a threshold, and applies at each checkpoint separately: with 5
  // minutes of grace, 12 minutes late counts as 7, and 5 minutes 59 seconds as 0.
  auto minutes = [&](qint64 seconds) { return seconds > grace ? int((seconds - grace) / 60) : 0; };
  if (j.Taken[0] >= 0) j.LateMinutes += minutes(j.Taken[0] - points[0]);
  if (j.Taken[1] >= 0) j.EarlyMinutes += minutes(points[1] - j.Taken[1]);
  if (j.Points > 2) {
    if (j.Taken[2] >= 0) j.EarlyMinutes += minutes(points[2] - j.Taken[2]);
    if (j.Taken[3] >= 0) j.LateMinutes += minutes(j.Taken[3] - points[3]);
  }
  bool none = true, complete = true;
  // The conditional picks which flag to clear: a missing punch clears complete, a present one
  // clears none.
  for (int i = 0; i < j.Points; ++i) (j.Taken[size_t(i)] < 0 ? complete : none) = false;
  // Tested first, since a schedule without punches is incomplete too and would otherwise read as
  // 缺卡.
  if (none) j.sResult = QStringLiteral("旷工");
  else if (!complete) j.sResult = QStringLiteral("缺卡");
  else if (j.LateMinutes > 0 && j.EarlyMinutes > 0) j.sResult = QStringLiteral("迟到早退");
  else if (j.LateMinutes > 0) j.sResult = QStringLiteral("迟到");
  else if (j.EarlyMinutes > 0) j.sResult = QStringLiteral("早退");
  else j.sResult = QStringLiteral("正常");
  // 480 scheduled with 7 late and 10 early leaves 463.
  j.WorkedMinutes = complete ? std::max(0, j.ScheduledMinutes - j.LateMinutes - j.EarlyMinutes) : 0;
  return j;
}
