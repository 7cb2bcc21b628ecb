/*
 * Places production work on devices and days, and keeps the schedule tables in step with the
 * result. TVelCapacityModel holds calendar, devices and booked minutes in memory; LoadModel fills
 * it from the tables, PlaceAll finds and books room for each operation in turn, and Store writes
 * one row per operation and day. Times are whole minutes in the model and hours with four decimals
 * in the tables. Booking changes the model, so the order in which plans and operations are placed
 * decides the outcome. Daily item quantities take a simpler path through VelSpreadOverDays, and
 * the named queries read the stored rows.
 */
#include "dorvane/modules/production/VelFiniteScheduler.h"

#include "base/VelClock.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "dorvane/objects/VelDataTables.h"
#include "dorvane/objects/VelModuleOperations.h"
#include "dorvane/objects/VelSysData.h"
#include "platform/ado/VelRecordset.h"

#include <QTime>
#include <algorithm>
#include <cmath>
#include <functional>
#include <tuple>

// ---- TVelCapacityModel -----------------------------------------------------

int TVelCapacityModel::AddDevice(const QString& Code, const QString& Group, double DailyHours) {
  // Hours become whole minutes, so 7.5 gives 450, and a negative value counts as no capacity. The
  // answer is the device's index in FDevices, which Fill, Book and the placements use from then
  // on; devices are appended, so an index stays good.
  TDevice d;
  d.Code = Code;
  d.Group = Group;
  d.DailyMinutes = std::max(0, int(std::lround(DailyHours * 60)));
  FDevices << d;
  FByCode.insert(Code, int(FDevices.size()) - 1);
  return int(FDevices.size()) - 1;
}

// Loads of one device and day add up. A code that was not added as a device, or an unreadable day,
// is passed over without an error, so the devices must be added before their loads.
void TVelCapacityModel::AddLoad(const QString& Code, const QDate& Day, int Minutes) {
  const auto it = FByCode.constFind(Code);
  if (it == FByCode.constEnd() || !Day.isValid()) return;
  FDevices[*it].Load[Day.toJulianDay()] += Minutes;
}

// A calendar row overrides the week pattern in both directions. The pattern starts with Sunday at
// 0, while Qt numbers Sunday 7, hence the remainder: Sunday 7 % 7 = 0, Monday 1, Saturday 6.
bool TVelCapacityModel::IsWorkDay(const QDate& Day) const {
  const auto it = FCalendar.constFind(Day.toJulianDay());
  if (it != FCalendar.constEnd()) return *it;
  return FWeek[size_t(Day.dayOfWeek() % 7)];
}

int TVelCapacityModel::Capacity(int Device, const QDate& Day) const { return IsWorkDay(Day) ? FDevices[Device].DailyMinutes : 0; }

// Walks the days from Earliest to Last and takes what is free on each. A day's load counts as time
// used from the day's start on: with a start of 08:00, capacity 480 and load 120, the day is open
// from 10:00 to 16:00. A job of 500 minutes takes those 360 and, on an empty next day, the other
// 140 from 08:00 to 10:20. The model itself is not changed; Book does that.
TVelCapacityModel::TPlacement TVelCapacityModel::Fill(int Device, const QDateTime& Earliest, int Minutes, int PrepareMinutes,
                                                      const QDate& Last) const {
  TPlacement p;
  // Setup is part of Minutes, not an addition to it, so it can be no longer than the whole job.
  int left = Minutes, prepareLeft = std::min(PrepareMinutes, Minutes), done = 0;
  for (QDate day = Earliest.date(); day <= Last && left > 0; day = day.addDays(1)) {
    const int capacity = Capacity(Device, day);
    const int load = Load(Device, day);
    // Days off have capacity 0 and drop out here together with the full days.
    if (capacity <= load) continue;
    const QDateTime open = DayStart(day).addSecs(qint64(load) * 60);
    const QDateTime close = DayStart(day).addSecs(qint64(capacity) * 60);
    // Earliest matters on the first day, where it may lie after the open time; if it lies after
    // closing time the day is skipped.
    const QDateTime begin = std::max(open, Earliest);
    if (begin >= close) continue;
    const int use = std::min(left, int(begin.secsTo(close) / 60));
    if (use <= 0) continue;
    TDayUse u;
    u.Day = day;
    u.Begin = begin;
    u.End = begin.addSecs(qint64(use) * 60);
    u.Minutes = use;
    // Setup is used up before working time. A setup of 30 in a job that takes 360 and then 140
    // minutes puts 30 on the first day and 0 on the second.
    u.PrepareMinutes = std::min(prepareLeft, use);
    prepareLeft -= u.PrepareMinutes;
    left -= use;
    done += use;
    // A running total over the days, here 360 and then 500; the last day shows the whole job.
    u.DoneMinutes = done;
    p.Days << u;
    p.End = u.End;
  }
  // A job that does not fit by Last is dropped whole, never returned in part. Place recognises the
  // default placement by its negative Device.
  if (left > 0 || (Minutes > 0 && p.Days.isEmpty())) return {};
  // A job without minutes uses no day but still needs an end, because PlaceAll starts the next
  // operation from it.
  if (Minutes == 0) p.End = Earliest;
  p.Device = Device;
  return p;
}

// Tries the job on each device of the group and keeps the one that ends first. Equal ends go to
// the device with less load on the starting day, and equal loads to the lower code, so the same
// data gives the same choice. One device takes the whole job; it is not split between devices.
// Without a fitting device the default placement comes back.
TVelCapacityModel::TPlacement TVelCapacityModel::Place(const QString& Group, const QDateTime& Earliest, int Minutes, int PrepareMinutes,
                                                       const QDate& Last) const {
  TPlacement best;
  int bestLoad = 0;
  for (int d = 0; d < FDevices.size(); ++d) {
    if (FDevices[d].Group.compare(Group, Qt::CaseInsensitive) != 0) continue;
    TPlacement p = Fill(d, Earliest, Minutes, PrepareMinutes, Last);
    if (p.Device < 0) continue;
    const int load = Load(d, Earliest.date());
    const bool better = best.Device < 0 || p.End < best.End || (p.End == best.End && load < bestLoad) ||
                        (p.End == best.End && load == bestLoad && FDevices[d].Code < FDevices[best.Device].Code);
    if (better) {
      best = std::move(p);
      bestLoad = load;
    }
  }
  return best;
}

// Place only proposes. Until its minutes are added here, the next search still sees the room as
// free.
void TVelCapacityModel::Book(const TPlacement& Placement) {
  if (Placement.Device < 0) return;
  for (const TDayUse& u : Placement.Days) FDevices[Placement.Device].Load[u.Day.toJulianDay()] += u.Minutes;
}

// Gives each day an even share, hands what a day cannot take on to the next, and then fills
// remaining room from the first day on. 9 over room {2, 5, 5} has a share of 3 and gives {2, 4,
// 3}. 9 over {5, 5, 1} first gives {3, 3, 1} with 2 over, which the second pass puts on the first
// day: {5, 3, 1}. Left returns what found no room, and the caller has to test it.
QVector<double> VelSpreadOverDays(double Quantity, const QVector<double>& Free, double& Left) {
  QVector<double> out(Free.size(), 0);
  Left = Quantity;
  if (Free.isEmpty() || Quantity <= 0) return out;
  const double even = Quantity / double(Free.size());
  double carried = 0;
  for (int i = 0; i < Free.size(); ++i) {
    const double want = std::min(Left, even + carried);
    const double take = std::max(0.0, std::min(want, Free[i]));
    // Results keep four decimals, and the rounding difference travels on in carried: 10 over three
    // roomy days gives 3.3333, 3.3334 and 3.3333, which is exactly 10 again.
    out[i] = std::round(take * 10000) / 10000;
    carried = want - out[i];
    Left = std::round((Left - out[i]) * 10000) / 10000;
  }
  // What the even share left on days with room goes to the earliest of them.
  for (int i = 0; i < Free.size() && Left > 1e-9; ++i) {
    const double take = std::min(Left, Free[i] - out[i]);
    if (take <= 0) continue;
    out[i] = std::round((out[i] + take) * 10000) / 10000;
    Left = std::round((Left - take) * 10000) / 10000;
  }
  return out;
}

// ---- the server's side -------------------------------------------------------

namespace VelFiniteSchedulerImpl {

QString S(const char* utf8) { return QString::fromUtf8(utf8); }

const QString kSchedule = QStringLiteral("aps_schedule");
const QString kRouting = QStringLiteral("aps_routing");
const QString kDevice = QStringLiteral("aps_device");
const QString kCalendar = QStringLiteral("aps_calendar");
const QString kMpsSchedule = QStringLiteral("mps_schedule");
// Length of the search for one operation, its first day included.
const int kSearchDays = 366;

QString DayText(const QDate& d) { return d.toString(Qt::ISODate); }
QString TimeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm")); }
// Reads the first ten characters, so a stored date with a time behind it gives the same day. Other
// text gives an invalid date, which the callers test.
QDate Day(const QString& text) { return QDate::fromString(text.trimmed().left(10), Qt::ISODate); }
// Tries date with minutes, then the ISO form, then the bare date as midnight. The result is
// rebuilt from its date and time as UTC, which keeps the clock reading and lets minutes be added
// without a daylight saving jump. Text in none of these forms gives an invalid moment.
QDateTime Moment(const QString& text) {
  const QString t = text.trimmed();
  QDateTime m = QDateTime::fromString(t.left(16), QStringLiteral("yyyy-MM-dd hh:mm"));
  if (!m.isValid()) m = QDateTime::fromString(t.left(19), Qt::ISODate);
  if (!m.isValid() && Day(t).isValid()) m = QDateTime(Day(t), QTime(0, 0));
  // The factory's wall-clock time, as TVelCapacityModel keeps it.
  if (m.isValid()) m = QDateTime(m.date(), m.time(), Qt::UTC);
  return m;
}
// Four decimals are enough to get the minutes back: 100 minutes are stored as 1.6667 hours, and
// 1.6667 * 60 rounds to 100 when LoadModel or Replan reads the row.
double Hours(int minutes) { return std::round(minutes / 60.0 * 10000) / 10000; }

// The start of a work day: the function's "每日开工时间" ("hh:mm"), 08:00 without one.
int DayStartMinutes(TVelCallContext& c) {
  const QString function = VelDataTables::CallFunction(c);
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sValue FROM sys_function_param WHERE lower(sFunction) = lower(?) AND sName = ?"),
                                {function, S("每日开工时间")});
  rs->First();
  const QTime t = rs->Eof() ? QTime() : QTime::fromString(rs->AsString(0).trimmed().left(5), QStringLiteral("hh:mm"));
  return t.isValid() ? t.hour() * 60 + t.minute() : 8 * 60;
}

// The rights of a scheduling write: the function usable, its "增加" (or
// "修改" for a change) where it is grant-controlled, and the table one of
// its own data.
void RequireWrite(TVelCallContext& c, const QString& table, const char* action) {
  VelDataTables::RequireRights(c, S(action));
  VelDataTables::RequireFunctionTable(c, table);
}

// The week of the call: "Week1" (Sunday) .. "Week7" (Saturday) when sent,
// else Monday to Friday.
std::array<bool, 7> Week(TVelCallContext& c) {
  std::array<bool, 7> week{false, true, true, true, true, true, false};
  bool sent = false;
  // One field is enough to make the call's week count, and the fields not sent then read as days
  // off: a call with just Week2 set to "是" works on Mondays alone.
  for (int i = 0; i < 7; ++i) sent = sent || c.Session.Exists(QStringLiteral("Week%1").arg(i + 1));
  if (!sent) return week;
  for (int i = 0; i < 7; ++i) week[size_t(i)] = c.SessionText(QStringLiteral("Week%1").arg(i + 1)).trimmed() == S("是");
  return week;
}

// Calendar rows, devices of the groups and the loads of the stored rows
// between First and Last, each read once; Without: the plan whose rows are
// being replaced (its sRefno), and from which operation on (sGroupNo).
struct TExclude {
  QString Refno;
  QString FromGroupNo;  // empty: every row of the plan
};

// Operation numbers are compared as numbers when both are numeric, so "9" comes before "10", and
// as text otherwise. SQL ordering of the text column would put "10" first, which is why sorting
// and filtering by operation are done in code.
bool Before(const QString& a, const QString& b) {
  bool na = false, nb = false;
  const double x = a.toDouble(&na), y = b.toDouble(&nb);
  if (na && nb) return x < y;
  return a < b;
}

// Fills the model in the order it needs: day start, calendar, devices, then loads. The week
// pattern is not set here; a caller that wants its own calls SetWeek. With no groups it stops
// after the calendar, which is enough for DeviceUsage and MpsScheduleCalc.
void LoadModel(TVelCallContext& c, TVelCapacityModel& m, const QStringList& groups, const QDate& first, const QDate& last,
               const TExclude& without) {
  m.SetDayStart(DayStartMinutes(c));
  TVelRecordsetPtr cal = c.Query(QStringLiteral("SELECT dTrxDate, sWorkDay FROM %1 WHERE dTrxDate >= ? AND dTrxDate <= ?").arg(kCalendar),
                                 {DayText(first), DayText(last)});
  for (cal->First(); !cal->Eof(); cal->Next()) m.SetCalendarDay(Day(cal->AsString(0)), cal->AsString(1).trimmed() == S("是"));
  // Also keeps an empty IN list out of the device query.
  if (groups.isEmpty()) return;
  QStringList marks;
  // The enabled mark comes first because its placeholder stands before those of the groups.
  QVariantList params{S("是")};
  for (const QString& g : groups) {
    marks << QStringLiteral("?");
    params << g;
  }
  TVelRecordsetPtr dev = c.Query(QStringLiteral("SELECT sDeviceCode, sDeviceGroup, nDailyHours FROM %1 WHERE sEnabled = ? AND sDeviceGroup IN (%2) "
                                                "ORDER BY sDeviceCode")
                                     .arg(kDevice, marks.join(QStringLiteral(", "))),
                                 params);
  QStringList codes;
  QVariantList codeParams;
  for (dev->First(); !dev->Eof(); dev->Next()) {
    // A device without daily hours is added with capacity 0, so no operation with minutes can land
    // on it.
    m.AddDevice(dev->AsString(0).trimmed(), dev->AsString(1).trimmed(), dev->IsNull(2) ? 0 : dev->AsFloat(2));
    codes << QStringLiteral("?");
    codeParams << dev->AsString(0).trimmed();
  }
  if (codes.isEmpty()) return;
  // Other orders' load per device and day, summed by the database; the
  // order being placed again keeps only its operations before FromGroupNo.
  const QString devices = codes.join(QStringLiteral(", "));
  // The null test is needed because sRefno <> ? is not true for null; rows without an order number
  // would otherwise vanish from the load. SUM runs over hours, and the total becomes minutes once
  // per device and day.
  TVelRecordsetPtr load = c.Query(QStringLiteral("SELECT sDeviceCode, dTrxDate, SUM(nPlanTime) FROM %1 "
                                                 "WHERE dTrxDate >= ? AND dTrxDate <= ? AND sDeviceCode IN (%2) AND (sRefno IS NULL OR sRefno <> ?) "
                                                 "GROUP BY sDeviceCode, dTrxDate")
                                      .arg(kSchedule, devices),
                                  QVariantList{DayText(first), DayText(last)} + codeParams + QVariantList{without.Refno});
  for (load->First(); !load->Eof(); load->Next())
    m.AddLoad(load->AsString(0).trimmed(), Day(load->AsString(1)), int(std::lround((load->IsNull(2) ? 0 : load->AsFloat(2)) * 60)));
  // Without a starting operation all rows of the order are being replaced, so none of them counts.
  if (without.FromGroupNo.isEmpty()) return;
  // Rows of the order itself that stay in place still occupy their devices. When operation "20" is
  // placed again, the minutes of "10" are booked here and those of "20" and "30" are not.
  TVelRecordsetPtr own = c.Query(QStringLiteral("SELECT sDeviceCode, dTrxDate, nPlanTime, sGroupNo FROM %1 "
                                                "WHERE dTrxDate >= ? AND dTrxDate <= ? AND sDeviceCode IN (%2) AND sRefno = ?")
                                     .arg(kSchedule, devices),
                                 QVariantList{DayText(first), DayText(last)} + codeParams + QVariantList{without.Refno});
  for (own->First(); !own->Eof(); own->Next())
    if (Before(own->AsString(3).trimmed(), without.FromGroupNo))
      m.AddLoad(own->AsString(0).trimmed(), Day(own->AsString(1)), int(std::lround((own->IsNull(2) ? 0 : own->AsFloat(2)) * 60)));
}

// One operation to place.
struct TOperation {
  QString GroupNo, ProcName, Phase, Store, DeviceGroup;
  // Minutes is the whole job with setup included: a setup of 30 and work of 90 give Minutes 120
  // and PrepareMinutes 30.
  int Minutes = 0, PrepareMinutes = 0;
};

// The values every row of the plan carries.
struct TPlanInfo {
  // ProcCode may be empty after ReadPlan; PlanOperations then fills in the item's first routing,
  // and Store writes that one.
  QString Refno, ItemCode, ItemName, Makeno, ProcCode;
  double Qty = 0;
};

// One row of the values the table has columns for, its system columns
// filled as the data object fills them; answers its id.
qint64 InsertRow(TVelRecordInserter& inserter, const QVariantMap& values) {
  QHash<QString, QVariant> byName;
  for (auto it = values.begin(); it != values.end(); ++it) byName.insert(it.key().toLower(), it.value());
  return inserter.Insert([&byName](const TVelTableColumn& col) -> std::optional<QVariant> {
    const auto it = byName.constFind(col.Name.toLower());
    if (it == byName.constEnd()) return std::nullopt;
    return VelDataTables::ColumnValue(col, *it);
  });
}

// The stored rows of the placements, in one go; answers their ids. The
// values go by position: each column of the table is looked up once.
QVector<qint64> Store(TVelRecordInserter& inserter, const TPlanInfo& plan, const TVelCapacityModel& m, const QVector<TOperation>& ops,
                      const QVector<TVelCapacityModel::TPlacement>& placed) {
  // The enum and the names below are tied by position, so a new column has to go into both at the
  // same place.
  enum { kVocno, kRefno, kItemCode, kItemName, kMakeno, kProcCode, kQty, kGroupNo, kProcName, kPhase, kStore, kDeviceGroup, kDeviceCode,
         kTrxDate, kBeginDate, kEndDate, kPrepareTime, kPlanTime, kFinishTime, kStatus, kCount };
  static const QHash<QString, int> position = [] {
    const char* const names[kCount] = {"svocno",    "srefno",      "sitemcode",    "sitemname",   "smakeno",  "sproccode", "nqty",
                                       "sgroupno",  "sprocname",   "sphase",       "sstore",      "sdevicegroup", "sdevicecode",
                                       "dtrxdate",  "dbegindate",  "denddate",     "npreparetime", "nplantime", "nfinishtime", "sstatus"};
    QHash<QString, int> h;
    for (int i = 0; i < kCount; ++i) h.insert(QString::fromLatin1(names[i]), i);
    return h;
  }();
  // Keyed by the address of the column object, so it holds as long as the inserter passes the same
  // objects for each row. An unknown column is remembered as -1 and not looked up again.
  QHash<const TVelTableColumn*, int> byColumn;
  QVector<QVariant> row(kCount);
  const auto values = [&](const TVelTableColumn& col) -> std::optional<QVariant> {
    auto it = byColumn.constFind(&col);
    if (it == byColumn.constEnd()) it = byColumn.insert(&col, position.value(col.Name.toLower(), -1));
    if (*it < 0) return std::nullopt;
    return VelDataTables::ColumnValue(col, row[*it]);
  };
  row[kRefno] = plan.Refno;
  row[kItemCode] = plan.ItemCode;
  row[kItemName] = plan.ItemName;
  row[kMakeno] = plan.Makeno;
  row[kProcCode] = plan.ProcCode;
  row[kQty] = plan.Qty;
  row[kStatus] = S("1-编制");
  QVector<qint64> rids;
  for (int i = 0; i < ops.size(); ++i) {
    const TOperation& op = ops[i];
    const TVelCapacityModel::TPlacement& p = placed[i];
    // The days of one operation share this number: operation 10 of plan P1 is "P1-10" on each of
    // its rows. Parallel finds the rows of a task by it.
    row[kVocno] = plan.Refno + QLatin1Char('-') + op.GroupNo;
    row[kGroupNo] = op.GroupNo;
    row[kProcName] = op.ProcName;
    row[kPhase] = op.Phase;
    row[kStore] = op.Store;
    row[kDeviceGroup] = op.DeviceGroup;
    row[kDeviceCode] = m.Devices()[p.Device].Code;
    // An operation without minutes has no days and therefore leaves no row.
    for (const TVelCapacityModel::TDayUse& u : p.Days) {
      row[kTrxDate] = DayText(u.Day);
      row[kBeginDate] = TimeText(u.Begin);
      row[kEndDate] = TimeText(u.End);
      row[kPrepareTime] = Hours(u.PrepareMinutes);
      row[kPlanTime] = Hours(u.Minutes);
      row[kFinishTime] = Hours(u.DoneMinutes);
      rids << inserter.Insert(values);
    }
  }
  return rids;
}

TVelRecordsetPtr Rows(TVelCallContext& c, const QString& table, const QVector<qint64>& rids) {
  const TVelTableColumns cols = VelDataTables::Columns(c, table);
  // A condition that is never true still returns the table's columns, so the caller gets an empty
  // recordset of the usual form.
  if (rids.isEmpty())
    return c.Query(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(VelDataTables::PrefixedSelectList(cols), table));
  // The ids are formatted from integers, so they can stand in the statement as text.
  QStringList ids;
  for (qint64 r : rids) ids << QString::number(r);
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT %1 FROM %2 WHERE rid IN (%3) ORDER BY %2.rid")
                                    .arg(VelDataTables::PrefixedSelectList(cols), table, ids.join(QStringLiteral(", "))));
  rs->First();
  return rs;
}

// Places the operations one after the other from Earliest, each not
// before the previous one ends, on no day after Last. Raises Refusal
// (with the operation's name) for the first that does not fit.
// Without Last each operation's search ends kSearchDays after its start.
QVector<TVelCapacityModel::TPlacement> PlaceAll(TVelCapacityModel& m, const QVector<TOperation>& ops, QDateTime earliest, const QDate& last,
                                                const char* refusal) {
  QVector<TVelCapacityModel::TPlacement> placed;
  for (const TOperation& op : ops) {
    // The last day is included, so adding one day less gives exactly kSearchDays days. The window
    // moves on with each operation, because it starts from the previous end.
    const QDate bound = last.isValid() ? last : earliest.date().addDays(kSearchDays - 1);
    TVelCapacityModel::TPlacement p = m.Place(op.DeviceGroup, earliest, op.Minutes, op.PrepareMinutes, bound);
    if (p.Device < 0) throw EVelError(S(refusal).arg(op.ProcName));
    m.Book(p);
    earliest = p.End;
    placed << p;
  }
  return placed;
}

QString First(TVelCallContext& c, std::initializer_list<const char*> names) {
  for (const char* n : names) {
    const QString v = c.SessionText(QString::fromLatin1(n)).trimmed();
    if (!v.isEmpty()) return v;
  }
  return {};
}

// A plan's value: the first of the names that is not blank.
using TPlanValue = std::function<QString(std::initializer_list<const char*>)>;

// Reads a plan through the given lookup, so session fields and recordset rows follow the same
// rules. nProvQty goes before nQty, and text that is not a number becomes 0 and is refused with
// the other non-positive quantities. A plan without a sMakeno takes its own number.
TPlanInfo ReadPlan(const TPlanValue& value) {
  TPlanInfo plan;
  plan.Refno = value({"sVocno", "sRefno"});
  plan.ItemCode = value({"sItemCode", "sCode"});
  plan.ItemName = value({"sItemName", "sName"});
  plan.Makeno = value({"sMakeno"});
  if (plan.Makeno.isEmpty()) plan.Makeno = plan.Refno;
  plan.ProcCode = value({"sProcCode"});
  plan.Qty = value({"nProvQty", "nQty"}).toDouble();
  if (plan.Refno.isEmpty() || plan.ItemCode.isEmpty()) throw EVelError(S("生产计划没有计划单号或物料编码。"));
  if (plan.Qty <= 0) throw EVelError(S("生产计划“%1”的计划数量必须大于 0。").arg(plan.Refno));
  return plan;
}

// What the plans of one call read of the routings and items, each read
// once: a batch of plans of a few items asks for each item once.
struct TRoutingMemo {
  QHash<QString, QString> FirstRouting;              // item → its first routing
  QHash<QString, QVector<TOperation>> Steps;          // routing → operations in their order
  QHash<QString, QVector<double>> UnitHours;          // routing → unit hours per operation
  QHash<QString, QVector<double>> PrepareHours;       // routing → prepare hours per operation
  QHash<QString, double> Factor;                      // item → sApsFactor (0: none)
  int HasFactor = -1;                                 // mps_item has sApsFactor (-1: not looked)
};

// The plan's operations in their order, with their work in minutes;
// fills the device groups they need.
QVector<TOperation> PlanOperations(TVelCallContext& c, TPlanInfo& plan, TRoutingMemo& memo, QStringList& groups) {
  // The routing: the plan's own, else the item's first.
  if (plan.ProcCode.isEmpty()) {
    auto it = memo.FirstRouting.constFind(plan.ItemCode);
    if (it == memo.FirstRouting.constEnd()) {
      TVelRecordsetPtr first = c.Query(QStringLiteral("SELECT MIN(sVocno) FROM %1 WHERE sItemCode = ?").arg(kRouting), {plan.ItemCode});
      first->First();
      // An item without a routing is remembered as empty text, so further plans of it run no
      // second query.
      it = memo.FirstRouting.insert(plan.ItemCode, first->Eof() ? QString() : first->AsString(0).trimmed());
    }
    plan.ProcCode = *it;
  }
  if (!memo.Steps.contains(plan.ProcCode)) {
    TVelRecordsetPtr route = c.Query(
        QStringLiteral("SELECT sOrderNo, sProcName, sPhase, sStore, sDeviceGroup, nPrepareTime, nUnitTime FROM %1 WHERE sVocno = ?").arg(kRouting),
        {plan.ProcCode});
    // Operation and hours stay in one tuple until they are sorted; sorting the operations alone
    // would break the pairing of the parallel lists.
    QVector<std::tuple<TOperation, double, double>> rows;
    for (route->First(); !route->Eof(); route->Next()) {
      TOperation op;
      op.GroupNo = route->AsString(0).trimmed();
      op.ProcName = route->AsString(1).trimmed();
      op.Phase = route->AsString(2).trimmed();
      op.Store = route->AsString(3).trimmed();
      op.DeviceGroup = route->AsString(4).trimmed();
      rows.append({op, route->IsNull(5) ? 0 : route->AsFloat(5), route->IsNull(6) ? 0 : route->AsFloat(6)});
    }
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return Before(std::get<0>(a).GroupNo, std::get<0>(b).GroupNo); });
    // The entry is created even for a routing without rows, so contains() above is true next time.
    QVector<TOperation>& steps = memo.Steps[plan.ProcCode];
    QVector<double>& units = memo.UnitHours[plan.ProcCode];
    QVector<double>& prepares = memo.PrepareHours[plan.ProcCode];
    for (const auto& r : rows) {
      steps << std::get<0>(r);
      prepares << std::get<1>(r);
      units << std::get<2>(r);
    }
  }
  if (memo.HasFactor < 0) memo.HasFactor = VelDataTables::Columns(c, QStringLiteral("mps_item")).Has(QStringLiteral("sApsFactor")) ? 1 : 0;
  double factor = 0;
  if (memo.HasFactor == 1) {
    auto it = memo.Factor.constFind(plan.ItemCode);
    if (it == memo.Factor.constEnd()) {
      TVelRecordsetPtr f = c.Query(QStringLiteral("SELECT sApsFactor FROM mps_item WHERE sCode = ?"), {plan.ItemCode});
      f->First();
      it = memo.Factor.insert(plan.ItemCode, f->Eof() ? 0 : f->AsString(0).trimmed().toDouble());
    }
    factor = *it;
  }
  // Works on a copy, since the minutes belong to this plan and the memo serves the next one too.
  QVector<TOperation> ops = memo.Steps.value(plan.ProcCode);
  const QVector<double> units = memo.UnitHours.value(plan.ProcCode), prepares = memo.PrepareHours.value(plan.ProcCode);
  for (int i = 0; i < ops.size(); ++i) {
    // The factor shortens the work but not the setup. 100 pieces at 0.05 hours make 5 hours; a
    // factor of 2 leaves 2.5, and a setup of 0.5 hours brings the total to 3 hours, stored as
    // Minutes 180 and PrepareMinutes 30. A factor of 0 or less is left out.
    double work = plan.Qty * units[i];
    if (factor > 0) work /= factor;
    ops[i].PrepareMinutes = int(std::lround(prepares[i] * 60));
    ops[i].Minutes = int(std::lround((prepares[i] + work) * 60));
    if (!groups.contains(ops[i].DeviceGroup)) groups << ops[i].DeviceGroup;
  }
  if (ops.isEmpty()) throw EVelError(S("物料“%1”没有工艺路线。").arg(plan.ItemCode));
  return ops;
}

// Plans handed over: each one's routing placed from dBeginDate on, the
// plans in the order sent, each seeing the load of those before it. A
// call of one plan sends it in the session; a batch sends the plans as a
// recordset in the record and is stored in the one transaction of the
// call (any plan refused: nothing stored).
void HandOver(TVelCallContext& c) {
  RequireWrite(c, kSchedule, "增加");
  const QDate begin = Day(c.SessionText(QStringLiteral("dBeginDate")));
  if (!begin.isValid()) throw EVelError(S("请输入生产排程计算的开始日期。"));
  QVector<TPlanInfo> plans;
  TVelRecordsetPtr block = TVelParameters::IsParamstr(c.RecordRaw) ? nullptr : VarToRecordset(c.RecordRaw);
  // A record that is no recordset, or one without fields, means a call of one plan with its values
  // in the session.
  if (block && block->FieldCount() > 0) {
    // A missing field, a null and a blank text are treated alike: the next name is tried, as First
    // does for the session.
    const auto value = [&block](std::initializer_list<const char*> names) {
      for (const char* n : names) {
        const int f = block->FieldIndex(QString::fromLatin1(n));
        if (f < 0 || block->IsNull(f)) continue;
        const QString v = block->AsString(f).trimmed();
        if (!v.isEmpty()) return v;
      }
      return QString();
    };
    for (block->First(); !block->Eof(); block->Next()) plans << ReadPlan(value);
  } else {
    plans << ReadPlan([&c](std::initializer_list<const char*> names) { return First(c, names); });
  }
  TRoutingMemo memo;
  QVector<QVector<TOperation>> ops;
  QStringList groups, refnos;
  // The longest routing among the plans sets how far ahead the loads must be read.
  int most = 0;
  for (TPlanInfo& plan : plans) {
    ops << PlanOperations(c, plan, memo, groups);
    most = std::max(most, int(ops.last().size()));
    refnos << plan.Refno;
  }
  // The plans' own stored rows go first, so none of them counts as load.
  for (const QString& r : refnos) c.Exec(QStringLiteral("DELETE FROM %1 WHERE sRefno = ?").arg(kSchedule), {r});
  TVelCapacityModel m;
  // Each operation may search 366 days from the end of the one before, so three operations can
  // reach up to 1098 days ahead. Load beyond the range read would look like free time.
  LoadModel(c, m, groups, begin, begin.addDays(qint64(kSearchDays) * most), {plans.size() == 1 ? plans[0].Refno : QString(), {}});
  QVector<QVector<TVelCapacityModel::TPlacement>> placed;
  int days = 0;
  for (int i = 0; i < plans.size(); ++i) {
    // Each plan starts again from the first day, not from the end of the plan before it; plans
    // influence each other through the bookings in m.
    placed << PlaceAll(m, ops[i], m.DayStart(begin), QDate(), "工序“%1”在 366 天内没有可用的设备能力。");
    for (const TVelCapacityModel::TPlacement& p : placed.last()) days += int(p.Days.size());
  }
  TVelRecordInserter inserter(c, VelDataTables::Columns(c, kSchedule));
  inserter.Reserve(days);
  QVector<qint64> rids;
  for (int i = 0; i < plans.size(); ++i) rids += Store(inserter, plans[i], m, ops[i], placed[i]);
  c.Answer(Rows(c, kSchedule, rids));
}

// A schedule row's operation and the later ones of its order placed again
// inside dBegDate..dEndDate on the call's week.
void Replan(TVelCallContext& c) {
  RequireWrite(c, kSchedule, "修改");
  const qint64 rid = VelDataTables::RecordId(c.Session, kSchedule);
  TVelRecordsetPtr row = c.Query(QStringLiteral("SELECT sRefno, sGroupNo FROM %1 WHERE rid = ?").arg(kSchedule), {rid});
  row->First();
  // Placed again already in this run (its rows were replaced): nothing to do.
  if (rid <= 0 || row->Eof()) {
    c.Answer(Rows(c, kSchedule, {}));
    return;
  }
  const QString refno = row->AsString(0).trimmed();
  const QString groupNo = row->AsString(1).trimmed();
  const QDate begin = Day(c.SessionText(QStringLiteral("dBegDate")));
  const QDate end = Day(c.SessionText(QStringLiteral("dEndDate")));
  if (!begin.isValid() || !end.isValid() || begin > end) throw EVelError(S("请输入正确的排程期间。"));
  // The operations of the order from this one on, as stored.
  TVelRecordsetPtr stored = c.Query(QStringLiteral("SELECT sGroupNo, sProcName, sPhase, sStore, sDeviceGroup, nPrepareTime, nPlanTime, "
                                                   "sItemCode, sItemName, sMakeno, sProcCode, nQty, dEndDate FROM %1 WHERE sRefno = ? "
                                                   "ORDER BY rid")
                                        .arg(kSchedule),
                                    {refno});
  QVector<TOperation> ops;
  QHash<QString, int> byGroup;
  TPlanInfo plan;
  plan.Refno = refno;
  // Starts at the period's first midnight and is pushed on by the ends of the operations that
  // stay. The time is UTC like the results of Moment, so the two compare by clock reading.
  QDateTime earliest = QDateTime(begin, QTime(0, 0), Qt::UTC);
  QStringList groups;
  for (stored->First(); !stored->Eof(); stored->Next()) {
    const QString g = stored->AsString(0).trimmed();
    // Operations before the chosen one keep their rows and are not added to ops; just their latest
    // end is used.
    if (Before(g, groupNo)) {
      // An earlier operation of the order: the re-placed ones start after it.
      const QDateTime done = Moment(stored->AsString(12));
      if (done.isValid() && done > earliest) earliest = done;
      continue;
    }
    plan.ItemCode = stored->AsString(7).trimmed();
    plan.ItemName = stored->AsString(8).trimmed();
    plan.Makeno = stored->AsString(9).trimmed();
    plan.ProcCode = stored->AsString(10).trimmed();
    plan.Qty = stored->IsNull(11) ? 0 : stored->AsFloat(11);
    // An operation has one stored row per day, so its rows are folded back into one job: 6 hours
    // and 2.3333 hours become 360 + 140 = 500 minutes. The first row read supplies name, store and
    // device group.
    int at = byGroup.value(g, -1);
    if (at < 0) {
      TOperation op;
      op.GroupNo = g;
      op.ProcName = stored->AsString(1).trimmed();
      op.Phase = stored->AsString(2).trimmed();
      op.Store = stored->AsString(3).trimmed();
      op.DeviceGroup = stored->AsString(4).trimmed();
      ops << op;
      at = int(ops.size()) - 1;
      byGroup.insert(g, at);
      if (!groups.contains(op.DeviceGroup)) groups << op.DeviceGroup;
    }
    ops[at].PrepareMinutes += int(std::lround((stored->IsNull(5) ? 0 : stored->AsFloat(5)) * 60));
    ops[at].Minutes += int(std::lround((stored->IsNull(6) ? 0 : stored->AsFloat(6)) * 60));
  }
  // The rows came by rid, which need not be the order of work, while PlaceAll chains the
  // operations in list order.
  std::stable_sort(ops.begin(), ops.end(), [](const TOperation& a, const TOperation& b) { return Before(a.GroupNo, b.GroupNo); });
  TVelCapacityModel m;
  m.SetWeek(Week(c));
  // Naming the operation keeps the load of the order's earlier operations in the model and leaves
  // out the rows about to be replaced.
  LoadModel(c, m, groups, begin, end, {refno, groupNo});
  // Runs before the delete below, so a refusal leaves the stored rows as they were. The search
  // ends at the period's last day, not after the usual 366 days.
  const QVector<TVelCapacityModel::TPlacement> placed = PlaceAll(m, ops, std::max(earliest, m.DayStart(begin)), end, "工序“%1”在指定期间内排不下。");
  QStringList marks;
  QVariantList params{refno};
  // The delete names the operations placed again, which leaves the rows of the earlier ones alone.
  for (const TOperation& op : ops) {
    marks << QStringLiteral("?");
    params << op.GroupNo;
  }
  c.Exec(QStringLiteral("DELETE FROM %1 WHERE sRefno = ? AND sGroupNo IN (%2)").arg(kSchedule, marks.join(QStringLiteral(", "))), params);
  TVelRecordInserter inserter(c, VelDataTables::Columns(c, kSchedule));
  c.Answer(Rows(c, kSchedule, Store(inserter, plan, m, ops, placed)));
}

// "装入" on the calendar: the day's row replaced, or added when it has none.
TVelRecordsetPtr LoadCalendarDay(TVelCallContext& c, const TVelModuleCall& call) {
  const TVelTableColumns cols = VelDataTables::Columns(c, call.Table);
  const QDate day = Day(c.SessionText(QStringLiteral("dTrxDate")));
  if (!day.isValid()) throw EVelError(S("日期“%1”不正确。").arg(c.SessionText(QStringLiteral("dTrxDate"))));
  // Anything other than "是" is stored as a day off.
  const QString workDay = c.SessionText(QStringLiteral("sWorkDay")).trimmed() == S("是") ? S("是") : S("否");
  TVelRecordsetPtr found = c.Query(QStringLiteral("SELECT rid FROM %1 WHERE dTrxDate = ?").arg(call.Table), {DayText(day)});
  found->First();
  qint64 rid = found->Eof() ? 0 : found->AsInteger(0);
  // The right depends on whether the day already has a row, so the lookup has to come before the
  // check.
  RequireWrite(c, call.Table, rid > 0 ? "修改" : "增加");
  if (rid > 0) {
    c.Exec(QStringLiteral("UPDATE %1 SET sWorkDay = ? WHERE rid = ?").arg(call.Table), {workDay, rid});
  } else {
    TVelRecordInserter inserter(c, cols);
    rid = InsertRow(inserter, {{QStringLiteral("dTrxDate"), DayText(day)}, {QStringLiteral("sWorkDay"), workDay}});
  }
  return VelDataTables::PrefixedRecord(c, cols, rid);
}

// The answer of a day's use: code, label and nUsage per row.
TVelRecordsetPtr UsageRows(const char* code) {
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const char* f : {code, "sCapacity"}) out->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  out->AddField(QStringLiteral("nUsage"), TVelFieldType::ftFloat);
  return out;
}

// Load ÷ capacity in percent, two decimals; a load without capacity counts 999.
void AddUsage(TVelRecordset& out, const QString& code, const QString& name, double load, double capacity) {
  const double usage = capacity > 0 ? std::round(load / capacity * 10000) / 100 : (load > 0 ? 999 : 0);
  out.AppendRecord({code, name.isEmpty() ? code : name, usage});
}

// "日设备能力": each enabled device's use of the day, nUsage = load ÷
// capacity × 100 (999 for a load on a day without capacity).
TVelRecordsetPtr DeviceUsage(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  const QDate day = Day(c.SessionText(QStringLiteral("dTrxDate")));
  TVelRecordsetPtr out = UsageRows("sDeviceCode");
  if (!day.isValid()) return out;
  TVelCapacityModel m;
  // Loaded for the calendar of this one day; the loads come from the query below.
  LoadModel(c, m, {}, day, day, {});
  // The day is bound first because its placeholder stands in the subselect, ahead of the enabled
  // mark. A device with nothing planned gets a null sum, read as 0, and still has its row.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT d.sDeviceCode, d.sDeviceName, d.nDailyHours, "
                                               "(SELECT SUM(s.nPlanTime) FROM %1 s WHERE s.sDeviceCode = d.sDeviceCode AND s.dTrxDate = ?) "
                                               "FROM %2 d WHERE d.sEnabled = ? ORDER BY d.sDeviceCode")
                                    .arg(kSchedule, kDevice),
                                {DayText(day), S("是")});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    AddUsage(*out, rs->AsString(0).trimmed(), rs->AsString(1).trimmed(), rs->IsNull(3) ? 0 : rs->AsFloat(3),
             m.IsWorkDay(day) && !rs->IsNull(2) ? rs->AsFloat(2) : 0);
  }
  out->First();
  return out;
}

// "日生产能力": each item scheduled on the day against its daily capacity.
TVelRecordsetPtr LineUsage(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  const QDate day = Day(c.SessionText(QStringLiteral("dTrxDate")));
  TVelRecordsetPtr out = UsageRows("sItemCode");
  if (!day.isValid()) return out;
  const bool capacities = VelDataTables::Columns(c, QStringLiteral("mps_item")).Has(QStringLiteral("nDayCapacity"));
  // Works in pieces, not hours. MAX keeps the subselect to one value even if a code occurs twice
  // in mps_item. An item without a daily capacity shows 999 as soon as it has a quantity on the
  // day.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT s.sItemCode, MAX(s.sItemName), SUM(s.nQty), %1 FROM %2 s WHERE s.dTrxDate = ? "
                                               "GROUP BY s.sItemCode ORDER BY s.sItemCode")
                                    .arg(capacities ? QStringLiteral("(SELECT MAX(i.nDayCapacity) FROM mps_item i WHERE i.sCode = s.sItemCode)")
                                                    : QStringLiteral("0"),
                                         kMpsSchedule),
                                {DayText(day)});
  for (rs->First(); !rs->Eof(); rs->Next()) {
    AddUsage(*out, rs->AsString(0).trimmed(), rs->AsString(1).trimmed(), rs->IsNull(2) ? 0 : rs->AsFloat(2), rs->IsNull(3) ? 0 : rs->AsFloat(3));
  }
  out->First();
  return out;
}

// "并行处理": the operation's rows run side by side: the longest setup and
// the longest working time, finished after both; one row answered.
TVelRecordsetPtr Parallel(TVelCallContext& c, const TVelModuleCall& call) {
  RequireWrite(c, call.Table, "修改");
  const QString vocno = c.SessionText(QStringLiteral("sVocno")).trimmed();
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT MAX(nPrepareTime), MAX(nPlanTime), COUNT(*) FROM %1 WHERE sVocno = ?").arg(call.Table), {vocno});
  rs->First();
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const char* f : {"sVocno", "nPrepareTime", "nPlanTime", "nFinishTime"})
    out->AddField(QString::fromLatin1(f), f[0] == 's' ? TVelFieldType::ftWideString : TVelFieldType::ftFloat, 40);
  // An aggregate query returns a row even when nothing matches, so the count is what tells a
  // missing task.
  if (rs->Eof() || rs->AsInteger(2) == 0) throw EVelError(S("没有找到任务“%1”的排程。").arg(vocno));
  const double prepare = rs->IsNull(0) ? 0 : rs->AsFloat(0), plan = rs->IsNull(1) ? 0 : rs->AsFloat(1);
  c.Exec(QStringLiteral("UPDATE %1 SET nPrepareTime = ?, nPlanTime = ?, nFinishTime = ? WHERE sVocno = ?").arg(call.Table),
         {prepare, plan, prepare + plan, vocno});
  out->AppendRecord({vocno, prepare, plan, prepare + plan});
  out->First();
  return out;
}

// "排程情况": the tasks of the row's order in sequence, each with its
// first start and last end.
TVelRecordsetPtr OrderTasks(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  QString refno = c.SessionText(QStringLiteral("sRefno")).trimmed();
  const qint64 rid = VelDataTables::RecordId(c.Session, call.Table);
  if (refno.isEmpty() && rid > 0) {
    TVelRecordsetPtr row = c.Query(QStringLiteral("SELECT sRefno FROM %1 WHERE rid = ?").arg(call.Table), {rid});
    row->First();
    if (!row->Eof()) refno = row->AsString(0).trimmed();
  }
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const char* f : {"sRefno", "sCode", "sName", "sSpec", "sType", "sUom", "sMakeno", "sGroupNo", "sProcName", "sDeviceCode", "dBeginDate",
                        "dEndDate"})
    out->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  // Store writes the moments as text of fixed width with the year first, so MIN and MAX of the
  // text give the earliest start and the latest end.
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT sGroupNo, MAX(sItemCode), MAX(sItemName), MAX(sMakeno), MAX(sProcName), MAX(sDeviceCode), "
                                               "MIN(dBeginDate), MAX(dEndDate) FROM %1 WHERE sRefno = ? GROUP BY sGroupNo")
                                    .arg(call.Table),
                                {refno});
  QVector<QVariantList> tasks;
  for (rs->First(); !rs->Eof(); rs->Next())
    tasks << QVariantList{refno,          rs->AsString(1), rs->AsString(2), QString(), QString(), QString(), rs->AsString(3),
                          rs->AsString(0), rs->AsString(4), rs->AsString(5), rs->AsString(6), rs->AsString(7)};
  // Element 7 is sGroupNo. Sorting here puts operation 9 before 10.
  std::stable_sort(tasks.begin(), tasks.end(), [](const QVariantList& a, const QVariantList& b) { return Before(a[7].toString(), b[7].toString()); });
  for (const QVariantList& t : tasks) out->AppendRecord(t);
  out->First();
  return out;
}

// "缺料情况": the items whose balance by the day — on hand, plus the open
// supply due by then, less the open demand due by then — is below zero
// (mps_item_sItemName, mps_item_sItemPhase, mps_item_nQty: the balance).
TVelRecordsetPtr Shortages(TVelCallContext& c, const TVelModuleCall& call) {
  VelDataTables::RequireReadableTable(c, call.Table);
  const QDate day = Day(c.SessionText(QStringLiteral("dTrxDate")));
  TVelRecordsetPtr out = TVelRecordset::Create();
  for (const char* f : {"mps_item_sItemCode", "mps_item_sItemName", "mps_item_sItemPhase"}) out->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 60);
  out->AddField(QStringLiteral("mps_item_nQty"), TVelFieldType::ftFloat);
  if (!day.isValid() || VelDataTables::Columns(c, QStringLiteral("mps_plan")).Columns.isEmpty()) return out;
  QHash<QString, double> balance;
  if (!VelDataTables::Columns(c, QStringLiteral("mps_stock")).Columns.isEmpty()) {
    TVelRecordsetPtr stock = c.Query(QStringLiteral("SELECT sItemCode, SUM(nQty) FROM mps_stock GROUP BY sItemCode"));
    for (stock->First(); !stock->Eof(); stock->Next()) balance[stock->AsString(0).trimmed()] += stock->IsNull(1) ? 0 : stock->AsFloat(1);
  }
  TVelRecordsetPtr plans = c.Query(QStringLiteral("SELECT sItemCode, sKind, SUM(nProvQty), SUM(nReqQty) FROM mps_plan "
                                                  "WHERE (sStatus IS NULL OR sStatus <> ?) AND dEndDate <> '' AND dEndDate <= ? GROUP BY sItemCode, sKind"),
                                   {S("3-关闭"), DayText(day)});
  for (plans->First(); !plans->Eof(); plans->Next()) {
    const QString kind = plans->AsString(1).trimmed();
    // Creates the entry at 0 for an item without stock, so a demand alone can already make a
    // shortage.
    double& b = balance[plans->AsString(0).trimmed()];
    // Kinds ending in "计划" are supply and count nProvQty; the two demand kinds count nReqQty;
    // other kinds leave the balance alone.
    if (kind.endsWith(S("计划"))) b += plans->IsNull(2) ? 0 : plans->AsFloat(2);
    else if (kind == S("市场需求") || kind == S("相关需求")) b -= plans->IsNull(3) ? 0 : plans->AsFloat(3);
  }
  // Sorted because a QHash returns its keys in no fixed order.
  QStringList codes = balance.keys();
  codes.sort();
  for (const QString& code : codes) {
    // Rounded before the test, so a tiny remainder of floating point sums does not pass for a
    // shortage.
    const double b = std::round(balance.value(code) * 10000) / 10000;
    if (b >= 0) continue;
    TVelRecordsetPtr item = c.Query(QStringLiteral("SELECT sName, sProvType FROM mps_item WHERE sCode = ?"), {code});
    item->First();
    out->AppendRecord({code, item->Eof() ? code : item->AsString(0), item->Eof() ? QString() : item->AsString(1), b});
  }
  out->First();
  return out;
}

}  // namespace VelFiniteSchedulerImpl

namespace VelFiniteScheduler {

using namespace VelFiniteSchedulerImpl;

// The presence of Week1 tells the two uses apart: with it, stored rows are placed again within a
// period; without it, plans are handed over as new.
void ApsScheduleCalc(TVelCallContext& c) {
  if (c.Session.Exists(QStringLiteral("Week1")))
    Replan(c);
  else
    HandOver(c);
}

// Spreads one plan's quantity over the work days of a period, within what the item's daily
// capacity leaves beside other plans. A refusal comes before the plan's old rows are deleted, so
// they stay as they are; on success they are replaced as a whole.
void MpsScheduleCalc(TVelCallContext& c) {
  RequireWrite(c, kMpsSchedule, "增加");
  const QString refno = First(c, {"sVocno", "sRefno"});
  const QString item = First(c, {"sItemCode", "sCode"});
  const QString itemName = First(c, {"sItemName", "sName"});
  QString makeno = First(c, {"sMakeno"});
  if (makeno.isEmpty()) makeno = refno;
  const double qty = First(c, {"nProvQty", "nQty"}).toDouble();
  const QDate begin = Day(c.SessionText(QStringLiteral("dBegDate")));
  const QDate end = Day(c.SessionText(QStringLiteral("dEndDate")));
  if (!begin.isValid() || !end.isValid() || begin > end) throw EVelError(S("请输入生产排程运算的运算区间。"));
  if (refno.isEmpty() || item.isEmpty()) throw EVelError(S("生产计划没有计划单号或物料编码。"));
  if (qty <= 0) throw EVelError(S("生产计划“%1”的计划数量必须大于 0。").arg(refno));
  // The item's daily capacity (none: no bound) and what other plans hold.
  double capacity = -1;
  if (VelDataTables::Columns(c, QStringLiteral("mps_item")).Has(QStringLiteral("nDayCapacity"))) {
    TVelRecordsetPtr cap = c.Query(QStringLiteral("SELECT nDayCapacity FROM mps_item WHERE sCode = ?"), {item});
    cap->First();
    if (!cap->Eof() && !cap->IsNull(0) && cap->AsFloat(0) > 0) capacity = cap->AsFloat(0);
  }
  TVelCapacityModel calendar;
  LoadModel(c, calendar, {}, begin, end, {});
  QHash<QString, double> held;
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT dTrxDate, nQty FROM %1 WHERE sItemCode = ? AND sRefno <> ? AND dTrxDate >= ? AND dTrxDate <= ?")
                                    .arg(kMpsSchedule),
                                {item, refno, DayText(begin), DayText(end)});
  // Keyed by the first ten characters, the form in which DayText asks for the day below. The
  // plan's own rows were left out by the query, as they are going to be replaced.
  for (rs->First(); !rs->Eof(); rs->Next()) held[rs->AsString(0).left(10)] += rs->IsNull(1) ? 0 : rs->AsFloat(1);
  QVector<QDate> days;
  QVector<double> free;
  for (QDate d = begin; d <= end; d = d.addDays(1)) {
    if (!calendar.IsWorkDay(d)) continue;
    days << d;
    // A capacity of 100 with 40 held leaves 60, and with 120 held leaves 0. Without a bound each
    // day could take the whole quantity, so the spread comes out even.
    free << (capacity < 0 ? qty : std::max(0.0, capacity - held.value(DayText(d))));
  }
  double left = qty;
  const QVector<double> spread = VelSpreadOverDays(qty, free, left);
  // The small tolerance lets rounding remainders pass. A period without a work day is refused as
  // well.
  if (days.isEmpty() || left > 1e-6) throw EVelError(S("物料“%1”在 %2 至 %3 期间产能不足。").arg(itemName.isEmpty() ? item : itemName, DayText(begin), DayText(end)));
  c.Exec(QStringLiteral("DELETE FROM %1 WHERE sRefno = ?").arg(kMpsSchedule), {refno});
  TVelRecordInserter inserter(c, VelDataTables::Columns(c, kMpsSchedule));
  QVector<qint64> rids;
  for (int i = 0; i < days.size(); ++i) {
    if (spread[i] <= 0) continue;
    // The number counts the work days of the period, so a day that gets nothing leaves a gap: P1-1
    // may be followed by P1-3.
    const QVariantMap values{{QStringLiteral("sVocno"), refno + QLatin1Char('-') + QString::number(i + 1)},
                             {QStringLiteral("sRefno"), refno},     {QStringLiteral("sItemCode"), item},
                             {QStringLiteral("sItemName"), itemName}, {QStringLiteral("sMakeno"), makeno},
                             {QStringLiteral("dTrxDate"), DayText(days[i])}, {QStringLiteral("nQty"), spread[i]},
                             {QStringLiteral("sStatus"), S("1-编制")}};
    rids << InsertRow(inserter, values);
  }
  c.Answer(Rows(c, kMpsSchedule, rids));
}

// Moves a whole operation to the device of its group with the fewest booked minutes over the
// operation's days. Days and times stay as stored; only sDeviceCode changes, on all rows of the
// operation.
void ChooseDevice(TVelCallContext& c) {
  RequireWrite(c, kSchedule, "修改");
  const qint64 rid = VelDataTables::RecordId(c.Session, kSchedule);
  TVelRecordsetPtr row = c.Query(QStringLiteral("SELECT sRefno, sGroupNo, sDeviceGroup FROM %1 WHERE rid = ?").arg(kSchedule), {rid});
  row->First();
  if (row->Eof()) throw EVelError(S("没有找到要选择设备的排程记录。"));
  const QString refno = row->AsString(0).trimmed(), groupNo = row->AsString(1).trimmed(), group = row->AsString(2).trimmed();
  // The days the operation holds, and each device's load on them from the other rows.
  TVelRecordsetPtr days = c.Query(QStringLiteral("SELECT MIN(dTrxDate), MAX(dTrxDate) FROM %1 WHERE sRefno = ? AND sGroupNo = ?").arg(kSchedule),
                                  {refno, groupNo});
  days->First();
  const QDate first = Day(days->AsString(0)), last = Day(days->AsString(1));
  TVelCapacityModel m;
  // The rows of this operation and the later ones of its order do not count as load; the earlier
  // ones do. Today stands in for a date that cannot be read.
  LoadModel(c, m, {group}, first.isValid() ? first : VelToday(), last.isValid() ? last : VelToday(), {refno, groupNo});
  if (m.Devices().isEmpty()) throw EVelError(S("设备组“%1”没有可用的设备。").arg(group));
  int best = -1, bestLoad = 0;
  for (int d = 0; d < m.Devices().size(); ++d) {
    int load = 0;
    for (QDate day = first; day.isValid() && day <= last; day = day.addDays(1)) load += m.Load(d, day);
    // The strict comparison leaves a tie with the first device, and LoadModel reads them by code:
    // loads of 300, 120 and 120 choose the second.
    if (best < 0 || load < bestLoad) {
      best = d;
      bestLoad = load;
    }
  }
  c.Exec(QStringLiteral("UPDATE %1 SET sDeviceCode = ? WHERE sRefno = ? AND sGroupNo = ?").arg(kSchedule), {m.Devices()[best].Code, refno, groupNo});
  c.Answer(Rows(c, kSchedule, {rid}));
}

// Moves each row of the order by the same number of calendar days and keeps the time of day. A
// negative number moves it earlier. The calendar and the device loads are not consulted.
void Delay(TVelCallContext& c) {
  RequireWrite(c, kSchedule, "修改");
  const QString refno = c.SessionText(QStringLiteral("sRefno")).trimmed();
  bool ok = false;
  const int days = c.SessionText(QStringLiteral("DelayDays")).trimmed().toInt(&ok);
  if (!ok) throw EVelError(S("延期天数“%1”不是整数。").arg(c.SessionText(QStringLiteral("DelayDays"))));
  if (refno.isEmpty()) throw EVelError(S("没有指定要延期的生产计划。"));
  TVelRecordsetPtr rs = c.Query(QStringLiteral("SELECT rid, dTrxDate, dBeginDate, dEndDate FROM %1 WHERE sRefno = ?").arg(kSchedule), {refno});
  if (rs->IsEmpty()) throw EVelError(S("生产计划“%1”没有排程。").arg(refno));
  for (rs->First(); !rs->Eof(); rs->Next()) {
    // A moment that cannot be read keeps its stored text, while the row's other dates still move.
    const QDateTime b = Moment(rs->AsString(2)), e = Moment(rs->AsString(3));
    c.Exec(QStringLiteral("UPDATE %1 SET dTrxDate = ?, dBeginDate = ?, dEndDate = ? WHERE rid = ?").arg(kSchedule),
           {DayText(Day(rs->AsString(1)).addDays(days)), b.isValid() ? TimeText(b.addDays(days)) : rs->AsString(2),
            e.isValid() ? TimeText(e.addDays(days)) : rs->AsString(3), rs->AsInteger(0)});
  }
  c.Answer();
}

// Ties each named query or operation to its table and handler. The names are the texts the calls
// use, so changing one here changes what a caller must send.
void RegisterOperations() {
  TVelModuleOperation load;
  load.Kind = TVelModuleKind::mkOperation;
  load.Name = S("装入");
  load.Table = kCalendar;
  load.Handler = LoadCalendarDay;
  VelModuleOperations::Register(load);
  for (auto [kind, name, table, handler] : std::initializer_list<std::tuple<TVelModuleKind, const char*, QString, TVelModuleHandler>>{
           {TVelModuleKind::mkQuery, "日设备能力", kSchedule, DeviceUsage},
           {TVelModuleKind::mkQuery, "日生产能力", kMpsSchedule, LineUsage},
           {TVelModuleKind::mkQuery, "排程情况", kSchedule, OrderTasks},
           {TVelModuleKind::mkQuery, "缺料情况", kMpsSchedule, Shortages},
           {TVelModuleKind::mkOperation, "并行处理", kSchedule, Parallel}}) {
    TVelModuleOperation op;
    op.Kind = kind;
    op.Name = S(name);
    op.Table = table;
    op.Handler = handler;
    VelModuleOperations::Register(op);
  }
}

}  // namespace VelFiniteScheduler
