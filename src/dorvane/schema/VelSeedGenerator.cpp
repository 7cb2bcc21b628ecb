#include "dorvane/schema/VelSeedGenerator.h"

#include "base/VelClock.h"
#include "base/VelRound.h"
#include "base/VelError.h"
#include "core/VelAttendanceRules.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "dorvane/schema/VelSuiteBuilder.h"
#include "platform/ado/VelConnection.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVector>
#include <cmath>

namespace VelSeedGeneratorImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

// A small fixed generator (64-bit linear congruential, high bits used): the
// same seed gives the same rows on every machine and library.
class TSequence {
public:
  explicit TSequence(quint64 seed) : FState(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  quint32 Next() {
    FState = FState * 6364136223846793005ULL + 1442695040888963407ULL;
    return quint32(FState >> 33);
  }
  int Below(int n) { return n <= 0 ? 0 : int(Next() % quint32(n)); }

private:
  quint64 FState;
};

QString TopLevel(const QString& path) { return path.section(QLatin1Char('\\'), 0, 0); }

struct TParty {
  QString Code, Name, Group;
  double Price = 0;
};

QVector<TParty> Parties(TVelConnection& c, const QString& sql) {
  QVector<TParty> out;
  TVelRecordsetPtr rs = c.QueryNative(sql);
  for (rs->First(); !rs->Eof(); rs->Next())
    out << TParty{rs->AsString(0), rs->AsString(1), TopLevel(rs->AsString(2)), rs->FieldCount() > 3 ? rs->Value(3).toDouble() : 0};
  return out;
}

// The values of a seeded dictionary, in its order (none when it is missing).
QStringList DictionaryValues(TVelConnection& c, const QString& name) {
  QStringList values;
  TVelRecordsetPtr rs = c.QueryNative(S("SELECT sValue FROM sys_datadic_desc WHERE sDataDicName = ? ORDER BY orderno, rid"), {name});
  for (rs->First(); !rs->Eof(); rs->Next()) values << rs->AsString(0);
  return values;
}

// Sales facts of the suite's customers and products: sale date, region
// and category (the top levels of the customer's area and the product's
// category), salesman (dictionary 业务员), customer, product, quantity,
// price and amount.
void SalesFacts(TVelConnection& c, const TVelTableSchema& schema, const QJsonObject& spec) {
  const QVector<TParty> customers = Parties(c, S("SELECT sCode, sName, sArea FROM bas_customer ORDER BY sCode"));
  // A gift set (a product with parts in the kit table) sells as its parts.
  const QVector<TParty> products =
      Parties(c, c.TableExists(S("bas_kit"))
                     ? S("SELECT sCode, sName, sCategory, nPrice FROM bas_product p WHERE NOT EXISTS "
                         "(SELECT 1 FROM bas_kit k WHERE k.sCode = p.sCode) ORDER BY sCode")
                     : S("SELECT sCode, sName, sCategory, nPrice FROM bas_product ORDER BY sCode"));
  const QStringList salesmen = DictionaryValues(c, S("业务员"));
  if (customers.isEmpty() || products.isEmpty() || salesmen.isEmpty())
    throw EVelError(S("生成销售流水需要客户、商品和业务员字典。"));
  const int rows = spec.value(S("rows")).toInt(1000);
  const int back = spec.value(S("daysBack")).toInt(365), ahead = spec.value(S("daysAhead")).toInt(0);
  TSequence seq(quint64(spec.value(S("seed")).toInteger(1)));
  const QDate today = VelToday();
  const QString stamp = today.toString(Qt::ISODate);
  for (int i = 0; i < rows; ++i) {
    const TParty& customer = customers[seq.Below(customers.size())];
    const TParty& product = products[seq.Below(products.size())];
    const int qty = 1 + seq.Below(product.Price > 100 ? 5 : 60);
    // Agreed prices vary a little around the list price.
    const double price = std::round(product.Price * (90 + seq.Below(21))) / 100.0;
    const QDate day = today.addDays(-back + seq.Below(back + ahead + 1));
    VelDesignedTables::InsertRow(c, schema,
                                 {{S("rid"), i + 1},
                                  {S("dSaleDate"), day.toString(Qt::ISODate)},
                                  {S("sRegion"), customer.Group},
                                  {S("sCategory"), product.Group},
                                  {S("sSalesman"), salesmen[seq.Below(salesmen.size())]},
                                  {S("sCustomerCode"), customer.Code},
                                  {S("sCustomerName"), customer.Name},
                                  {S("sProductCode"), product.Code},
                                  {S("sProductName"), product.Name},
                                  {S("nQty"), qty},
                                  {S("nPrice"), price},
                                  {S("nAmount"), std::round(qty * price * 100.0) / 100.0},
                                  {S("hCreater"), S("系统管理员")},
                                  {S("hCDate"), stamp}});
  }
}

// The rows of the grid demonstration: one line per customer deal with its
// region, quantities by month (01 to 12, some months empty), price,
// amount, profit (some negative), discount (mostly none), margin and a row
// colour ("红色" for heavy losses, "蓝色" for the largest deals), a
// category of dictionary 演示类别 and tags of 演示标签. Category and tags
// follow the row number, not the sequence, so the other values stay as
// they were before the two columns came.
void GridDemoRows(TVelConnection& c, const TVelTableSchema& schema, const QJsonObject& spec) {
  const QVector<TParty> customers = Parties(c, S("SELECT sCode, sName, sArea FROM bas_customer ORDER BY sCode"));
  // A gift set (a product with parts in the kit table) sells as its parts.
  const QVector<TParty> products =
      Parties(c, c.TableExists(S("bas_kit"))
                     ? S("SELECT sCode, sName, sCategory, nPrice FROM bas_product p WHERE NOT EXISTS "
                         "(SELECT 1 FROM bas_kit k WHERE k.sCode = p.sCode) ORDER BY sCode")
                     : S("SELECT sCode, sName, sCategory, nPrice FROM bas_product ORDER BY sCode"));
  if (customers.isEmpty() || products.isEmpty()) throw EVelError(S("生成表格演示的数据需要客户和商品。"));
  const int rows = spec.value(S("rows")).toInt(1000);
  const QStringList categories = DictionaryValues(c, S("演示类别"));
  const QStringList tags = DictionaryValues(c, S("演示标签"));
  TSequence seq(quint64(spec.value(S("seed")).toInteger(1)));
  const QString stamp = VelToday().toString(Qt::ISODate);
  for (int i = 0; i < rows; ++i) {
    const TParty& customer = customers[seq.Below(customers.size())];
    const TParty& product = products[seq.Below(products.size())];
    QVariantMap values{{S("rid"), i + 1},
                       {S("orderno"), i + 1},
                       {S("sCode"), S("BG%1").arg(i + 1, 5, 10, QLatin1Char('0'))},
                       {S("sName"), customer.Name},
                       {S("sRegion"), customer.Group},
                       {S("sProduct"), product.Name}};
    if (schema.FindField(S("sCategory")) && !categories.isEmpty())
      values.insert(S("sCategory"), categories[(i * 7 + 3) % categories.size()]);
    if (schema.FindField(S("sTags")) && !tags.isEmpty()) {
      // None, one or two tags: every third row has none.
      QStringList picked;
      if (i % 3 != 0) picked << tags[(i * 5) % tags.size()];
      if (i % 3 == 2 && tags.size() > 1) picked << tags[(i * 5 + 2) % tags.size()];
      values.insert(S("sTags"), picked.join(QLatin1Char(',')));
    }
    int qty = 0;
    for (int m = 1; m <= 12; ++m) {
      const int q = seq.Below(10) < 3 ? 0 : seq.Below(product.Price > 100 ? 4 : 25);
      qty += q;
      values.insert(S("nQty_%1").arg(m, 2, 10, QLatin1Char('0')), q);
    }
    const double price = std::round(product.Price * (90 + seq.Below(21))) / 100.0;
    const double amount = std::round(qty * price * 100.0) / 100.0;
    const double margin = (seq.Below(46) - 15) / 100.0;  // -15% to 30%
    const double profit = std::round(amount * margin * 100.0) / 100.0;
    const double discount = seq.Below(10) < 6 ? 0.0 : (5 + seq.Below(16)) / 100.0;
    QString color;
    if (margin <= -0.12 && amount > 0) color = S("红色");
    else if (amount > 60000) color = S("蓝色");
    values.insert(S("nQty"), qty);
    values.insert(S("nPrice"), price);
    values.insert(S("nAmount"), amount);
    values.insert(S("nProfit"), profit);
    values.insert(S("nDiscount"), discount);
    values.insert(S("nMargin"), amount > 0 ? std::round(profit / amount * 10000.0) / 100.0 : 0.0);
    values.insert(S("hBackColor"), color);
    values.insert(S("hCreater"), S("系统管理员"));
    values.insert(S("hCDate"), stamp);
    VelDesignedTables::InsertRow(c, schema, values);
  }
}

// The months around the build day: the first day of the month `back`
// months before, and the last day of the month `ahead` months after.
QDate MonthStart(int back) {
  const QDate today = VelToday();
  return QDate(today.year(), today.month(), 1).addMonths(-back);
}
QDate MonthEnd(int ahead) { return MonthStart(-ahead - 1).addDays(-1); }

QList<TVelHolidayRow> Holidays(TVelConnection& c) {
  QList<TVelHolidayRow> rows;
  TVelRecordsetPtr rs = c.QueryNative(S("SELECT dBegDate, dEndDate, sHolidayName FROM atm_holiday ORDER BY dBegDate"));
  for (rs->First(); !rs->Eof(); rs->Next()) rows << TVelHolidayRow{rs->AsString(0), rs->AsString(1), rs->AsString(2)};
  return rows;
}

// Work calendars: "calendars" maps each name to its working weekdays,
// Monday first ("1111100"); the days run from the first of the month
// "monthsBack" before the build day to the end of the month "monthsAhead"
// after it.
void WorkCalendars(TVelConnection& c, const QJsonObject& spec) {
  const QList<TVelHolidayRow> holidays = Holidays(c);
  const QJsonObject calendars = spec.value(S("calendars")).toObject();
  const QList<QDate> days = VelDateRange(MonthStart(spec.value(S("monthsBack")).toInt(2)), MonthEnd(spec.value(S("monthsAhead")).toInt(1)));
  for (auto it = calendars.begin(); it != calendars.end(); ++it) {
    TVelWorkWeek week{};
    const QString ticks = it.value().toString();
    for (int i = 0; i < 7; ++i) week[i] = ticks.mid(i, 1) == QLatin1String("1");
    for (const QDate& day : days)
      VelSuiteBuilder::InsertRow(c, S("atm_calendar"),
                                 {{S("sCalendarName"), it.key()},
                                    {S("dTrxDate"), day.toString(Qt::ISODate)},
                                    {S("sWorkType"), VelCalendarDayType(day, holidays, week)}});
  }
}

// Punches of the month "monthsBack" before the build day, from its
// schedules: each employee punches on five minutes before the start and
// off four minutes after the end, for "两班考勤" also out two minutes after
// the rest begins and back three minutes before it ends; a night shift's
// off punch lies on the next date. "late" maps employees to how many of
// their first schedules they come ten minutes late to, "missingOff" to the
// schedule (counted from 1) whose off punch is missing, "absent" to the
// schedule they stay away from.
void SchedulePunches(TVelConnection& c, const QJsonObject& spec) {
  const QJsonObject late = spec.value(S("late")).toObject(), missingOff = spec.value(S("missingOff")).toObject(),
                    absent = spec.value(S("absent")).toObject();
  const int back = spec.value(S("monthsBack")).toInt(1);
  const QString begin = MonthStart(back).toString(Qt::ISODate), end = MonthStart(back - 1).addDays(-1).toString(Qt::ISODate);
  TVelRecordsetPtr rs = c.QueryNative(S("SELECT s.sEmpCode, s.sEmpName, s.tBegTime, s.tEndTime, s.tRestTime, s.nRestMinute, f.sCheckInKind "
                                        "FROM atm_schedule s LEFT JOIN atm_shift f ON f.sShiftName = s.sShiftName "
                                        "WHERE s.dTrxDate >= ? AND s.dTrxDate <= ? ORDER BY s.sEmpCode, s.tBegTime"),
                                      {begin, end});
  QHash<QString, int> seen;  // schedules of each employee so far
  for (rs->First(); !rs->Eof(); rs->Next()) {
    const QString code = rs->AsString(0);
    const int ordinal = ++seen[code];
    if (absent.value(code).toInt() == ordinal) continue;
    // Moments as punch-clock seconds: no clock change moves them.
    const std::optional<qint64> on = VelPunchSeconds(rs->AsString(2)), off = VelPunchSeconds(rs->AsString(3));
    if (!on || !off) continue;
    QList<qint64> punches{*on + (ordinal <= late.value(code).toInt() ? 600 : -300)};
    const std::optional<qint64> rest = VelPunchSeconds(rs->AsString(4));
    if (rest && rs->AsString(6) == S("两班考勤")) punches << *rest + 120 << *rest + rs->AsInteger(5) * 60 - 180;
    if (missingOff.value(code).toInt() != ordinal) punches << *off + 240;
    for (const qint64 p : punches)
      VelSuiteBuilder::InsertRow(c, S("atm_checkin"),
                                 {{S("sEmpCode"), code}, {S("sEmpName"), rs->AsString(1)},
                                  {S("dTrxDate"), QDate::fromJulianDay(p / 86400).toString(Qt::ISODate)},
                                  {S("tTrxTime"), QTime::fromMSecsSinceStartOfDay(int(p % 86400) * 1000).toString(S("hh:mm:ss"))},
                                  {S("sShiftName"), QString()}, {S("sStatus"), S("启用")}, {S("sResult"), QString()}, {S("sKind"), S("刷卡形成")}});
  }
}

// Schedules: every employee on each working day ("正常") of their calendar
// from the first of the month "monthsBack" before the build day to its end,
// with their usual shift; none after the day they left. "earlierShifts"
// maps employees to the shift they worked before the build day's month (a
// night shift last month, say), their usual one from then on; a day whose
// shift would begin less than eight hours after the previous one ended
// (the morning after the last night) stays free.
void EmployeeSchedules(TVelConnection& c, const QJsonObject& spec) {
  struct TShift {
    TVelShiftTimes Times;
    int RestMinute = 0;
  };
  QHash<QString, TShift> shifts;
  TVelRecordsetPtr rs = c.QueryNative(S("SELECT sShiftName, tBegTime, tEndTime, tRestTime, nRestMinute FROM atm_shift"));
  for (rs->First(); !rs->Eof(); rs->Next())
    shifts.insert(rs->AsString(0), TShift{{rs->AsString(1), rs->AsString(2), rs->AsString(3)}, int(rs->AsInteger(4))});
  const QString begin = MonthStart(spec.value(S("monthsBack")).toInt(1)).toString(Qt::ISODate);
  const QString end = MonthEnd(0).toString(Qt::ISODate), thisMonth = MonthStart(0).toString(Qt::ISODate);
  const QJsonObject earlier = spec.value(S("earlierShifts")).toObject();
  TVelRecordsetPtr emps = c.QueryNative(S("SELECT sEmpCode, sEmpName, sDept, sGroup, sShiftName, sWorkCalendar, dStopDate FROM emp_employee ORDER BY sEmpCode"));
  for (emps->First(); !emps->Eof(); emps->Next()) {
    const QString usual = emps->AsString(4), before = earlier.value(emps->AsString(0)).toString(usual);
    if (!shifts.contains(usual) || !shifts.contains(before)) continue;
    const QString stop = emps->AsString(6).left(10);
    std::optional<qint64> lastEnd;
    TVelRecordsetPtr days = c.QueryNative(
        S("SELECT dTrxDate FROM atm_calendar WHERE sCalendarName = ? AND sWorkType = ? AND dTrxDate >= ? AND dTrxDate <= ? ORDER BY dTrxDate"),
        {emps->AsString(5), S("正常"), begin, end});
    for (days->First(); !days->Eof(); days->Next()) {
      const QString day = days->AsString(0).left(10);
      if (!stop.isEmpty() && day > stop) break;
      const QString shiftName = day < thisMonth ? before : usual;
      const TShift& shift = shifts[shiftName];
      const TVelScheduleTimes t = VelScheduleTimes(QDate::fromString(day, Qt::ISODate), shift.Times);
      if (!t.Error.isEmpty()) throw EVelError(t.Error);
      const std::optional<qint64> start = VelPunchSeconds(t.tBegTime);
      if (start && lastEnd && *start - *lastEnd < 8 * 3600) continue;
      lastEnd = VelPunchSeconds(t.tEndTime);
      VelSuiteBuilder::InsertRow(c, S("atm_schedule"),
                                 {{S("sEmpCode"), emps->AsString(0)}, {S("sEmpName"), emps->AsString(1)}, {S("sDept"), emps->AsString(2)},
                                    {S("sGroup"), emps->AsString(3)}, {S("dTrxDate"), day}, {S("sShiftName"), shiftName},
                                    {S("tBegTime"), t.tBegTime}, {S("tEndTime"), t.tEndTime}, {S("tRestTime"), t.tRestTime},
                                    {S("nRestMinute"), shift.RestMinute}});
    }
  }
  // The punches of those schedules, when the seed entry asks for them.
  const QJsonObject punches = spec.value(S("punches")).toObject();
  if (punches.value(S("generator")).toString() == S("考勤打卡")) SchedulePunches(c, punches);
}

// The factory calendar of this year and the next (the schedules of the
// coming weeks run into January at the end of December): each day a work
// day by the week ("0111110": Sunday first) unless it is one of the
// holidays ("MM-dd").
void FactoryCalendar(TVelConnection& c, const TVelTableSchema& schema, const QJsonObject& spec) {
  const QString week = spec.value(S("week")).toString(S("0111110"));
  QStringList holidays;
  for (const QJsonValue& h : spec.value(S("holidays")).toArray()) holidays << h.toString();
  const int year = VelToday().year();
  for (QDate day(year, 1, 1); day.year() <= year + 1; day = day.addDays(1)) {
    const bool work = week.mid(day.dayOfWeek() % 7, 1) == QLatin1String("1") && !holidays.contains(day.toString(QStringLiteral("MM-dd")));
    VelDesignedTables::InsertRow(c, schema, {{S("dTrxDate"), day.toString(Qt::ISODate)}, {S("sWorkDay"), work ? S("是") : S("否")}});
  }
}

// Schedule rows of the coming week: "day" counts from next Monday, "begin"
// and "end" are its times of day; the other values go in as written.
void WeekSchedule(TVelConnection& c, const TVelTableSchema& schema, const QJsonObject& spec) {
  const QDate today = VelToday();
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  for (const QJsonValue& v : spec.value(S("rows")).toArray()) {
    QVariantMap values = v.toObject().toVariantMap();
    const QString day = monday.addDays(values.take(S("day")).toInt()).toString(Qt::ISODate);
    values.insert(S("dTrxDate"), day);
    values.insert(S("dBeginDate"), day + QLatin1Char(' ') + values.take(S("begin")).toString());
    values.insert(S("dEndDate"), day + QLatin1Char(' ') + values.take(S("end")).toString());
    VelDesignedTables::InsertRow(c, schema, values);
  }
}

// Piece records of the month "monthsBack" before the build day: "week" and
// "weekday" (Monday 1) name the day (the week-th such weekday of that
// month), the amount is quantity × price × coefficient to the cent; the
// other values go in as written.
void PieceRecords(TVelConnection& c, const QJsonObject& spec) {
  const QDate first = MonthStart(spec.value(S("monthsBack")).toInt(1));
  for (const QJsonValue& v : spec.value(S("rows")).toArray()) {
    QVariantMap values = v.toObject().toVariantMap();
    const int weekday = values.take(S("weekday")).toInt(), week = values.take(S("week")).toInt();
    if (weekday < 1 || weekday > 7 || week < 1 || week > 4) throw EVelError(S("种子数据中计件记录的日期不正确。"));
    const QDate day = first.addDays((weekday - first.dayOfWeek() + 7) % 7 + 7 * (week - 1));
    values.insert(S("dTrxDate"), day.toString(Qt::ISODate));
    if (!values.contains(S("nCoefficient"))) values.insert(S("nCoefficient"), 1);
    values.insert(S("mAmt"), VelRoundHalfEven(values.value(S("nQty")).toDouble() * values.value(S("nPrice")).toDouble() *
                                                  values.value(S("nCoefficient")).toDouble(),
                                              2));
    VelSuiteBuilder::InsertRow(c, S("slm_piece"), values);
  }
}

// Business periods, one a calendar month, so that the months a suite works
// in (the month before last, last month, this one and those ahead) have a
// period whenever the suite is made: every month from "monthsBack" months
// before the build day through December "yearsAhead" years on that no
// stored period (year and number) holds yet, named "<年>年<期>期" and
// ordered after the stored ones.
void BusinessPeriods(TVelConnection& c, const QJsonObject& spec) {
  QSet<QString> stored;
  TVelRecordsetPtr rs = c.QueryNative(S("SELECT sPeriodYear, sPeriodNo FROM sys_period"));
  for (rs->First(); !rs->Eof(); rs->Next()) stored.insert(rs->AsString(0).trimmed() + QLatin1Char('/') + rs->AsString(1).trimmed());
  int order = c.QueryNative(S("SELECT MAX(orderno) FROM sys_period"))->ValueAt(0, 0).toInt();
  const QDate last(VelToday().year() + spec.value(S("yearsAhead")).toInt(2), 12, 1);
  for (QDate month = MonthStart(spec.value(S("monthsBack")).toInt(2)); month <= last; month = month.addMonths(1)) {
    const QString year = month.toString(QStringLiteral("yyyy")), no = month.toString(QStringLiteral("MM"));
    if (stored.contains(year + QLatin1Char('/') + no)) continue;
    VelSuiteBuilder::InsertRow(c, S("sys_period"),
                               {{S("sPeriodYear"), year}, {S("sPeriodNo"), no}, {S("sPeriodName"), S("%1年%2期").arg(year, no)},
                                {S("dBeginDate"), month.toString(Qt::ISODate)}, {S("dEndDate"), month.addMonths(1).addDays(-1).toString(Qt::ISODate)},
                                {S("orderno"), ++order}});
  }
}

}  // namespace VelSeedGeneratorImpl

void VelSeedGenerator::Generate(TVelConnection& connection, const QString& table, const QJsonObject& spec) {
  using namespace VelSeedGeneratorImpl;
  // Work calendars and schedules go into the suite's own tables.
  if (table == S("atm_calendar") && spec.value(S("generator")).toString() == S("单位日历")) return WorkCalendars(connection, spec);
  if (table == S("atm_schedule") && spec.value(S("generator")).toString() == S("员工排班")) return EmployeeSchedules(connection, spec);
  if (table == S("slm_piece") && spec.value(S("generator")).toString() == S("计件记录")) return PieceRecords(connection, spec);
  if (table == S("sys_period") && spec.value(S("generator")).toString() == S("业务期间")) return BusinessPeriods(connection, spec);
  const std::unique_ptr<TVelTableSchema> schema = VelDesignedTables::DesignedSchema(connection, table);
  if (!schema) throw EVelError(S("种子数据中要生成的表 %1 没有数据定义。").arg(table));
  VelDesignedTables::EnsureTable(connection, table);
  const QString generator = spec.value(S("generator")).toString();
  if (generator == S("销售流水")) return SalesFacts(connection, *schema, spec);
  if (generator == S("表格演示")) return GridDemoRows(connection, *schema, spec);
  if (generator == S("工厂日历")) return FactoryCalendar(connection, *schema, spec);
  if (generator == S("生产排程")) return WeekSchedule(connection, *schema, spec);
  throw EVelError(S("种子数据中表 %1 的生成方式“%2”不可识别。").arg(table, generator));
}
