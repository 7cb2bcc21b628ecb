// Finite-capacity scheduling on the demo suite, both engines: plans handed
// over are placed operation by operation on the device of their group that
// finishes first, day by day in its free hours on work days; a schedule
// row is placed again inside a range on the ticked weekdays; the master
// schedule spreads a plan over the work days within the item's capacity;
// the factory calendar's "装入" replaces a stored day.
#include "VelTestDemoSuite.h"
#include "core/VelParameters.h"
#include "core/cio_aps_special.h"
#include "core/cio_mps_special.h"
#include "core/cio_sys_data.h"
#include "dorvane/modules/production/VelFiniteScheduler.h"
#include "core/VelTableSchema.h"
#include "dorvane/schema/VelDesignedTables.h"
#include "platform/ado/VelConnection.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Exercises the scheduling services through their proxies on a demo database. Small helpers write
// devices, routings, calendar days and occupied hours straight into the tables; a test then calls
// a proxy with a logged-on global string and a session string. Lines turns the answered rows and
// Stored the rows in aps_schedule into the same text form, so one expected list can check both.
// SetUp empties the scheduling tables after the base class has built the suite, while the demo
// items stay and supply the item factor and the daily capacity.
QString Su(const char* utf8) { return QString::fromUtf8(utf8); }

struct TScheduleAnswer {
  // The tests expect 1 for a run that was carried out and 0 for a refusal, whose text is then in
  // Message.
  int Result = 0;
  QString Message;
  QStringList Rows;  // "工序 设备 日期 开始-结束 计划工时"
};

class FiniteSchedulerTest : public TVelDemoSuiteTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

public:
  void SetUp() override {
    TVelDemoSuiteTest::SetUp();
    // A fatal failure or a skip in the base SetUp returns only from that function, so it must be
    // checked here before the connection is used.
    if (HasFatalFailure() || IsSkipped()) return;
    for (const char* t : {"aps_device", "aps_routing", "aps_schedule", "aps_calendar", "mps_schedule"})
      Conn().Execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
  }

  void Row(const char* table, const QVariantMap& values) {
    const auto schema = VelDesignedTables::DesignedSchema(Conn(), QString::fromLatin1(table));
    // ASSERT leaves only this helper; the test is marked failed but its body runs on.
    ASSERT_TRUE(schema);
    VelDesignedTables::InsertRow(Conn(), *schema, values);
  }
  // The daily hours set the length of the device's day, which starts at 08:00 in the expected
  // rows: 8 hours end at 16:00.
  void Device(const char* code, const char* group, double hours = 8, const char* enabled = "是") {
    Row("aps_device", {{QStringLiteral("sDeviceCode"), Su(code)}, {QStringLiteral("sDeviceGroup"), Su(group)},
                       {QStringLiteral("nDailyHours"), hours}, {QStringLiteral("sEnabled"), Su(enabled)}});
  }
  // An operation takes the prepare time plus quantity times unit time. With 1.5 and 0.5, a
  // quantity of 10 needs 1.5 + 10 * 0.5 = 6.5 hours. The item is fixed to T-01, the one HandOver
  // sends.
  void Route(const char* vocno, const char* order, const char* proc, const char* group, double prepare, double unit) {
    Row("aps_routing", {{QStringLiteral("sVocno"), Su(vocno)}, {QStringLiteral("sItemCode"), QStringLiteral("T-01")},
                        {QStringLiteral("sOrderNo"), Su(order)}, {QStringLiteral("sProcName"), Su(proc)},
                        {QStringLiteral("sDeviceGroup"), Su(group)}, {QStringLiteral("nPrepareTime"), prepare},
                        {QStringLiteral("nUnitTime"), unit}});
  }
  void Day(const char* date, const char* work) {
    Row("aps_calendar", {{QStringLiteral("dTrxDate"), Su(date)}, {QStringLiteral("sWorkDay"), Su(work)}});
  }
  // Occupies hours of a device for another order, without begin or end times. The expected rows
  // count such hours from the start of the day: with 2 held, new work begins at 10:00. The
  // reference OTHER keeps these rows out of Stored.
  void Held(const char* device, const char* date, double hours) {
    Row("aps_schedule", {{QStringLiteral("sRefno"), QStringLiteral("OTHER")}, {QStringLiteral("sGroupNo"), QStringLiteral("10")},
                         {QStringLiteral("sDeviceCode"), Su(device)}, {QStringLiteral("dTrxDate"), Su(date)},
                         {QStringLiteral("nPlanTime"), hours}});
  }

  // Logs on anew for every call and names the function. A table name is written under three keys,
  // and the tests that read or change aps_schedule by rid or by day pass it.
  QVariant Global(const char* function, const char* table = nullptr) {
    TVelParameters g(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")));
    g.SetValue(QStringLiteral("功能信息.功能名称"), Su(function));
    if (table)
      for (const char* key : {"功能信息.数据名称", "数据信息.数据名称", "数据信息.表名"}) g.SetValue(Su(key), QString::fromLatin1(table));
    return g.Str();
  }

  static QStringList Lines(const QVariant& rows) {
    QStringList lines;
    const TVelRecordsetPtr rs = VarToRecordset(rows);
    // A call that answers no recordset gives an empty list, so callers can compare Rows without a
    // null check.
    if (!rs) return lines;
    // The two schedules answer with differently prefixed fields, so the presence of the aps name
    // decides which format is used.
    const bool aps = rs->FieldIndex(QStringLiteral("aps_schedule_sProcName")) >= 0;
    // Dates are cut by position: in 2030-03-04 08:00:00 the first 10 characters are the day, and 5
    // characters from position 11 are 08:00.
    for (rs->First(); !rs->Eof(); rs->Next()) {
      if (aps)
        lines << QStringLiteral("%1 %2 %3 %4-%5 %6")
                     .arg(rs->AsString(QStringLiteral("aps_schedule_sProcName")), rs->AsString(QStringLiteral("aps_schedule_sDeviceCode")),
                          rs->AsString(QStringLiteral("aps_schedule_dTrxDate")).left(10),
                          rs->AsString(QStringLiteral("aps_schedule_dBeginDate")).mid(11, 5),
                          rs->AsString(QStringLiteral("aps_schedule_dEndDate")).mid(11, 5))
                     .arg(rs->AsFloat(QStringLiteral("aps_schedule_nPlanTime")));
      else
        lines << QStringLiteral("%1 %2").arg(rs->AsString(QStringLiteral("mps_schedule_dTrxDate")).left(10)).arg(rs->AsFloat(QStringLiteral("mps_schedule_nQty")));
    }
    return lines;
  }

  // The hand-over of plan P-1 (item T-01) from Begin.
  TScheduleAnswer HandOver(double qty, const char* begin, const char* procCode = "") {
    TVelParameters session;
    session.SetValue(QStringLiteral("sVocno"), QStringLiteral("P-1"));
    session.SetValue(QStringLiteral("sItemCode"), QStringLiteral("T-01"));
    session.SetValue(QStringLiteral("nProvQty"), qty);
    // Left empty, no routing is asked for; otherwise it names the sVocno of the wanted aps_routing
    // rows, such as R2.
    session.SetValue(QStringLiteral("sProcCode"), Su(procCode));
    session.SetValue(QStringLiteral("dBeginDate"), Su(begin));
    return Call(session, "生产管理-生产排程", false);
  }

  TScheduleAnswer Call(const TVelParameters& session, const char* function, bool mps) {
    const QVariant global = Global(function);
    TScheduleAnswer a;
    QVariant rows;
    int rstno = 0;
    if (mps) {
      Tcio_mps_special proxy(VelSuiteLocation(TVelParameters(global)));
      proxy.SetSilenceMode(true);
      a.Result = proxy.ScheduleCalc(global, QVariant(), session.Str(), rstno, a.Message, rows);
    } else {
      Tcio_aps_special proxy(VelSuiteLocation(TVelParameters(global)));
      proxy.SetSilenceMode(true);
      a.Result = proxy.ScheduleCalc(global, QVariant(), session.Str(), rstno, a.Message, rows);
    }
    a.Rows = Lines(rows);
    return a;
  }

  // Reads back plan P-1 alone. The condition goes into the SQL text as it is, so pass literals
  // only. Ordering by begin time makes the lines comparable, as a table has no row order of its
  // own.
  QStringList Stored(const char* where = "1 = 1") {
    QStringList lines;
    const TVelRecordsetPtr rs = Conn().Query(
        QStringLiteral("SELECT sProcName, sDeviceCode, dTrxDate, dBeginDate, dEndDate, nPlanTime, nPrepareTime FROM aps_schedule WHERE sRefno = 'P-1' AND %1 "
                       "ORDER BY dBeginDate")
            .arg(QString::fromLatin1(where)));
    for (rs->First(); !rs->Eof(); rs->Next())
      lines << QStringLiteral("%1 %2 %3 %4-%5 %6")
                   .arg(rs->AsString(0), rs->AsString(1), rs->AsString(2).left(10), rs->AsString(3).mid(11, 5), rs->AsString(4).mid(11, 5))
                   .arg(rs->AsFloat(5));
    return lines;
  }

};

// 2030-03-04 is a Monday.
TEST_P(FiniteSchedulerTest, PlansArePlacedOnTheDeviceThatFinishesFirst) {
  struct TCase {
    const char* Name;
    // Called with the running test. The helpers have to be public for this: the test body is a
    // derived class, and it could not reach protected members through a reference to the base.
    std::function<void(FiniteSchedulerTest&)> Setup;
    double Qty;
    const char* Begin;
    QStringList Expected;  // lines of the answer, or the refusal alone
    const char* ProcCode;
  };
  const TCase cases[] = {
      {"one device", [](FiniteSchedulerTest& t) { t.Device("D1", "G1"); t.Route("R1", "10", "A", "G1", 0, 0.5); }, 10, "2030-03-04",
       {Su("A D1 2030-03-04 08:00-13:00 5")}, nullptr},
      {"two devices: the one with room earlier wins",
       [](FiniteSchedulerTest& t) {
         t.Device("D1", "G1");
         t.Device("D2", "G1");
         t.Held("D1", "2030-03-04", 6);
         // The job needs 5 hours. D1 has 2 left on Monday and would run into Tuesday; D2 has 6
         // left and finishes on Monday at 15:00.
         t.Held("D2", "2030-03-04", 2);
         t.Route("R1", "10", "A", "G1", 0, 0.5);
       },
       10, "2030-03-04", {Su("A D2 2030-03-04 10:00-15:00 5")}, nullptr},
      {"a preceding operation",
       [](FiniteSchedulerTest& t) {
         t.Device("D1", "G1");
         t.Device("E1", "G2");
         t.Route("R1", "10", "A", "G1", 0, 0.5);
         // B needs 10 * 0.4 = 4 hours and may not start before A ends at 13:00. Three hours fit
         // until 16:00 and the last one moves to the next morning.
         t.Route("R1", "20", "B", "G2", 0, 0.4);
       },
       10, "2030-03-04", {Su("A D1 2030-03-04 08:00-13:00 5"), Su("B E1 2030-03-04 13:00-16:00 3"), Su("B E1 2030-03-05 08:00-09:00 1")}, nullptr},
      {"prepare time", [](FiniteSchedulerTest& t) { t.Device("D1", "G1"); t.Route("R1", "10", "A", "G1", 1.5, 0.5); }, 10, "2030-03-04",
       {Su("A D1 2030-03-04 08:00-14:30 6.5")}, nullptr},
      {"weekend and holiday rows",
       [](FiniteSchedulerTest& t) {
         t.Device("D1", "G1");
         t.Route("R1", "10", "A", "G1", 0, 1);
         // Of the 12 hours, 8 fill Friday. Three days off in a row follow, so the remaining 4 land
         // on Tuesday the 12th.
         t.Day("2030-03-09", "否");
         t.Day("2030-03-10", "否");
         t.Day("2030-03-11", "否");  // a holiday on Monday
       },
       12, "2030-03-08", {Su("A D1 2030-03-08 08:00-16:00 8"), Su("A D1 2030-03-12 08:00-12:00 4")}, nullptr},
      {"a date without a calendar row follows the week; a worked Saturday",
       [](FiniteSchedulerTest& t) {
         t.Device("D1", "G1");
         t.Route("R1", "10", "A", "G1", 0, 1);
         // The calendar row wins over the weekday: this Saturday takes the 4 hours left over from
         // Friday.
         t.Day("2030-03-09", "是");
       },
       12, "2030-03-08", {Su("A D1 2030-03-08 08:00-16:00 8"), Su("A D1 2030-03-09 08:00-12:00 4")}, nullptr},
      {"a disabled device and a routing chosen by the plan",
       [](FiniteSchedulerTest& t) {
         // D1 would offer more hours but is disabled, so D2 has to be taken. Choosing R2 also
         // replaces operation A by B, at 4 * 0.5 = 2 hours.
         t.Device("D1", "G1", 8, "否");
         t.Device("D2", "G1", 4);
         t.Route("R1", "10", "A", "G1", 0, 1);
         t.Route("R2", "10", "B", "G1", 0, 0.5);
       },
       4, "2030-03-04", {Su("B D2 2030-03-04 08:00-10:00 2")}, "R2"},
      {"no device of the group", [](FiniteSchedulerTest& t) { t.Route("R1", "10", "A", "G9", 0, 1); }, 1, "2030-03-04",
       {Su("工序“A”在 366 天内没有可用的设备能力。")}, nullptr},
      {"no capacity within the bound",
       [](FiniteSchedulerTest& t) { t.Device("D1", "G1", 0); t.Route("R1", "10", "A", "G1", 0, 1); }, 1, "2030-03-04",
       {Su("工序“A”在 366 天内没有可用的设备能力。")}, nullptr},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // The cases share one database, so rows of the case before would occupy devices or add
    // operations to the routing.
    for (const char* t : {"aps_device", "aps_routing", "aps_schedule", "aps_calendar"})
      Conn().Execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    c.Setup(*this);
    // A refusal is told from a placement by its first word: messages start with 工序, while placed
    // lines start with the operation name.
    const bool refused = c.Expected.size() == 1 && c.Expected[0].startsWith(Su("工序"));
    const TScheduleAnswer a = HandOver(c.Qty, c.Begin, c.ProcCode ? c.ProcCode : "");
    if (refused) {
      EXPECT_EQ(a.Result, 0);
      EXPECT_EQ(a.Message, c.Expected[0]);
      // A refused plan must not leave part of its rows behind.
      EXPECT_TRUE(Stored().isEmpty());
      continue;
    }
    EXPECT_EQ(a.Result, 1) << a.Message.toStdString();
    EXPECT_EQ(a.Rows, c.Expected) << a.Rows.join(u'|').toStdString();
    EXPECT_EQ(Stored(), c.Expected);
  }
}

TEST_P(FiniteSchedulerTest, TheItemsFactorDividesTheWorkAndAPlanIsReplaced) {
  Device("D1", "G1");
  Route("R1", "10", "A", "G1", 0, 1);
  Conn().Execute(QStringLiteral("UPDATE mps_item SET sApsFactor = '2' WHERE sCode = 'WJG-01'"));
  // Route writes T-01, so the row is moved to the item that carries the factor. The work becomes 8
  // * 1 / 2 = 4 hours.
  Conn().Execute(QStringLiteral("UPDATE aps_routing SET sItemCode = 'WJG-01'"));
  TVelParameters session;
  session.SetValue(QStringLiteral("sVocno"), QStringLiteral("P-1"));
  session.SetValue(QStringLiteral("sItemCode"), QStringLiteral("WJG-01"));
  session.SetValue(QStringLiteral("nProvQty"), 8);
  session.SetValue(QStringLiteral("dBeginDate"), QStringLiteral("2030-03-04"));
  TScheduleAnswer a = Call(session, "生产管理-生产排程", false);
  EXPECT_EQ(a.Rows, QStringList{Su("A D1 2030-03-04 08:00-12:00 4")}) << a.Message.toStdString();
  // The same plan again a day later: its rows are replaced, not doubled.
  session.SetValue(QStringLiteral("dBeginDate"), QStringLiteral("2030-03-05"));
  a = Call(session, "生产管理-生产排程", false);
  EXPECT_EQ(Stored(), QStringList{Su("A D1 2030-03-05 08:00-12:00 4")});
}

TEST_P(FiniteSchedulerTest, AScheduleRowIsPlacedAgainInsideTheRangeOnTheTickedDays) {
  Device("D1", "G1");
  Device("E1", "G2");
  Route("R1", "10", "A", "G1", 0, 0.5);
  Route("R1", "20", "B", "G2", 0, 1);
  ASSERT_EQ(HandOver(10, "2030-03-04").Result, 1);
  // B needs 10 hours: 3 on Monday after A and 7 on Tuesday, hence two rows. The rid of one of them
  // is enough to place the whole operation again.
  const qint64 rid = Conn().QueryValue(Su("SELECT MIN(rid) FROM aps_schedule WHERE sProcName = 'B'"), {}).toLongLong();
  auto replan = [&](const char* begin, const char* end, QString week, qint64 row) {
    TVelParameters session;
    session.SetValue(QStringLiteral("rid"), row);
    session.SetValue(QStringLiteral("dBegDate"), Su(begin));
    session.SetValue(QStringLiteral("dEndDate"), Su(end));
    // Character i of the text becomes Week(i + 1), and Week1 is Sunday. So 0000011 ticks Friday
    // and Saturday, and 0111110 ticks Monday to Friday.
    for (int i = 0; i < 7; ++i) session.SetValue(QStringLiteral("Week%1").arg(i + 1), week.mid(i, 1) == QLatin1String("1") ? Su("是") : Su("否"));
    session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_schedule"));
    return Call(session, "生产管理-生产排程", false);
  };
  // B (10 h) from Friday with only Friday and Saturday worked: past the weekend it stops at Saturday.
  TScheduleAnswer a = replan("2030-03-08", "2030-03-12", QStringLiteral("0000011"), rid);
  EXPECT_EQ(a.Result, 1) << a.Message.toStdString();
  // All 10 hours are placed, 8 and 2, not just those of the row that was named. The tick lets
  // Saturday be worked although it has no calendar row.
  EXPECT_EQ(a.Rows, (QStringList{Su("B E1 2030-03-08 08:00-16:00 8"), Su("B E1 2030-03-09 08:00-10:00 2")}));
  // The operation before the moved one keeps its place.
  EXPECT_EQ(Stored("sProcName = 'A'"), QStringList{Su("A D1 2030-03-04 08:00-13:00 5")});
  // The row sent before is gone: nothing to do.
  a = replan("2030-03-08", "2030-03-12", QStringLiteral("0111110"), rid);
  // Placing again writes new rows with new rids, so the old rid finds nothing. That counts as
  // success with an empty answer, not as an error.
  EXPECT_EQ(a.Result, 1);
  EXPECT_TRUE(a.Rows.isEmpty());
  // A range too short: refused, nothing changed.
  const QStringList before = Stored();
  const qint64 now = Conn().QueryValue(Su("SELECT MIN(rid) FROM aps_schedule WHERE sProcName = 'A'"), {}).toLongLong();
  a = replan("2030-03-11", "2030-03-11", QStringLiteral("0111110"), now);
  EXPECT_EQ(a.Result, 0);
  // The row sent belongs to A, yet the message names B: the operations after the chosen one are
  // placed along with it. A's 5 hours fit into the single day, B's 10 do not.
  EXPECT_EQ(a.Message, Su("工序“B”在指定期间内排不下。"));
  EXPECT_EQ(Stored(), before);
}

TEST_P(FiniteSchedulerTest, TheMasterScheduleSpreadsAPlanWithinTheDailyCapacity) {
  // 文件柜: 10 a day; Saturday and Sunday without calendar rows are off.
  auto spread = [&](double qty, const char* vocno) {
    TVelParameters session;
    session.SetValue(QStringLiteral("sVocno"), Su(vocno));
    session.SetValue(QStringLiteral("sItemCode"), QStringLiteral("WJG-01"));
    session.SetValue(QStringLiteral("nProvQty"), qty);
    session.SetValue(QStringLiteral("dBegDate"), QStringLiteral("2030-03-08"));
    session.SetValue(QStringLiteral("dEndDate"), QStringLiteral("2030-03-12"));
    return Call(session, "生产管理-主排程", true);
  };
  TScheduleAnswer a = spread(21, "P-1");
  EXPECT_EQ(a.Result, 1) << a.Message.toStdString();
  // Friday, Monday and Tuesday are the work days of the range, and 21 / 3 = 7 a day stays below
  // the capacity of 10.
  EXPECT_EQ(a.Rows, (QStringList{Su("2030-03-08 7"), Su("2030-03-11 7"), Su("2030-03-12 7")}));
  // Another plan: 3 a day left; 12 wanted, 9 fit.
  a = spread(12, "P-2");
  EXPECT_EQ(a.Result, 0);
  // A plan that does not fit as a whole is refused, not stored in part; the sum checked at the end
  // would show any leftover.
  EXPECT_TRUE(a.Message.endsWith(Su("产能不足。"))) << a.Message.toStdString();
  a = spread(6, "P-2");
  EXPECT_EQ(a.Rows, (QStringList{Su("2030-03-08 2"), Su("2030-03-11 2"), Su("2030-03-12 2")}));
  // The first plan again: replaced, not doubled.
  a = spread(21, "P-1");
  EXPECT_EQ(a.Rows.size(), 3);
  // 21 of P-1 and 6 of P-2. Doubling P-1 would give 48. Its own old 7 a day must not count against
  // the capacity either, or only 1 a day would be left for it.
  EXPECT_EQ(Conn().QueryValue(Su("SELECT SUM(nQty) FROM mps_schedule"), {}).toDouble(), 27);
}

TEST(VelSpreadOverDaysTest, TheExcessIsCarriedToTheNextDay) {
  double left = 0;
  EXPECT_EQ(VelSpreadOverDays(20, {10, 10, 10, 10, 10}, left), (QVector<double>{4, 4, 4, 4, 4}));
  // An even share is 4 a day. The first day takes only 2, so the missing 2 are added to the second
  // day, which gets 6.
  EXPECT_EQ(VelSpreadOverDays(20, {2, 10, 10, 10, 10}, left), (QVector<double>{2, 6, 4, 4, 4}));
  EXPECT_EQ(left, 0);
  VelSpreadOverDays(20, {3, 3, 3}, left);
  // Three days of 3 take 9 of the 20; the out parameter returns the 11 that found no room.
  EXPECT_EQ(left, 11);
}

TEST_P(FiniteSchedulerTest, LoadingACalendarDayTwiceReplacesIt) {
  const QVariant global = Global("生产管理-工厂日历");
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(global)));
  // The same date is loaded twice with opposite values, so a second insert would show in the row
  // count and a skipped one in the value.
  for (const char* work : {"是", "否"}) {
    TVelParameters session;
    session.SetValue(QStringLiteral("dTrxDate"), QStringLiteral("2013-03-04"));
    session.SetValue(QStringLiteral("sWorkDay"), Su(work));
    // The global string names just the function here; table and action reach the generic load call
    // through the session.
    session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_calendar"));
    session.SetValue(QStringLiteral("会话信息.操作名称"), Su("装入"));
    int rstno = 0;
    QString rststr;
    QVariant rows;
    ASSERT_EQ(proxy.load(global, QVariant(), session.Str(), rstno, rststr, rows), 1) << rststr.toStdString();
    const TVelRecordsetPtr rs = VarToRecordset(rows);
    ASSERT_TRUE(rs && !rs->IsEmpty());
    EXPECT_EQ(rs->AsString(QStringLiteral("aps_calendar_sWorkDay")), Su(work));
  }
  EXPECT_EQ(Conn().QueryValue(Su("SELECT COUNT(*) FROM aps_calendar"), {}).toInt(), 1);
  EXPECT_EQ(Conn().QueryValue(Su("SELECT sWorkDay FROM aps_calendar"), {}).toString(), Su("否"));
}

TEST_P(FiniteSchedulerTest, DeviceUsageOfADay) {
  Device("D1", "G1");
  Device("D2", "G1", 4);
  Device("D3", "G2");
  // Disabled, so it must not appear in the answer at all, unlike D3, which is idle and listed with
  // 0.
  Device("D4", "G2", 8, "否");
  Held("D1", "2030-03-04", 4);
  Held("D2", "2030-03-04", 6);
  Held("D1", "2030-03-09", 2);  // a Saturday: no capacity
  auto usage = [&](const char* day) {
    TVelParameters session;
    session.SetValue(QStringLiteral("dTrxDate"), Su(day));
    session.SetValue(QStringLiteral("会话信息.操作名称"), Su("日设备能力"));
    session.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_schedule"));
    const QVariant global = Global("生产管理-生产排程", "aps_schedule");
    Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(global)));
    proxy.SetSilenceMode(true);
    int rstno = 0;
    QString rststr;
    QVariant rows;
    EXPECT_EQ(proxy.query(global, QVariant(), session.Str(), rstno, rststr, rows), 1) << rststr.toStdString();
    QStringList lines;
    const TVelRecordsetPtr rs = VarToRecordset(rows);
    // An ASSERT cannot be used in a lambda that returns a value, so a missing recordset gives an
    // empty list and the comparison fails instead.
    if (!rs) return lines;
    for (rs->First(); !rs->Eof(); rs->Next())
      lines << QStringLiteral("%1 %2").arg(rs->AsString(QStringLiteral("sDeviceCode"))).arg(rs->AsFloat(QStringLiteral("nUsage")));
    return lines;
  };
  // Usage is held hours over daily hours in percent: 4 of 8 is 50, and 6 of 4 is 150, so overload
  // is not capped.
  EXPECT_EQ(usage("2030-03-04"), (QStringList{Su("D1 50"), Su("D2 150"), Su("D3 0")}));
  // With no capacity on the day there is nothing to divide by. Held hours then give 999, and a
  // device without any gives 0.
  EXPECT_EQ(usage("2030-03-09"), (QStringList{Su("D1 999"), Su("D2 0"), Su("D3 0")}));
}

TEST_P(FiniteSchedulerTest, DeviceChoiceDelayAndParallelProcessing) {
  Device("D1", "G1");
  Device("D2", "G1");
  Route("R1", "10", "A", "G1", 0, 1);
  ASSERT_EQ(HandOver(12, "2030-03-04").Result, 1);  // D1: Monday 8 h, Tuesday 4 h
  // Both devices are free and would finish together; the expected choice is D1.
  EXPECT_EQ(Stored(), (QStringList{Su("A D1 2030-03-04 08:00-16:00 8"), Su("A D1 2030-03-05 08:00-12:00 4")}));
  // Another order fills D1 on Tuesday: the choice goes to D2 for both rows.
  Held("D1", "2030-03-05", 6);
  const qint64 rid = Conn().QueryValue(Su("SELECT MIN(rid) FROM aps_schedule WHERE sRefno = 'P-1'"), {}).toLongLong();
  const QVariant global = Global("生产管理-生产排程", "aps_schedule");
  int rstno = 0;
  QString rststr;
  QVariant rows;
  Tcio_aps_special aps(VelSuiteLocation(TVelParameters(global)));
  aps.SetSilenceMode(true);
  TVelParameters choose;
  choose.SetValue(QStringLiteral("rid"), rid);
  ASSERT_EQ(aps.ChooseDevice(global, QVariant(), choose.Str(), rstno, rststr, rows), 1) << rststr.toStdString();
  // One rid was passed, but both rows of the operation move, so it is not split between two
  // devices.
  EXPECT_EQ(Conn().QueryValue(Su("SELECT COUNT(*) FROM aps_schedule WHERE sRefno = 'P-1' AND sDeviceCode = 'D2'"), {}).toInt(), 2);

  // Two days later, then one back.
  TVelParameters delay;
  delay.SetValue(QStringLiteral("sRefno"), QStringLiteral("P-1"));
  delay.SetValue(QStringLiteral("DelayDays"), 2);
  ASSERT_EQ(aps.Delay(global, QVariant(), delay.Str(), rstno, rststr, rows), 1) << rststr.toStdString();
  delay.SetValue(QStringLiteral("DelayDays"), -1);
  ASSERT_EQ(aps.Delay(global, QVariant(), delay.Str(), rstno, rststr, rows), 1);
  // Monday and Tuesday become Wednesday and Thursday, then go back one day. The shift is in
  // calendar days and leaves device and hours alone.
  EXPECT_EQ(Stored(), (QStringList{Su("A D2 2030-03-05 08:00-16:00 8"), Su("A D2 2030-03-06 08:00-12:00 4")}));
  // Text that is no number is refused.
  delay.SetValue(QStringLiteral("DelayDays"), QStringLiteral("x"));
  EXPECT_EQ(aps.Delay(global, QVariant(), delay.Str(), rstno, rststr, rows), 0);

  // 并行处理 of the task: the longest setup and time, one row answered.
  Conn().Execute(Su("UPDATE aps_schedule SET nPrepareTime = 1 WHERE rid = ?"), {rid});
  TVelParameters parallel;
  parallel.SetValue(QStringLiteral("rid"), rid);
  // The task number is made of the plan and the operation's order number, P-1 and 10, and is
  // shared by both rows.
  parallel.SetValue(QStringLiteral("sVocno"), QStringLiteral("P-1-10"));
  parallel.SetValue(QStringLiteral("会话信息.操作名称"), Su("并行处理"));
  parallel.SetValue(QStringLiteral("会话信息.操作表名"), QStringLiteral("aps_schedule"));
  Tcio_sys_data data(VelSuiteLocation(TVelParameters(global)));
  data.SetSilenceMode(true);
  ASSERT_EQ(data.update(global, QVariant(), parallel.Str(), rstno, rststr, rows), 1) << rststr.toStdString();
  const TVelRecordsetPtr answer = VarToRecordset(rows);
  ASSERT_TRUE(answer);
  answer->First();
  EXPECT_EQ(answer->AsFloat(QStringLiteral("aps_schedule_nFinishTime")), 9);  // the stored record, as every update answers
  // Before the call one row had 1 hour of setup and 8 of work, the other 0 and 4. Both now carry
  // the larger values, 1 + 8 = 9, and the count of 2 shows that the second row was changed too.
  EXPECT_EQ(Conn().QueryValue(Su("SELECT COUNT(*) FROM aps_schedule WHERE sVocno = 'P-1-10' AND nPrepareTime = 1 AND nPlanTime = 8 AND nFinishTime = 9"), {})
                .toInt(),
            2);
}

// Plans handed over together in one call are placed as one call per plan
// in the same order would place them, and stored in one go; a refused
// plan leaves the batch unstored.
TEST_P(FiniteSchedulerTest, ABatchOfPlansIsPlacedAsOneCallPerPlanWould) {
  Device("D1", "G1");
  Device("D2", "G1", 4);
  Device("D3", "G2");
  Route("R1", "10", "A", "G1", 0.5, 1);
  Route("R1", "20", "B", "G2", 0, 0.5);
  Held("D1", "2030-03-04", 6);
  // The order of the plans matters, because an earlier one takes hours that a later one then finds
  // occupied.
  struct Plan {
    const char* Vocno;
    double Qty;
  } const plans[] = {{"P-1", 6}, {"P-2", 10}, {"P-3", 3}};
  // Reads the rows of the three plans without OTHER. The rid is left out, since replaced rows get
  // new ones and would differ although the placement is the same.
  const auto all = [&] {
    QStringList lines;
    const TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT sRefno, sProcName, sDeviceCode, dTrxDate, dBeginDate, dEndDate, nPlanTime, nFinishTime "
                                                            "FROM aps_schedule WHERE sRefno <> 'OTHER' ORDER BY sRefno, sGroupNo, dTrxDate"));
    for (rs->First(); !rs->Eof(); rs->Next()) {
      QStringList cells;
      for (int f = 0; f < rs->FieldCount(); ++f) cells << rs->AsString(f);
      lines << cells.join(u' ');
    }
    return lines;
  };
  for (const Plan& p : plans) {
    TVelParameters session;
    session.SetValue(QStringLiteral("sVocno"), QString::fromLatin1(p.Vocno));
    session.SetValue(QStringLiteral("sItemCode"), QStringLiteral("T-01"));
    session.SetValue(QStringLiteral("nProvQty"), p.Qty);
    session.SetValue(QStringLiteral("dBeginDate"), QStringLiteral("2030-03-04"));
    ASSERT_EQ(Call(session, "生产管理-生产排程", false).Result, 1);
  }
  // The reference result: three single calls on top of the 6 hours held on D1.
  const QStringList oneByOne = all();
  ASSERT_FALSE(oneByOne.isEmpty());

  // Here the plans travel as a recordset in the data argument, and the session keeps only the
  // common begin date. lastQty replaces the quantity of the third plan, so one lambda serves the
  // good and the refused batch.
  const auto batch = [&](double lastQty, TScheduleAnswer& a) {
    const TVelRecordsetPtr rs = TVelRecordset::Create();
    rs->AddField(QStringLiteral("sVocno"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("sItemCode"), TVelFieldType::ftWideString, 20);
    rs->AddField(QStringLiteral("nProvQty"), TVelFieldType::ftFloat);
    // The loop variable is a reference, so comparing addresses finds the third plan.
    for (const Plan& p : plans) rs->AppendRecord({QString::fromLatin1(p.Vocno), QStringLiteral("T-01"), &p == &plans[2] ? lastQty : p.Qty});
    TVelParameters session;
    session.SetValue(QStringLiteral("dBeginDate"), QStringLiteral("2030-03-04"));
    const QVariant global = Global("生产管理-生产排程");
    Tcio_aps_special proxy(VelSuiteLocation(TVelParameters(global)));
    proxy.SetSilenceMode(true);
    QVariant rows;
    int rstno = 0;
    a.Result = proxy.ScheduleCalc(global, VarFromRecordset(rs), session.Str(), rstno, a.Message, rows);
    a.Rows = Lines(rows);
  };
  // Again as one batch: the stored rows are replaced by the same rows.
  TScheduleAnswer a;
  batch(3, a);
  ASSERT_EQ(a.Result, 1) << a.Message.toStdString();
  EXPECT_EQ(a.Rows.size(), oneByOne.size());
  // Equal rows also show that the plans' earlier rows did not count as occupied hours; otherwise
  // the batch would have been placed later.
  EXPECT_EQ(all(), oneByOne);
  // A plan of no quantity refuses the batch: nothing of it is changed.
  batch(0, a);
  EXPECT_EQ(a.Result, 0);
  EXPECT_EQ(a.Message, Su("生产计划“P-3”的计划数量必须大于 0。"));
  // P-1 and P-2 were valid, but the bad third plan holds them back as well.
  EXPECT_EQ(all(), oneByOne);
}

// Without an instantiation the TEST_P cases would not run. The plain TEST on VelSpreadOverDays
// needs no database and stands outside it.
VEL_INSTANTIATE_DB_TEST(FiniteSchedulerTest);

}  // namespace
