/*
 * Publishes a set of date strings, worked out from one given day, into a parameter set for other
 * code to look up by name. VelFillTimeParameters does all the storing through one small lambda,
 * and the helpers above it find the first and last day of a month or quarter. Nothing reads the
 * clock, so the result depends on the date passed in alone.
 */
#include "shell/VelTimeParameters.h"

namespace {

QString D(const QDate& d) { return d.toString(QStringLiteral("yyyy-MM-dd")); }
QDate MonthStart(const QDate& d) { return QDate(d.year(), d.month(), 1); }
QDate MonthEnd(const QDate& d) { return QDate(d.year(), d.month(), d.daysInMonth()); }
// Integer division maps a month to the first month of its quarter: August gives (8 - 1) / 3 = 2,
// then 2 * 3 + 1 = 7, so July.
QDate QuarterStart(const QDate& d) { return QDate(d.year(), ((d.month() - 1) / 3) * 3 + 1, 1); }
// The day before the next quarter starts, which spares a table of month lengths: for August, 1
// July becomes 1 October and then 30 September.
QDate QuarterEnd(const QDate& d) { return QuarterStart(d).addMonths(3).addDays(-1); }

}  // namespace

void VelFillTimeParameters(TVelParameters& Params, const QDate& Today) {
  auto set = [&Params](const char* name, const QString& value) {
    // The names are narrow literals read as UTF-8, so the source must be compiled with UTF-8
    // literals for the keys to match.
    Params.SetValue(QStringLiteral("时间信息.") + QString::fromUtf8(name), value);
  };
  set("年", Today.toString(QStringLiteral("yyyy")));
  set("月", Today.toString(QStringLiteral("MM")));
  set("日", Today.toString(QStringLiteral("dd")));
  set("本日", D(Today));
  set("昨日", D(Today.addDays(-1)));
  set("明日", D(Today.addDays(1)));
  // Weeks run from Sunday to Saturday: the ISO week shifted back one day.
  const QDate monday = Today.addDays(1 - Today.dayOfWeek());
  const QDate sunday = monday.addDays(6);
  set("本周开始", D(monday.addDays(-1)));
  set("本周结束", D(sunday.addDays(-1)));
  set("上周开始", D(monday.addDays(-8)));
  set("上周结束", D(sunday.addDays(-8)));
  set("下周开始", D(monday.addDays(6)));
  set("下周结束", D(sunday.addDays(6)));
  set("本月开始", D(MonthStart(Today)));
  set("本月结束", D(MonthEnd(Today)));
  // Counted from the first of the month because addMonths clamps the day: 31 January plus one
  // month would give the end of February, not its first day.
  const QDate nextMonth = MonthStart(Today).addMonths(1);
  const QDate lastMonth = MonthStart(Today).addMonths(-1);
  set("下月开始", D(nextMonth));
  set("下月结束", D(MonthEnd(nextMonth)));
  set("上月开始", D(lastMonth));
  set("上月结束", D(MonthEnd(lastMonth)));
  set("本季开始", D(QuarterStart(Today)));
  set("本季结束", D(QuarterEnd(Today)));
  // Stepping from a quarter's first day lands on another quarter's first day, across years too: 1
  // January back three months is 1 October of the previous year.
  const QDate lastQuarter = QuarterStart(Today).addMonths(-3);
  const QDate nextQuarter = QuarterStart(Today).addMonths(3);
  set("上季开始", D(lastQuarter));
  set("上季结束", D(QuarterEnd(lastQuarter)));
  set("下季开始", D(nextQuarter));
  set("下季结束", D(QuarterEnd(nextQuarter)));
  set("本年开始", D(QDate(Today.year(), 1, 1)));
  set("本年结束", D(QDate(Today.year(), 12, 31)));
  set("上年开始", D(QDate(Today.year() - 1, 1, 1)));
  set("上年结束", D(QDate(Today.year() - 1, 12, 31)));
  set("明年开始", D(QDate(Today.year() + 1, 1, 1)));
  set("明年结束", D(QDate(Today.year() + 1, 12, 31)));
}
