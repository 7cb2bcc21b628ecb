// The hand-over of a production plan into the detailed schedule on the demo
// suite, both engines, in process and through velmor-server over TCP: the
// same rows come back either way, and a user without the function's rights
// is refused.
#include "DorvaneFixture.h"

#include "base/VelClock.h"
#include "platform/ado/VelRecordset.h"

#include <QDate>

namespace ScheduleCalcTests {

namespace {

QString Sc(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Both single-plan tests go through HandOver, which sends plan JH-T1 under the scheduling
// function. The tests then compare the answered rows with what is stored in aps_schedule, where
// sRefno holds the plan's number.
class ScheduleCalcTest : public DorvaneTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }

  // The plan travels entirely in the session parameters and the record stays empty; the last test
  // sends its plans as a record instead.
  TVelCallResult HandOver(const QString& token) {
    const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {QStringLiteral("用户信息.会话令牌"), token},
                                    {QStringLiteral("功能信息.功能名称"), Sc("生产管理-生产排程")}});
    const QDate today = VelToday();
    // Qt numbers Monday as 1 and Sunday as 7, so this is always a Monday 1 to 7 days ahead: a
    // Wednesday (3) adds 5 days, a Monday adds 7. The start is therefore never today, and the
    // expected weekdays hold whenever the test runs.
    const QDate monday = today.addDays(8 - today.dayOfWeek());
    return Invoke(QStringLiteral("Tcio_aps_special"), QStringLiteral("ScheduleCalc"), global, {},
                  Params({{QStringLiteral("sVocno"), QStringLiteral("JH-T1")},
                          {QStringLiteral("sItemCode"), QStringLiteral("WJG-01")},
                          {QStringLiteral("nProvQty"), 20},
                          {QStringLiteral("dBeginDate"), monday.toString(Qt::ISODate)}}));
  }
};

TEST_P(ScheduleCalcTest, TheCabinetPlanIsPlacedOperationByOperation) {
  const TVelCallResult r = HandOver(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  const QDate today = VelToday();
  // Must stay the same calculation as in HandOver, because the expected times are counted from
  // this day.
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  QStringList lines;
  const QStringList procs = AnswerColumn(r.rstrs, QStringLiteral("aps_schedule_sProcName"));
  const QStringList devices = AnswerColumn(r.rstrs, QStringLiteral("aps_schedule_sDeviceCode"));
  const QStringList begins = AnswerColumn(r.rstrs, QStringLiteral("aps_schedule_dBeginDate"));
  const QStringList ends = AnswerColumn(r.rstrs, QStringLiteral("aps_schedule_dEndDate"));
  // The four columns are read in parallel, one index per schedule row. mid(11) drops the date and
  // the space after it, leaving only the time of the end, while the begin keeps its date.
  for (int i = 0; i < procs.size(); ++i) lines << QStringLiteral("%1 %2 %3 %4").arg(procs[i], devices[i], begins[i], ends[i].mid(11));
  auto at = [&](int day, const char* time) { return monday.addDays(day).toString(Qt::ISODate) + QLatin1Char(' ') + QString::fromLatin1(time); };
  // The working day in these rows runs from 08:00 to 16:00, and an operation that does not fit is
  // split into one row per day. 冲压 takes 12:30 to 16:00 on the first day and 08:00 to 11:00 on the
  // second, and 焊接 starts at 11:00 when it ends. 装配 goes from day 4, a Friday, to day 7, the next
  // Monday, so the weekend is left out.
  const QStringList expected{Sc("下料 JG-01 ") + at(0, "08:00") + QStringLiteral(" 12:30"),
                             Sc("冲压 CY-01 ") + at(0, "12:30") + QStringLiteral(" 16:00"),
                             Sc("冲压 CY-01 ") + at(1, "08:00") + QStringLiteral(" 11:00"),
                             Sc("焊接 HJ-02 ") + at(1, "11:00") + QStringLiteral(" 16:00"),
                             Sc("焊接 HJ-02 ") + at(2, "08:00") + QStringLiteral(" 16:00"),
                             Sc("喷涂 PT-01 ") + at(3, "08:00") + QStringLiteral(" 15:00"),
                             Sc("装配 ZP-01 ") + at(3, "15:00") + QStringLiteral(" 16:00"),
                             Sc("装配 ZP-01 ") + at(4, "08:00") + QStringLiteral(" 16:00"),
                             Sc("装配 ZP-01 ") + at(7, "08:00") + QStringLiteral(" 09:30")};
  EXPECT_EQ(lines, expected);
  // The rows must be in the table as well, not just in the answer.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM aps_schedule WHERE sRefno = 'JH-T1'")), 9);
}

TEST_P(ScheduleCalcTest, AUserWithoutTheFunctionIsRefused) {
  const TVelCallResult r = HandOver(LogOn(QStringLiteral("demo"), QStringLiteral("demo01")));
  // The hand-over has to succeed first, so that the refusal below can be put down to the other
  // function name and not to the user or the session.
  ASSERT_EQ(r.result, 1);
  // The same call under a function the schedule table is no data of.
  const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {QStringLiteral("用户信息.会话令牌"), FToken},
                                  {QStringLiteral("功能信息.功能名称"), Sc("生产管理-设备资料")}});
  const TVelCallResult refused = Invoke(QStringLiteral("Tcio_aps_special"), QStringLiteral("ScheduleCalc"), global, {},
                                        Params({{QStringLiteral("sVocno"), QStringLiteral("JH-T2")},
                                                {QStringLiteral("sItemCode"), QStringLiteral("WJG-01")},
                                                {QStringLiteral("nProvQty"), 1},
                                                {QStringLiteral("dBeginDate"), QStringLiteral("2030-03-04")}}));
  EXPECT_EQ(refused.result, 0);
  // JH-T2 is used by no other call here, so the nine rows of JH-T1 cannot disturb this count.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM aps_schedule WHERE sRefno = 'JH-T2'")), 0);
}

// Two plans sent together as the record: placed one after the other, the
// first as alone, the second on what the first left; every stored row is
// answered.
TEST_P(ScheduleCalcTest, PlansSentTogetherAreStoredInOneCall) {
  const QString token = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {QStringLiteral("用户信息.会话令牌"), token},
                                  {QStringLiteral("功能信息.功能名称"), Sc("生产管理-生产排程")}});
  const QDate today = VelToday();
  const QDate monday = today.addDays(8 - today.dayOfWeek());
  // Each record is one plan with its own number, item and quantity. The begin date is passed once
  // in the session parameters and holds for both.
  const TVelRecordsetPtr plans = TVelRecordset::Create();
  plans->AddField(QStringLiteral("sVocno"), TVelFieldType::ftWideString, 20);
  plans->AddField(QStringLiteral("sItemCode"), TVelFieldType::ftWideString, 20);
  plans->AddField(QStringLiteral("nProvQty"), TVelFieldType::ftFloat);
  plans->AppendRecord({QStringLiteral("JH-T1"), QStringLiteral("WJG-01"), 20});
  plans->AppendRecord({QStringLiteral("JH-T3"), QStringLiteral("WJG-01"), 5});
  const TVelCallResult r = Invoke(QStringLiteral("Tcio_aps_special"), QStringLiteral("ScheduleCalc"), global, VarFromRecordset(plans),
                                  Params({{QStringLiteral("dBeginDate"), monday.toString(Qt::ISODate)}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM aps_schedule WHERE sRefno = 'JH-T1'")), 9);
  const int second = Count(QStringLiteral("SELECT COUNT(*) FROM aps_schedule WHERE sRefno = 'JH-T3'"));
  // WJG-01 passes through five operations, so five rows is the least. How many more there are
  // depends on where the day ends cut the work, which is why the exact number is not fixed.
  EXPECT_GE(second, 5);
  EXPECT_EQ(AnswerColumn(r.rstrs, QStringLiteral("aps_schedule_sRefno")).size(), 9 + second);
  // The second never holds a device while the first holds it.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM aps_schedule a, aps_schedule b WHERE a.sRefno = 'JH-T1' AND b.sRefno = 'JH-T3' "
                                 "AND a.sDeviceCode = b.sDeviceCode AND a.dBeginDate < b.dEndDate AND b.dBeginDate < a.dEndDate")),
            0);
}

VEL_INSTANTIATE_DORVANE_TEST(ScheduleCalcTest);

}  // namespace ScheduleCalcTests
