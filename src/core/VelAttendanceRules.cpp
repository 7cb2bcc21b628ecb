#include "core/VelAttendanceRules.h"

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
    if (begin.isValid() && end.isValid() && begin <= Day && Day <= end) return row.sHolidayName;
  }
  return QString();
}

QString VelCalendarDayType(const QDate& Day, const QList<TVelHolidayRow>& Holidays, const TVelWorkWeek& Week) {
  const QString holiday = VelHolidayName(Day, Holidays);
  if (!holiday.isNull()) return holiday;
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
  result.tEndTime = VelAttendanceRulesImpl::DateTimeText(end < begin ? Day.addDays(1) : Day, end);
  if (hasRest) result.tRestTime = VelAttendanceRulesImpl::DateTimeText(rest < begin ? Day.addDays(1) : Day, rest);
  return result;
}

qint64 VelPunchSeconds(const QDate& Date, const QTime& Time) {
  return Date.toJulianDay() * 86400 + Time.msecsSinceStartOfDay() / 1000;
}

std::optional<qint64> VelPunchSeconds(const QString& DateTime) {
  const QString t = DateTime.trimmed();
  if (t.size() != 19 || t.at(10) != QLatin1Char(' ')) return std::nullopt;
  const QDate date = QDate::fromString(t.left(10), VelAttendanceRulesImpl::kDateFormat);
  const QTime time = QTime::fromString(t.mid(11), VelAttendanceRulesImpl::kTimeFormat);
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  return VelPunchSeconds(date, time);
}
