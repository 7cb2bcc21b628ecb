#pragma once
// Finite-capacity scheduling of the production module on devices with a
// work calendar.
//
// Tables (designed by the suite; any suite may design them):
// - aps_routing: the operations of a routing (sVocno, sItemCode, sOrderNo,
//   sProcName, sDeviceGroup, nPrepareTime and nUnitTime in hours);
// - aps_device: sDeviceCode, sDeviceGroup, nDailyHours, sEnabled;
// - aps_calendar: one row per date (dTrxDate) with sWorkDay "是"/"否";
// - aps_schedule: one row per operation and day (sVocno = plan and
//   operation, sRefno = plan, sGroupNo = operation order, sDeviceCode,
//   dTrxDate, dBeginDate/dEndDate "yyyy-MM-dd hh:mm", nPlanTime = hours the
//   device spends on it that day, nPrepareTime the setup part of it,
//   nFinishTime the operation's hours done by the end of that day);
// - mps_schedule: one row per plan and day (dTrxDate, nQty).
//
// A work day is a calendar row with "是"; a date without a row follows
// the week (Monday to Friday unless the call ticks other days). A device
// has nDailyHours on a work day from the day's start (the function
// parameter "每日开工时间", 08:00) and nothing otherwise; what the stored
// rows of other operations already hold (their nPlanTime) comes first.
#include "dorvane/VelDorvaneCall.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QVector>
#include <array>

// The days and loads one scheduling call works on: read once per call for
// bounded dates, then placed into in memory.
class TVelCapacityModel {
public:
  struct TDevice {
    QString Code, Group;
    int DailyMinutes = 0;
    QHash<qint64, int> Load;  // julian day → minutes already held
  };
  // One day of an operation on a device.
  struct TDayUse {
    QDate Day;
    QDateTime Begin, End;
    int Minutes = 0, PrepareMinutes = 0, DoneMinutes = 0;
  };
  struct TPlacement {
    int Device = -1;  // index into Devices(); -1 when nothing fits
    QVector<TDayUse> Days;
    QDateTime End;
  };

  // Week[0] = Sunday … Week[6] = Saturday.
  void SetWeek(const std::array<bool, 7>& Week) { FWeek = Week; }
  void SetDayStart(int Minutes) { FDayStart = Minutes; }
  void SetCalendarDay(const QDate& Day, bool WorkDay) { FCalendar.insert(Day.toJulianDay(), WorkDay); }
  int AddDevice(const QString& Code, const QString& Group, double DailyHours);
  void AddLoad(const QString& Code, const QDate& Day, int Minutes);
  const QVector<TDevice>& Devices() const { return FDevices; }

  bool IsWorkDay(const QDate& Day) const;
  // Minutes the device has on the day (its hours on a work day, else 0).
  int Capacity(int Device, const QDate& Day) const;
  int Load(int Device, const QDate& Day) const { return FDevices[Device].Load.value(Day.toJulianDay()); }
  // Times are wall-clock times of the factory, kept without a time zone
  // (no daylight-saving jumps, no look-up of the local zone per value).
  QDateTime DayStart(const QDate& Day) const { return QDateTime(Day, QTime(0, 0), Qt::UTC).addSecs(qint64(FDayStart) * 60); }

  // The operation of Minutes (PrepareMinutes of them setup) on the device
  // that finishes it first, from Earliest, on no day after Last: day by
  // day in each device's free hours; ties go to the device with less load
  // on the first day, then to the lower code. Device -1 when none of the
  // group can. Place does not book it; Book does.
  TPlacement Place(const QString& Group, const QDateTime& Earliest, int Minutes, int PrepareMinutes, const QDate& Last) const;
  void Book(const TPlacement& Placement);

private:
  TPlacement Fill(int Device, const QDateTime& Earliest, int Minutes, int PrepareMinutes, const QDate& Last) const;

  std::array<bool, 7> FWeek{false, true, true, true, true, true, false};
  int FDayStart = 8 * 60;
  QHash<qint64, bool> FCalendar;
  QVector<TDevice> FDevices;
  QHash<QString, int> FByCode;
};

// The even spread of a master-schedule plan: Quantity over the work days
// of Days, each day at most Capacity less what it holds (Held, by day
// index), the excess carried to the next day. Answers the quantity per
// day (same length as Days); Left is what did not fit.
QVector<double> VelSpreadOverDays(double Quantity, const QVector<double>& Free, double& Left);

namespace VelFiniteScheduler {

// Tcio_aps_special.ScheduleCalc: a plan handed over (its values and
// "dBeginDate") placed operation by operation; or, with "Week1".."Week7"
// and "dBegDate"/"dEndDate", a schedule row's operation and the later
// ones of its order placed again inside that range.
void ApsScheduleCalc(TVelCallContext& c);
// Tcio_mps_special.ScheduleCalc: a plan's quantity spread over the work
// days of "dBegDate".."dEndDate" within the item's daily capacity.
void MpsScheduleCalc(TVelCallContext& c);
// Tcio_aps_special.ChooseDevice: the least-loaded enabled device of the
// row's group over the days its operation holds, written to every row of
// that operation.
void ChooseDevice(TVelCallContext& c);
// Tcio_aps_special.Delay: every row of the plan "sRefno" moved by
// "DelayDays" whole days (negative: earlier).
void Delay(TVelCallContext& c);
// Registers the calendar's "装入" (one row per date, replaced when the
// date has one), "日设备能力" of the schedule and "日生产能力" of the
// master schedule (per device or item: sCapacity, nUsage in percent), and
// "并行处理" of a task's rows.
void RegisterOperations();

}  // namespace VelFiniteScheduler
