// Work calendars and shift schedules on the business server, both engines:
// a calendar day inserted again replaces the stored one; schedules written
// through the data object are checked against the employee and the
// employee's other schedules; the four schedule changes run whole or not at
// all.
#include "DataFixture.h"

#include "dorvane/schema/VelSuiteBuilder.h"
#include "dorvane/schema/VelSuiteSchema.h"

namespace AtmScheduleTests {

namespace {

// These names serve at once as database table, data name and function name. SetUp registers them
// that way in the sys_ tables, and Call relies on it by sending one string in all these places.
const QString kSchedule = QStringLiteral("atm_schedule");
const QString kCalendar = QStringLiteral("atm_calendar");
const QString kPunch = QStringLiteral("atm_checkin");
// Also takes a pointer known only at run time, such as a loop variable over Chinese literals,
// where QStringLiteral would need the literal itself.
QString U(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// Fixture for the tests below: it registers the attendance tables, adds employees and shifts and
// logs on, while schedules, punches and calendar days are left to the tests. Several tests count
// whole tables, so a row added here to one of those would break their numbers. Rows go in two
// ways: Seed and Row write straight to the database, unchecked, while Call and Schedule go through
// the business server and its rules.
class AtmScheduleTest : public DorvaneTest {
protected:
  void SetUp() override {
    DorvaneTest::SetUp();
    // A skip raised in the base SetUp ends that function but not this one. Without the return, the
    // rows below would be written for a test that is not going to run.
    if (IsSkipped()) return;
    // Runs on across all the tables instead of starting again for each, so no two sys_element rows
    // written here share an orderno.
    int order = 0;
    for (const auto& [table, fields] : std::vector<std::pair<QString, QStringList>>{
             {kSchedule, {"sEmpCode", "sEmpName", "sDept", "sGroup", "dTrxDate", "sShiftName", "tBegTime", "tEndTime", "tRestTime"}},
             {kCalendar, {"sCalendarName", "dTrxDate", "sWorkType"}},
             {kPunch, {"sEmpCode", "sEmpName", "dTrxDate", "tTrxTime", "sKind", "sCheckPerson", "dCheckDate"}},
             {QStringLiteral("atm_daily"), {"sEmpCode", "sPeriodYear", "sPeriodNo"}},
             {QStringLiteral("atm_salary"), {"sEmpCode", "sPeriodYear", "sPeriodNo"}}}) {
      Row("sys_data", {{"sDataName", table}, {"sKind", U("实体")}, {"sCaption", table}, {"sTableName", table}});
      // sFullName joins table and field, as in "atm_checkin" + "_" + "tTrxTime". The punch test
      // reads its answers under just such names, for example atm_checkin_tTrxTime, so a change of
      // this form breaks it.
      for (const QString& f : fields)
        Row("sys_element", {{"sDataName", table}, {"sTableName", table}, {"sFieldName", f}, {"sFullName", table + QLatin1Char('_') + f},
                            {"sCaption", f}, {"sDataType", U("字符串")}, {"orderno", ++order}});
      Row("sys_function", {{"sSystem", U("人事管理")}, {"sFunction", table}, {"sCaption", table}, {"sDataName", table},
                           {"sEnabled", U("是")}, {"iLevel", 1}, {"sGrant", U("增加\r\n修改\r\n删除")}});
    }
    // The fifth value is dStopDate, set for E09 alone. The groups matter to 整体调班: 门店 with 一组 must
    // reach E01 and E02 but not E03. E05 exists without being given a schedule, which the refused
    // 员工换班 needs.
    for (const auto& e : std::vector<QStringList>{{"E01", "王芳", "门店", "一组", ""},
                                                  {"E02", "李娜", "门店", "一组", ""},
                                                  {"E03", "张伟", "门店", "二组", ""},
                                                  {"E05", "陈刚", "办公室", "", ""},
                                                  {"E09", "周杰", "门店", "二组", "2013-02-20"}})
      Row("emp_employee", {{"sEmpCode", e[0]}, {"sEmpName", e[1]}, {"sDept", e[2]}, {"sGroup", e[3]}, {"dStopDate", e[4]}});
    // Shifts hold times of day without a date. 夜班 ends at 06:00, earlier than its start at 22:00,
    // so its end falls on the next day; 晨班 starts at 05:00 to collide with that end by an hour. 早班
    // has a tRestTime, yet the expected minutes further down count its full span, 08:30 to 17:30,
    // as 540.
    for (const auto& s : std::vector<QStringList>{{"早班", "08:30:00", "17:30:00", "12:00:00"},
                                                  {"中班", "13:00:00", "21:00:00", ""},
                                                  {"夜班", "22:00:00", "06:00:00", ""},
                                                  {"晨班", "05:00:00", "09:00:00", ""}})
      Row("atm_shift", {{"sShiftName", s[0]}, {"tBegTime", s[1]}, {"tEndTime", s[2]}, {"tRestTime", s[3]}});
    // The calls of the tests run as this user. The punch tests expect its name, 系统管理员, as the
    // checking person whatever name was sent.
    LogOn(QStringLiteral("Admin"), QStringLiteral("admin1"));
  }

  // Goes past the business server, so none of its checks apply. The tests use this to change data
  // behind the server's back and see whether it notices.
  void Exec(const QString& sql, const QVariantList& params = {}) { Conn().Execute(sql, params); }
  void Row(const char* table, const QVariantMap& values) { VelSuiteBuilder::InsertRow(Conn(), QString::fromLatin1(table), values); }

  // One request to the data object sys_data. The values are taken by copy because two session
  // entries are added to them: the table and the operation name. The method stays "insert" even
  // for the schedule changes; it is op, for example 增加 or 员工调班, that tells the requests apart.
  TVelCallResult Call(const QString& table, const QString& method, const QString& op, std::map<QString, QVariant> values) {
    values[QStringLiteral("会话信息.操作表名")] = table;
    values[QStringLiteral("会话信息.操作名称")] = op;
    const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {QStringLiteral("用户信息.会话令牌"), FToken},
                                    {QStringLiteral("功能信息.功能名称"), table},
                                    {QStringLiteral("功能信息.数据名称"), table},
                                    {QStringLiteral("数据信息.数据名称"), table},
                                    {QStringLiteral("数据信息.表名"), table}});
    // The empty fourth argument is the place for a record block; here everything travels in the
    // session values instead.
    return Invoke(QStringLiteral("sys_data"), method, global, {}, Params(values));
  }
  // A schedule of the shift's moments written through the data object.
  TVelCallResult Schedule(const QString& emp, const QString& day, const QString& shift, const QString& beg, const QString& end) {
    // The employee's name is not sent, though the refusals expected below quote it, as in 员工“王芳”:
    // the server has to look it up by code.
    return Call(kSchedule, QStringLiteral("insert"), U("增加"),
                {{"sEmpCode", emp}, {"dTrxDate", day}, {"sShiftName", shift}, {"tBegTime", beg}, {"tEndTime", end}});
  }
  // Every schedule as "code day shift begin-end", ordered.
  QStringList Schedules() {
    QStringList out;
    // Shift names come last in the order, so their collation could matter if an employee had two
    // schedules on one day. The lists compared in this file hold one per employee and day, which
    // keeps the order the same on both engines.
    TVelRecordsetPtr rs = Conn().Query(
        QStringLiteral("SELECT sEmpCode, dTrxDate, sShiftName, tBegTime, tEndTime, sEmpName FROM atm_schedule ORDER BY sEmpCode, dTrxDate, sShiftName"));
    // Field 5, the employee's name, fills %6 and is printed second, so a line reads "E01 王芳
    // 2013-03-04 早班 2013-03-04 08:30:00-2013-03-04 17:30:00". Expected lists must follow this
    // form, not the '|' form that Seed takes.
    for (rs->First(); !rs->Eof(); rs->Next())
      out << QStringLiteral("%1 %6 %2 %3 %4-%5").arg(rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4), rs->AsString(5));
    return out;
  }
  // Each row is "code|name|day|shift|begin|end" and must have all six parts, as they are read by
  // index without a check. Nothing is compared with atm_employee data or with atm_shift: begin and
  // end are stored as written here.
  void Seed(const QStringList& rows) {
    for (const QString& r : rows) {
      const QStringList p = r.split(QLatin1Char('|'));
      Row("atm_schedule", {{"sEmpCode", p[0]}, {"sEmpName", p[1]}, {"dTrxDate", p[2]}, {"sShiftName", p[3]}, {"tBegTime", p[4]}, {"tEndTime", p[5]}});
    }
  }
  // One schedule judged through HandleCheckIn; it must answer one schedule judged.
  void JudgeOne(const QString& emp, const QString& day, const QString& shift) {
    const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {QStringLiteral("用户信息.会话令牌"), FToken},
                                    {QStringLiteral("功能信息.功能名称"), kPunch}});
    // The schedule is named by employee, day and shift in the session values, with no record
    // block. The block form of the same method is used where several schedules are judged in one
    // call.
    const TVelCallResult r = Invoke(QStringLiteral("Tcio_atm_special"), QStringLiteral("HandleCheckIn"), global, {},
                                    Params({{"sEmpCode", emp}, {"dTrxDate", day}, {"sShiftName", shift}}));
    // EXPECT and not ASSERT: a failed ASSERT would leave just this helper, and the calling test
    // would go on anyway. The server's message is printed to show why it refused.
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(r.rstno, 1);
  }
};

// Calendar name and day together identify a row. Three inserts for one pair must leave a single
// row with the last type, 春节, while the same day in another calendar is a row of its own.
TEST_P(AtmScheduleTest, ACalendarDayInsertedAgainReplacesItsWorkType) {
  for (const char* type : {"正常", "周末", "春节"}) {
    const TVelCallResult r = Call(kCalendar, QStringLiteral("insert"), U("增加"),
                                  {{"sCalendarName", U("标准日历")}, {"dTrxDate", QStringLiteral("2013-03-02")}, {"sWorkType", U(type)}});
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  }
  // The answer is not looked at here, but a refused insert would leave the count below at 1.
  Call(kCalendar, QStringLiteral("insert"), U("增加"), {{"sCalendarName", U("门店日历")}, {"dTrxDate", QStringLiteral("2013-03-02")}, {"sWorkType", U("正常")}});
  // One row for 标准日历 after three inserts, plus one for 门店日历.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_calendar")), 2);
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sWorkType FROM atm_calendar WHERE sCalendarName = ?"), {U("标准日历")}).toString(), U("春节"));
}

TEST_P(AtmScheduleTest, SchedulesAreCheckedAgainstTheEmployeeAndTheirOtherSchedules) {
  // This night shift, reaching to 06:00 on the 2nd, is what the repeat, the overlap and the
  // touching case below are measured against, so it must be stored first.
  ASSERT_EQ(Schedule("E01", "2013-03-01", U("夜班"), "2013-03-01 22:00:00", "2013-03-02 06:00:00").result, 1);
  // Message is the whole text expected from the server, compared exactly, including the quotation
  // marks and the employee's name.
  struct TCase {
    const char* Name;
    QString Emp, Day, Shift, Beg, End, Message;
  };
  // Every case must be refused, so none adds a row and their order does not matter. E09 left on
  // 2013-02-20, before the day asked for. "8:30" lacks a digit and the seconds. 2013 is no leap
  // year, so 02-29 does not exist. The last case starts at 05:00 on the 2nd, an hour before the
  // night shift of the 1st ends: the overlap check has to compare moments across days, since a
  // look at schedules of the same day would miss it.
  const std::vector<TCase> cases{
      {"unknown employee", "E77", "2013-03-02", U("早班"), "2013-03-02 08:30:00", "2013-03-02 17:30:00", U("员工“E77”不存在。")},
      {"left before the day", "E09", "2013-03-02", U("早班"), "2013-03-02 08:30:00", "2013-03-02 17:30:00",
       U("员工“周杰”已于2013-02-20离职，不能在2013-03-02排班。")},
      {"unreadable moment", "E02", "2013-03-02", U("早班"), "2013-03-02 8:30", "2013-03-02 17:30:00",
       U("员工“李娜”在2013-03-02的班次“早班”时间“2013-03-02 8:30”不正确，应为“yyyy-MM-dd hh:mm:ss”。")},
      {"a day that does not exist", "E02", "2013-02-29", U("早班"), "2013-02-29 08:30:00", "2013-02-29 17:30:00",
       U("日期“2013-02-29”不正确。")},
      {"end before start", "E02", "2013-03-02", U("早班"), "2013-03-02 17:30:00", "2013-03-02 08:30:00",
       U("员工“李娜”在2013-03-02的班次“早班”截止时刻必须晚于开始时刻。")},
      {"repeat", "E01", "2013-03-01", U("夜班"), "2013-03-01 22:00:00", "2013-03-02 06:00:00", U("员工“王芳”在2013-03-01已经排有班次“夜班”。")},
      {"next morning meets the night shift", "E01", "2013-03-02", U("晨班"), "2013-03-02 05:00:00", "2013-03-02 09:00:00",
       U("员工“王芳”在2013-03-02的班次“晨班”与班次“夜班”时间重叠。")},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    const TVelCallResult r = Schedule(t.Emp, t.Day, t.Shift, t.Beg, t.End);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, t.Message);
  }
  // Touching ends do not overlap; the employee's last day still counts.
  EXPECT_EQ(Schedule("E01", "2013-03-02", U("早班"), "2013-03-02 06:00:00", "2013-03-02 14:00:00").result, 1);
  // The day equals dStopDate and is accepted, while 2013-03-02 was refused above: the refusal
  // begins on the day after.
  EXPECT_EQ(Schedule("E09", "2013-02-20", U("早班"), "2013-02-20 08:30:00", "2013-02-20 17:30:00").result, 1);
  // The night shift, the 早班 that starts as it ends, and the one for E09; the seven refused cases
  // left nothing. That 早班 ran from 06:00 to 14:00, so the moments sent need not be those of
  // atm_shift.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_schedule")), 3);
}

// Runs each of the four schedule changes on the same starting table and compares the complete
// table afterwards, so a row changed by mistake shows as well as one that was missed.
TEST_P(AtmScheduleTest, ScheduleChangesAsBeforeAndAfterTables) {
  const QStringList seed{"E01|王芳|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00",
                         "E01|王芳|2013-03-05|早班|2013-03-05 08:30:00|2013-03-05 17:30:00",
                         "E01|王芳|2013-03-06|早班|2013-03-06 08:30:00|2013-03-06 17:30:00",
                         "E02|李娜|2013-03-05|中班|2013-03-05 13:00:00|2013-03-05 21:00:00",
                         "E03|张伟|2013-03-05|早班|2013-03-05 08:30:00|2013-03-05 17:30:00"};
  // Changed is the number of rows the server answers with, which can include a row whose shift was
  // already the wanted one. After is the whole table in the form of Schedules.
  struct TCase {
    const char* Name;
    QString Op;
    std::map<QString, QVariant> Values;
    int Changed;
    QStringList After;
  };
  // Both ends of the date range count. 员工调班 changes the 5th and 6th; each 夜班 ends on the following
  // date, so the two nights do not touch. 整体调班 answers 2 because E02 is in the group, though
  // already on 中班; E03 belongs to 二组 and keeps its shift. 员工换班 exchanges shift and moments while
  // code and name stay. 班次时间调整 reaches the 早班 rows of the 5th and 6th, two of E01 and one of E03,
  // but neither the 4th nor the 中班.
  const std::vector<TCase> cases{
      {"员工调班 over two days, the night shift ending the next morning",
       U("员工调班"),
       {{"sEmpCode", "E01"}, {"begdate", "2013-03-05"}, {"enddate", "2013-03-06"}, {"sShiftName", U("夜班")}},
       2,
       {U("E01 王芳 2013-03-04 早班 2013-03-04 08:30:00-2013-03-04 17:30:00"), U("E01 王芳 2013-03-05 夜班 2013-03-05 22:00:00-2013-03-06 06:00:00"),
        U("E01 王芳 2013-03-06 夜班 2013-03-06 22:00:00-2013-03-07 06:00:00"), U("E02 李娜 2013-03-05 中班 2013-03-05 13:00:00-2013-03-05 21:00:00"),
        U("E03 张伟 2013-03-05 早班 2013-03-05 08:30:00-2013-03-05 17:30:00")}},
      {"整体调班 of one group",
       U("整体调班"),
       {{"sDept", U("门店")}, {"sGroup", U("一组")}, {"begdate", "2013-03-05"}, {"enddate", "2013-03-05"}, {"sShiftName", U("中班")}},
       2,
       {U("E01 王芳 2013-03-04 早班 2013-03-04 08:30:00-2013-03-04 17:30:00"), U("E01 王芳 2013-03-05 中班 2013-03-05 13:00:00-2013-03-05 21:00:00"),
        U("E01 王芳 2013-03-06 早班 2013-03-06 08:30:00-2013-03-06 17:30:00"), U("E02 李娜 2013-03-05 中班 2013-03-05 13:00:00-2013-03-05 21:00:00"),
        U("E03 张伟 2013-03-05 早班 2013-03-05 08:30:00-2013-03-05 17:30:00")}},
      {"员工换班",
       U("员工换班"),
       {{"sEmpCode", "E01"}, {"sEmpCode2", "E02"}, {"dTrxDate", "2013-03-05"}},
       2,
       {U("E01 王芳 2013-03-04 早班 2013-03-04 08:30:00-2013-03-04 17:30:00"), U("E01 王芳 2013-03-05 中班 2013-03-05 13:00:00-2013-03-05 21:00:00"),
        U("E01 王芳 2013-03-06 早班 2013-03-06 08:30:00-2013-03-06 17:30:00"), U("E02 李娜 2013-03-05 早班 2013-03-05 08:30:00-2013-03-05 17:30:00"),
        U("E03 张伟 2013-03-05 早班 2013-03-05 08:30:00-2013-03-05 17:30:00")}},
      {"班次时间调整 after the shift moved to 09:00",
       U("班次时间调整"),
       {{"sShiftName", U("早班")}, {"begdate", "2013-03-05"}, {"enddate", "2013-03-06"}},
       3,
       {U("E01 王芳 2013-03-04 早班 2013-03-04 08:30:00-2013-03-04 17:30:00"), U("E01 王芳 2013-03-05 早班 2013-03-05 09:00:00-2013-03-05 18:00:00"),
        U("E01 王芳 2013-03-06 早班 2013-03-06 09:00:00-2013-03-06 18:00:00"), U("E02 李娜 2013-03-05 中班 2013-03-05 13:00:00-2013-03-05 21:00:00"),
        U("E03 张伟 2013-03-05 早班 2013-03-05 09:00:00-2013-03-05 18:00:00")}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    // All cases run in one test on one database, so each has to clear what the one before it left.
    Exec(QStringLiteral("DELETE FROM atm_schedule"));
    // Puts 早班 back to the hours the seed rows carry, because a case may move the shift to 09:00.
    // Without it, a case added after that one would start from other shift times.
    Exec(QStringLiteral("UPDATE atm_shift SET tBegTime = '08:30:00', tEndTime = '17:30:00' WHERE sShiftName = ?"), {U("早班")});
    Seed(seed);
    // Stored schedules carry their own moments, so moving the shift alone leaves them at 08:30.
    // 班次时间调整 is what copies the new hours to them, and just within its date range.
    if (t.Op == U("班次时间调整"))
      Exec(QStringLiteral("UPDATE atm_shift SET tBegTime = '09:00:00', tEndTime = '18:00:00' WHERE sShiftName = ?"), {U("早班")});
    const TVelCallResult r = Call(kSchedule, QStringLiteral("insert"), t.Op, t.Values);
    // A refusal ends the whole test here, so the cases after it do not run.
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    // The answer has one rid for each schedule the change covered.
    EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("rid")).size(), t.Changed);
    EXPECT_EQ(Schedules(), t.After);
  }
}

// The counterpart of the test above: each change breaks one rule, and the table must be the same
// after the refusal as before it.
TEST_P(AtmScheduleTest, ARefusedChangeChangesNothing) {
  const QStringList seed{"E01|王芳|2013-03-04|夜班|2013-03-04 22:00:00|2013-03-05 06:00:00",
                         "E01|王芳|2013-03-05|早班|2013-03-05 08:30:00|2013-03-05 17:30:00",
                         "E02|李娜|2013-03-05|中班|2013-03-05 13:00:00|2013-03-05 21:00:00"};
  Seed(seed);
  // Taken once for all cases. The table is not seeded again between them, so a change that slipped
  // through would also fail the cases after it.
  const QStringList before = Schedules();
  struct TCase {
    QString Op;
    std::map<QString, QVariant> Values;
    QString Message;
  };
  // E77 and 午班 are not among the rows of SetUp, and neither is 仓库, whose message shows the group
  // that was not sent as an empty “”. 整体调班 needs a department or a group, or it would have no
  // bounds. E03 and E05 do exist but have no schedule on the 5th, which is a different refusal
  // from an unknown employee.
  const std::vector<TCase> cases{
      {U("员工调班"), {{"sEmpCode", "E77"}, {"begdate", "2013-03-05"}, {"enddate", "2013-03-05"}, {"sShiftName", U("中班")}}, U("员工“E77”不存在。")},
      {U("员工调班"), {{"sEmpCode", "E01"}, {"begdate", "2013-03-05"}, {"enddate", "2013-03-05"}, {"sShiftName", U("午班")}}, U("班次“午班”不存在。")},
      {U("员工调班"), {{"sEmpCode", "E01"}, {"begdate", "2013-03-06"}, {"enddate", "2013-03-05"}, {"sShiftName", U("中班")}}, U("开始日期不能晚于截止日期。")},
      // The 晨班 of the 5th would meet the night shift of the 4th.
      {U("员工调班"), {{"sEmpCode", "E01"}, {"begdate", "2013-03-05"}, {"enddate", "2013-03-05"}, {"sShiftName", U("晨班")}},
       U("员工“王芳”在2013-03-05的班次“晨班”与班次“夜班”时间重叠。")},
      {U("整体调班"), {{"begdate", "2013-03-05"}, {"enddate", "2013-03-05"}, {"sShiftName", U("中班")}}, U("请指定部门或班组。")},
      {U("整体调班"), {{"sDept", U("仓库")}, {"begdate", "2013-03-05"}, {"enddate", "2013-03-05"}, {"sShiftName", U("中班")}}, U("部门“仓库”班组“”没有员工。")},
      {U("员工换班"), {{"sEmpCode", "E01"}, {"sEmpCode2", "E01"}, {"dTrxDate", "2013-03-05"}}, U("请选择两名不同的员工换班。")},
      {U("员工换班"), {{"sEmpCode", "E03"}, {"sEmpCode2", "E05"}, {"dTrxDate", "2013-03-05"}}, U("员工“张伟”和“陈刚”在2013-03-05都没有排班。")},
      {U("班次时间调整"), {{"sShiftName", U("夜班")}, {"begdate", "2013-03-04"}, {"enddate", "bad"}}, U("日期“bad”不正确。")},
  };
  for (const TCase& t : cases) {
    // These cases have no name of their own; several share an operation, so the expected message
    // is added to tell them apart.
    SCOPED_TRACE(t.Op.toStdString() + " " + t.Message.toStdString());
    const TVelCallResult r = Call(kSchedule, QStringLiteral("insert"), t.Op, t.Values);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, t.Message);
    EXPECT_EQ(Schedules(), before);
  }
  // A re-timed night shift that would run into the next morning's 早班 is
  // refused as a whole.
  Exec(QStringLiteral("UPDATE atm_shift SET tEndTime = '09:00:00' WHERE sShiftName = ?"), {U("夜班")});
  // With its new end the night shift of the 4th would run until 09:00 on the 5th, half an hour
  // into the 早班 that starts at 08:30. The range covers just the 4th, so the check must also look
  // at neighbours outside the range being changed.
  const TVelCallResult r =
      Call(kSchedule, QStringLiteral("insert"), U("班次时间调整"), {{"sShiftName", U("夜班")}, {"begdate", "2013-03-04"}, {"enddate", "2013-03-04"}});
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("员工“王芳”在2013-03-04的班次“夜班”与班次“早班”时间重叠。"));
  // The shift itself keeps its new end, as that was written directly; what must stay is the
  // schedules.
  EXPECT_EQ(Schedules(), before);
}


TEST_P(AtmScheduleTest, PunchesAreCheckedCompletedAndStoredOnce) {
  // Sends a checking person, 某人, on purpose, so that the test can see the server put its own in
  // place of it.
  auto punch = [&](const QString& emp, const QString& day, const QString& time) {
    return Call(kPunch, QStringLiteral("insert"), U("增加"),
                {{"sEmpCode", emp}, {"dTrxDate", day}, {"tTrxTime", time}, {"sKind", U("刷卡形成")}, {"sCheckPerson", U("某人")}});
  };
  struct TCase {
    const char* Name;
    QString Emp, Day, Time, Message;
  };
  // Day and time are judged together as one moment and quoted so in the message, joined by a
  // blank. The day must be written with hyphens: 2013/03/01 is refused although the date exists.
  // The last case has a good moment and fails on the employee alone.
  const std::vector<TCase> refused{
      {"a day that does not exist", "E01", "2013-02-29", "08:00:00", U("打卡时间“2013-02-29 08:00:00”不正确。")},
      {"a time that does not exist", "E01", "2013-03-01", "25:00:00", U("打卡时间“2013-03-01 25:00:00”不正确。")},
      {"a date in another form", "E01", "2013/03/01", "08:00:00", U("打卡时间“2013/03/01 08:00:00”不正确。")},
      {"unknown employee", "E77", "2013-03-01", "08:00:00", U("员工“E77”不存在。")},
  };
  for (const TCase& t : refused) {
    SCOPED_TRACE(t.Name);
    const TVelCallResult r = punch(t.Emp, t.Day, t.Time);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.rststr, t.Message);
  }
  // Counted before the first accepted punch, so it covers all the refusals above.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_checkin")), 0);
  // "hh:mm" is completed; the checking person and day are the server's.
  TVelCallResult r = punch("E01", "2013-03-01", "08:01");
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The columns of the answer carry the sFullName registered in SetUp, not the plain field name.
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("atm_checkin_tTrxTime")), QStringList{QStringLiteral("08:01:00")});
  EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("atm_checkin_sCheckPerson")), QStringList{U("系统管理员")});
  // Again, in either form: answered, nothing added.
  for (const char* time : {"08:01", "08:01:00"}) {
    // "08:01" has to be completed to "08:01:00" before the search for an existing punch, or the
    // short form would be stored a second time.
    r = punch("E01", "2013-03-01", QString::fromLatin1(time));
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    // A repeat is answered as a success without a rid. That is how a caller can tell it from a
    // punch that was stored.
    EXPECT_TRUE(ResultColumn(r.rstrs, QStringLiteral("atm_checkin_rid")).isEmpty());
  }
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_checkin")), 1);
}


// Follows punches through judging: three schedules judged as a block, the same again, one alone
// after a correction, then a shift change that discards a result and the marking of punches left
// over.
TEST_P(AtmScheduleTest, PunchesAreJudgedAgainstTheirSchedules) {
  Seed({"E01|王芳|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00", "E02|李娜|2013-03-04|夜班|2013-03-04 22:00:00|2013-03-05 06:00:00",
        "E03|张伟|2013-03-04|中班|2013-03-04 13:00:00|2013-03-04 21:00:00"});
  // Written without a shift, so judging has to find the schedule of each. E02's punch on the 5th
  // closes the night shift of the 4th, and E01's on the 7th has no schedule at all.
  for (const auto& p : std::vector<QStringList>{{"E01", "2013-03-04", "08:35:00"},
                                                {"E01", "2013-03-04", "17:31:00"},
                                                {"E02", "2013-03-04", "21:58:00"},
                                                {"E02", "2013-03-05", "06:01:00"},
                                                {"E03", "2013-03-04", "12:58:00"},
                                                {"E01", "2013-03-07", "10:00:00"}})
    Row("atm_checkin", {{"sEmpCode", p[0]}, {"dTrxDate", p[1]}, {"tTrxTime", p[2]}});
  const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {QStringLiteral("用户信息.会话令牌"), FToken},
                                  {QStringLiteral("功能信息.功能名称"), kPunch}});
  // A block of three schedule rows as the record argument; sent times are not read.
  TVelRecordsetPtr block = TVelRecordset::Create();
  for (const char* f : {"sEmpCode", "dTrxDate", "sShiftName", "tBegTime"}) block->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 30);
  // Start is sent as midnight for all three. If it were used, E01's punch at 08:35 would be 515
  // minutes late instead of 5.
  for (const QStringList& r : {QStringList{"E01", "2013-03-04", U("早班")}, QStringList{"E02", "2013-03-04", U("夜班")},
                               QStringList{"E03", "2013-03-04", U("中班")}})
    block->AppendRecord({r[0], r[1], r[2], QStringLiteral("2013-03-04 00:00:00")});
  // An absent punch leaves its side empty, so a line for a schedule without a closing punch ends
  // in "-".
  auto results = [&] {
    QStringList out;
    TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT sEmpCode, sResult, nLateMinute, nEarlyMinute, nWorkedMinute, tOnTime, tOffTime "
                                                      "FROM atm_result ORDER BY sEmpCode"));
    for (rs->First(); !rs->Eof(); rs->Next())
      out << QStringLiteral("%1 %2 %3/%4/%5 %6-%7").arg(rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4),
                                                        rs->AsString(5), rs->AsString(6));
    return out;
  };
  // The day is ordered before the time, which puts E02's 21:58 of the 4th ahead of 06:01 of the
  // 5th although the day is not printed. Trimming removes the blanks left by empty fields at the
  // end, so an unassigned punch shows as code and time alone.
  auto marks = [&] {
    QStringList out;
    TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT sEmpCode, tTrxTime, sShiftName, sResult, sStatus FROM atm_checkin ORDER BY sEmpCode, dTrxDate, tTrxTime"));
    for (rs->First(); !rs->Eof(); rs->Next())
      out << QStringLiteral("%1 %2 %3 %4 %5").arg(rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4)).trimmed();
    return out;
  };
  // E01 comes 5 minutes after 08:30 and works 535 minutes, 08:35 to 17:30: the minute after the
  // end is not counted. E02's two minutes before 22:00 and one after 06:00 are cut off likewise,
  // leaving 480. E03 has no closing punch, so the verdict is 缺卡 with no minutes.
  const QStringList judged{U("E01 迟到 5/0/535 2013-03-04 08:35:00-2013-03-04 17:31:00"),
                           U("E02 正常 0/0/480 2013-03-04 21:58:00-2013-03-05 06:01:00"), U("E03 缺卡 0/0/0 2013-03-04 12:58:00-")};
  // A punch takes its mark from the verdict of the whole schedule: E01's 17:31 is 异常 although only
  // the morning was late. The fourth field is sResult; sStatus stays empty here and is trimmed
  // away.
  const QStringList marked{U("E01 08:35:00 早班 异常"), U("E01 17:31:00 早班 异常"), U("E01 10:00:00"),
                           U("E02 21:58:00 夜班 正常"), U("E02 06:01:00 夜班 正常"), U("E03 12:58:00 中班 异常")};
  // The second run meets results and marks that already exist. It must give the same lists,
  // without further rows in atm_result and without the marks of the first run disturbing the
  // assignment.
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    const TVelCallResult r = Invoke(QStringLiteral("Tcio_atm_special"), QStringLiteral("HandleCheckIn"), global, VarFromRecordset(block), Params({}));
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(r.rstno, 3);
    EXPECT_EQ(results(), judged);
    EXPECT_EQ(marks(), marked);
  }
  // A corrected punch and one schedule in the session values.
  Exec(QStringLiteral("UPDATE atm_checkin SET tTrxTime = '08:29:00' WHERE tTrxTime = '08:35:00'"));
  TVelCallResult r = Invoke(QStringLiteral("Tcio_atm_special"), QStringLiteral("HandleCheckIn"), global, {},
                            Params({{"sEmpCode", "E01"}, {"dTrxDate", "2013-03-04"}, {"sShiftName", U("早班")}}));
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(r.rstno, 1);
  // The list is ordered by code, so E01 comes first. Arriving at 08:29 and leaving at 17:31 still
  // gives 540 minutes, the length of the schedule.
  EXPECT_EQ(results().first(), U("E01 正常 0/0/540 2013-03-04 08:29:00-2013-03-04 17:31:00"));
  // 员工调班 drops the result of the schedule it changes.
  r = Call(kSchedule, QStringLiteral("insert"), U("员工调班"), {{"sEmpCode", "E01"}, {"begdate", "2013-03-04"}, {"enddate", "2013-03-04"}, {"sShiftName", U("中班")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  // The stored verdict was made for 早班 and says nothing about the new 中班, so it has to go with the
  // change.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_result WHERE sEmpCode = 'E01'")), 0);
  // 打卡异常标记: the caller and the server's day, whatever was sent;
  // only punches neither assigned nor judged.
  r = Call(kPunch, QStringLiteral("insert"), U("打卡异常标记"), {{"begdate", "2013-03-01"}, {"enddate", "2013-03-10"}, {"sCheckPerson", U("某人")}});
  ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT sCheckPerson FROM atm_checkin WHERE tTrxTime = '10:00:00'")).toString(), U("系统管理员"));
  // All six punches lie in the date range, but just the one of the 7th was left without a schedule
  // and a verdict; the other five must not be disabled.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_checkin WHERE sStatus = ?"), {U("禁用")}), 1);
}


// Schedules are named and stored results found with capitals ignored; a
// stored result that differs from the verdict in any value is written
// again in place.
TEST_P(AtmScheduleTest, ResultsAreFoundWithCapitalsIgnoredAndDriftedValuesRewritten) {
  Seed({"E01|王芳|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00"});
  for (const char* t : {"08:35:00", "17:31:00"}) Row("atm_checkin", {{"sEmpCode", "E01"}, {"dTrxDate", "2013-03-04"}, {"tTrxTime", t}});
  // The code is sent in small letters while schedule and punches hold "E01".
  auto judge = [&] { JudgeOne(QStringLiteral("e01"), QStringLiteral("2013-03-04"), U("早班")); };
  // Reads the whole table without a condition, so a second row for the same schedule would show up
  // as an extra line.
  auto stored = [&] {
    TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT sEmpName, tOnTime, tOffTime, nLateMinute, nWorkedMinute, sResult FROM atm_result"));
    QStringList out;
    for (rs->First(); !rs->Eof(); rs->Next())
      out << QStringLiteral("%1 %2 %3 %4/%5 %6").arg(rs->AsString(0), rs->AsString(1), rs->AsString(2), rs->AsString(3), rs->AsString(4), rs->AsString(5));
    return out;
  };
  judge();
  const QStringList verdict{U("王芳 2013-03-04 08:35:00 2013-03-04 17:31:00 5/535 迟到")};
  ASSERT_EQ(stored(), verdict);
  // Each entry spoils a single column with a value other than the verdict's. A comparison that
  // left one of these columns out would fail in that entry.
  const std::vector<std::pair<const char*, QVariant>> drifts{
      {"sEmpName", U("某人")}, {"tOnTime", QStringLiteral("2013-03-04 08:36:00")}, {"tOffTime", QString()},
      {"nLateMinute", 6}, {"nWorkedMinute", 0}, {"sResult", U("正常")}};
  for (const auto& [column, value] : drifts) {
    SCOPED_TRACE(column);
    // The stored key in other capitals: still this schedule's row.
    Exec(QStringLiteral("UPDATE atm_result SET sEmpCode = 'e01', %1 = ?").arg(QString::fromLatin1(column)), {value});
    judge();
    EXPECT_EQ(stored(), verdict);
    // The row still has the key 'e01' given to it above: it was updated where it stood, not
    // replaced by a new row under "E01".
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_result WHERE sEmpCode = 'e01'")), 1);
  }
}


// A judgement that stands is answered again without judging, but any
// change to what it was made of, whatever wrote it (plain statements here,
// as a data service or a hand in the database would), is judged anew; and
// so is everything once a trigger that notes such changes is gone.
TEST_P(AtmScheduleTest, AJudgementIsTakenAgainOnlyWhileNothingItWasMadeOfChanged) {
  Seed({"E01|王芳|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00"});
  for (const char* t : {"08:35:00", "17:31:00"}) Row("atm_checkin", {{"sEmpCode", "E01"}, {"dTrxDate", "2013-03-04"}, {"tTrxTime", t}});
  // Rows are joined with ';', so a second result would change the text. Without an opening punch
  // the text ends in a blank, as in "缺卡 0 ".
  auto judged = [&] {
    JudgeOne(QStringLiteral("E01"), QStringLiteral("2013-03-04"), U("早班"));
    TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT sResult, nLateMinute, tOnTime FROM atm_result"));
    QStringList out;
    for (rs->First(); !rs->Eof(); rs->Next()) out << QStringLiteral("%1 %2 %3").arg(rs->AsString(0), rs->AsString(1), rs->AsString(2));
    return out.join(QLatin1Char(';'));
  };
  const QString late = U("迟到 5 2013-03-04 08:35:00");
  ASSERT_EQ(judged(), late);
  // The verdict alone does not tell whether it was judged anew or taken again. What the test can
  // show is that neither way gives a stale answer.
  ASSERT_EQ(judged(), late);
  // Two runs over the same schedule leave one such row in sys_stamp, not one per run.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM sys_stamp WHERE sName LIKE 'punch:%'")), 1);
  // PostgreSQL wants the table named when a trigger is dropped, and there one trigger is dropped
  // by the name atm_checkin_punch. On SQLite the one for updates has its own name.
  const QString dropTrigger = IsPg() ? QStringLiteral("DROP TRIGGER atm_checkin_punch ON atm_checkin") : QStringLiteral("DROP TRIGGER atm_checkin_punch_update");
  // change and undo are statements run straight on the database. undo is empty where judging
  // itself puts the result back, so the expected verdict is already the late one.
  struct TCase {
    const char* name;
    QStringList change, undo;
    QString verdict;
  };
  // With the 08:35 punch disabled, deleted or outside a window of 1 minute, the closing punch
  // stands alone: 缺卡, no late minutes, no start. A start at 08:40 or a grace of 10 minutes makes
  // 08:35 good. The dropped trigger must stay the last case, since its undo restores the punch but
  // not the trigger, and a case after it would no longer test whether changes are noted.
  const std::vector<TCase> cases{
      {"a punch corrected", {"UPDATE atm_checkin SET tTrxTime = '08:29:00' WHERE tTrxTime = '08:35:00'"},
       {"UPDATE atm_checkin SET tTrxTime = '08:35:00' WHERE tTrxTime = '08:29:00'"}, U("正常 0 2013-03-04 08:29:00")},
      {"a punch disabled", {U("UPDATE atm_checkin SET sStatus = '禁用' WHERE tTrxTime = '08:35:00'")},
       {"UPDATE atm_checkin SET sStatus = '' WHERE tTrxTime = '08:35:00'"}, U("缺卡 0 ")},
      {"a punch deleted", {"DELETE FROM atm_checkin WHERE tTrxTime = '08:35:00'"},
       {"INSERT INTO atm_checkin (sEmpCode, dTrxDate, tTrxTime) VALUES ('E01', '2013-03-04', '08:35:00')"}, U("缺卡 0 ")},
      {"the shift's window narrowed", {U("UPDATE atm_shift SET nCheckInMinute = 1 WHERE sShiftName = '早班'")},
       {U("UPDATE atm_shift SET nCheckInMinute = 0 WHERE sShiftName = '早班'")}, U("缺卡 0 ")},
      {"the schedule's start moved", {"UPDATE atm_schedule SET tBegTime = '2013-03-04 08:40:00'"},
       {"UPDATE atm_schedule SET tBegTime = '2013-03-04 08:30:00'"}, U("正常 0 2013-03-04 08:35:00")},
      {"the grace given", {U("INSERT INTO sys_param (sSystem, sName, sValue) VALUES ('人事管理', '迟到早退宽限分钟', '10')")},
       {U("DELETE FROM sys_param WHERE sName = '迟到早退宽限分钟'")}, U("正常 0 2013-03-04 08:35:00")},
      {"the result changed", {U("UPDATE atm_result SET sResult = '正常', nLateMinute = 0")}, {}, late},
      {"the result deleted", {"DELETE FROM atm_result"}, {}, late},
      {"the stamp's row gone, then a punch corrected",
       {"DELETE FROM sys_stamp WHERE sName = 'punch'", "UPDATE atm_checkin SET tTrxTime = '08:29:00' WHERE tTrxTime = '08:35:00'"},
       {"UPDATE atm_checkin SET tTrxTime = '08:35:00' WHERE tTrxTime = '08:29:00'"}, U("正常 0 2013-03-04 08:29:00")},
      {"a trigger gone, then a punch corrected",
       {dropTrigger, "UPDATE atm_checkin SET tTrxTime = '08:29:00' WHERE tTrxTime = '08:35:00'"},
       {"UPDATE atm_checkin SET tTrxTime = '08:35:00' WHERE tTrxTime = '08:29:00'"}, U("正常 0 2013-03-04 08:29:00")}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const QString& sql : c.change) Exec(sql);
    EXPECT_EQ(judged(), c.verdict);
    // Asked twice, because the first call may store a judgement that the second takes again; both
    // must give the new verdict.
    EXPECT_EQ(judged(), c.verdict);
    for (const QString& sql : c.undo) Exec(sql);
    // Undoing is a change too, so the verdict just stored must not outlive it.
    EXPECT_EQ(judged(), late);
    EXPECT_EQ(judged(), late);
  }
  // The triggers made again: judgements stand again from the next run on.
  for (const QString& sql : VelPunchStampDDL(IsPg() ? TVelSuiteEngine::sePostgreSQL : TVelSuiteEngine::seSQLite)) Exec(sql);
  EXPECT_EQ(judged(), late);
  // Changed after a judgement under the restored triggers. If they did not work, the next call
  // could answer with the late verdict again.
  Exec(QStringLiteral("UPDATE atm_checkin SET tTrxTime = '08:29:00' WHERE tTrxTime = '08:35:00'"));
  EXPECT_EQ(judged(), U("正常 0 2013-03-04 08:29:00"));
}

// A run whose new marks would send a punch elsewhere next time does not
// stand: a punch marked by hand for a shift whose window no longer holds
// it loses the mark, and the next run over the same schedules gives it to
// the one schedule that now holds it.
TEST_P(AtmScheduleTest, ARunWhoseMarksMoveAPunchIsJudgedAgain) {
  // The window of the 早班 on the 4th does not reach to the morning of the 5th, while the 晨班 from
  // 05:00 to 09:00 on the 5th does hold a punch at 06:00.
  Seed({"E01|王芳|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00", "E01|王芳|2013-03-05|晨班|2013-03-05 05:00:00|2013-03-05 09:00:00"});
  Row("atm_checkin", {{"sEmpCode", "E01"}, {"dTrxDate", "2013-03-05"}, {"tTrxTime", "06:00:00"}, {"sShiftName", U("早班")}});
  const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {QStringLiteral("用户信息.会话令牌"), FToken},
                                  {QStringLiteral("功能信息.功能名称"), kPunch}});
  TVelRecordsetPtr block = TVelRecordset::Create();
  // No start field this time: employee, day and shift are enough to name a schedule.
  for (const char* f : {"sEmpCode", "dTrxDate", "sShiftName"}) block->AddField(QString::fromLatin1(f), TVelFieldType::ftString, 30);
  block->AppendRecord({QStringLiteral("E01"), QStringLiteral("2013-03-04"), U("早班")});
  block->AppendRecord({QStringLiteral("E01"), QStringLiteral("2013-03-05"), U("晨班")});
  // Gives the verdict for the 5th and the shift marked on the punch. There is a single punch in
  // the table, so the second query needs no condition. The checks inside are EXPECT because ASSERT
  // cannot be used in a lambda that returns a value.
  auto run = [&] {
    const TVelCallResult r = Invoke(QStringLiteral("Tcio_atm_special"), QStringLiteral("HandleCheckIn"), global, VarFromRecordset(block), Params({}));
    EXPECT_EQ(r.result, 1) << r.rststr.toStdString();
    EXPECT_EQ(r.rstno, 2);
    return Conn().QueryValue(QStringLiteral("SELECT sResult FROM atm_result WHERE dTrxDate = '2013-03-05'")).toString() + QLatin1Char(' ') +
           Conn().QueryValue(QStringLiteral("SELECT sShiftName FROM atm_checkin")).toString();
  };
  // In the first run the punch still counts for 早班 through its mark, so the 晨班 has none and is 旷工.
  // The mark is then cleared, hence the blank at the end.
  EXPECT_EQ(run(), U("旷工 "));
  // Now unmarked, the punch goes to the 晨班. One punch of two makes it 缺卡. Had the first judgement
  // been allowed to stand, this would still read 旷工.
  EXPECT_EQ(run(), U("缺卡 晨班"));
  // From here on marks and verdict agree, so a further run changes nothing.
  EXPECT_EQ(run(), U("缺卡 晨班"));
}

TEST_P(AtmScheduleTest, StoredStartAndEndTextsOfAnotherShapeAreRewritten) {
  Seed({"E01|王芳|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00"});
  // Punches exactly on start and end count as on time, which gives 正常.
  for (const char* t : {"08:30:00", "17:30:00"}) Row("atm_checkin", {{"sEmpCode", "E01"}, {"dTrxDate", "2013-03-04"}, {"tTrxTime", t}});
  auto judge = [&] { JudgeOne(QStringLiteral("E01"), QStringLiteral("2013-03-04"), U("早班")); };
  // atm_result keeps its own copy of the schedule's start and end; these copies are what the test
  // spoils. '|' separates the fields because the moments contain blanks.
  auto stored = [&] {
    TVelRecordsetPtr rs = Conn().Query(QStringLiteral("SELECT tBegTime, tEndTime, sResult FROM atm_result"));
    QStringList out;
    for (rs->First(); !rs->Eof(); rs->Next()) out << QStringLiteral("%1|%2|%3").arg(rs->AsString(0), rs->AsString(1), rs->AsString(2));
    return out;
  };
  const QStringList expected{U("2013-03-04 08:30:00|2013-03-04 17:30:00|正常")};
  judge();
  ASSERT_EQ(stored(), expected);
  // The stored start or end in another shape of the same moment, or
  // another moment: judged again, the schedule's text is written back.
  for (const char* change : {"tBegTime = '2013-03-04T08:30:00'", "tBegTime = '2013-03-04 08:30'", "tEndTime = '2013-03-04 17:30:01'",
                             "tEndTime = ''"}) {
    SCOPED_TRACE(change);
    // The first two changes still name 08:30 of the same day. They are to be rewritten all the
    // same, so the stored values must be compared as text and not as moments.
    Exec(QStringLiteral("UPDATE atm_result SET %1").arg(QString::fromLatin1(change)));
    judge();
    EXPECT_EQ(stored(), expected);
  }
}

// Goes from punches to daily attendance and on to pay for March 2013. HandleCheckIn is not called
// and no results are seeded, so the totals have to come from schedules and punches through
// GenDailyAttend itself.
TEST_P(AtmScheduleTest, DailyAttendanceAndAttendancePayOfAPeriod) {
  Row("sys_period", {{"sPeriodYear", "2013"}, {"sPeriodNo", "03"}, {"dBeginDate", "2013-03-01"}, {"dEndDate", "2013-03-31"}});
  // Amounts are stored as text. None is set for leaving early, yet the item 早退扣款 is still expected
  // in the pay, with 0.
  for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"全勤奖", "100"}, {"迟到扣款每次", "12.345"}, {"旷工扣款每天", "50"}})
    Row("sys_param", {{"sSystem", U("人事管理")}, {"sName", U(key)}, {"sValue", QString::fromLatin1(value)}});
  Seed({"E01|王芳|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00", "E01|王芳|2013-03-05|早班|2013-03-05 08:30:00|2013-03-05 17:30:00",
        "E03|张伟|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00", "E03|张伟|2013-03-05|早班|2013-03-05 08:30:00|2013-03-05 17:30:00",
        "E02|李娜|2013-03-04|早班|2013-03-04 08:30:00|2013-03-04 17:30:00"});
  // E01 is on time on both days, E03 is ten minutes late on the 4th, and E02 has a schedule but no
  // punch.
  for (const auto& p : std::vector<QStringList>{{"E01", "2013-03-04", "08:29:00"}, {"E01", "2013-03-04", "17:30:00"},
                                                {"E01", "2013-03-05", "08:30:00"}, {"E01", "2013-03-05", "17:35:00"},
                                                {"E03", "2013-03-04", "08:40:00"}, {"E03", "2013-03-04", "17:30:00"},
                                                {"E03", "2013-03-05", "08:30:00"}, {"E03", "2013-03-05", "17:30:00"}})
    Row("atm_checkin", {{"sEmpCode", p[0]}, {"dTrxDate", p[1]}, {"tTrxTime", p[2]}});
  const QVariant global = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                  {QStringLiteral("用户信息.会话令牌"), FToken},
                                  {QStringLiteral("功能信息.功能名称"), QStringLiteral("atm_daily")}});
  // Each method under a function whose data holds what it writes.
  auto attend = [&](const char* method, const char* emp, const char* means) {
    // The function named in the request depends on the method: atm_daily for GenDailyAttend,
    // atm_salary for the pay. A new method used through this lambda would be sent under
    // atm_salary.
    const QVariant ofMethod = Params({{QStringLiteral("帐套信息.帐套名称"), VelDemoSuiteName()},
                                    {QStringLiteral("用户信息.会话令牌"), FToken},
                                    {QStringLiteral("功能信息.功能名称"),
                                     QString::fromLatin1(method) == QLatin1String("GenDailyAttend") ? QStringLiteral("atm_daily") : QStringLiteral("atm_salary")}});
    return Invoke(QStringLiteral("Tcio_atm_special"), QString::fromLatin1(method), ofMethod, {},
                  Params({{"sEmpCode", QString::fromLatin1(emp)}, {"sPeriodYear", "2013"}, {"sPeriodNo", "03"}, {"FullAttendanceCalcMeans", U(means)}}));
  };
  struct TCase {
    const char* Emp;
    const char* Means;
    QStringList Daily;  // plan/work days, plan/work minutes, late times/minutes, absent days, full attendance
  };
  // Two days of 早班 are 2 × 540 = 1080 minutes. E03 works 530 + 540 = 1070, and the late day is not
  // counted as a work day, so 1 of 2, by either way of calculating. E02's single day without
  // punches is one absent day with 540 planned minutes and none worked. E03 appears twice on
  // purpose, for the row count below.
  const std::vector<TCase> cases{
      {"E01", "按天", {"2", "2", "1080", "1080", "0", "0", "0", U("是")}},
      {"E03", "按天", {"2", "1", "1080", "1070", "1", "10", "0", U("否")}},
      {"E03", "按时间", {"2", "1", "1080", "1070", "1", "10", "0", U("否")}},
      {"E02", "按天", {"1", "0", "540", "0", "0", "0", "1", U("否")}},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(std::string(t.Emp) + " " + t.Means);
    const TVelCallResult r = attend("GenDailyAttend", t.Emp, t.Means);
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    QStringList got;
    // value(0) gives an empty text when a column has no rows, so a missing answer shows as a
    // difference in the list instead of an index out of range.
    for (const char* f : {"nPlanDays", "nWorkDays", "nPlanMinute", "nWorkMinute", "nLateTimes", "nLateMinute", "nAbsentDays", "sFullAttendance"})
      got << ResultColumn(r.rstrs, QString::fromLatin1(f)).value(0);
    EXPECT_EQ(got, t.Daily);
  }
  // Four calls but three employees: the second call for E03 replaced its row for the period.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_daily")), 3);
  // Pay: 12.345 a late morning rounds half to even.
  for (const auto& [emp, amounts] : std::vector<std::pair<const char*, QStringList>>{{"E01", {"100", "0", "0", "0"}},
                                                                                    {"E03", {"0", "12.34", "0", "0"}},
                                                                                    {"E02", {"0", "0", "0", "50"}}}) {
    SCOPED_TRACE(emp);
    const TVelCallResult r = attend("CalcSalary", emp, "按天");
    ASSERT_EQ(r.result, 1) << r.rststr.toStdString();
    // All four items are written for each employee, in this order, including those that come to 0;
    // the amounts below are matched by position.
    EXPECT_EQ(ResultColumn(r.rstrs, QStringLiteral("sItem")), (QStringList{U("全勤奖"), U("迟到扣款"), U("早退扣款"), U("旷工扣款")}));
    QStringList got;
    // Passing through a number makes 100 and 100.00 compare alike. E03's one late morning at
    // 12.345 must give 12.34, where rounding half up would give 12.35. E01 gets the 100 for full
    // attendance, and E02 is charged 50 for one absent day.
    for (const QString& a : ResultColumn(r.rstrs, QStringLiteral("mAmt"))) got << QString::number(a.toDouble());
    EXPECT_EQ(got, amounts);
  }
  EXPECT_EQ(attend("CalcSalary", "E03", "按天").result, 1);
  // Three employees with four items each. The repeated calculation for E03 replaced its four rows;
  // adding them would have made 16.
  EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM atm_salary")), 12);
  // Month 13 has no row in sys_period, so the request must be refused before anything is
  // calculated.
  const TVelCallResult r = Invoke(QStringLiteral("Tcio_atm_special"), QStringLiteral("GenDailyAttend"), global, {},
                                  Params({{"sEmpCode", "E01"}, {"sPeriodYear", "2013"}, {"sPeriodNo", "13"}}));
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.rststr, U("业务期间“2013-13”不存在。"));
}

// TEST_P just defines the tests; this line supplies the engines they run on. Without it none of
// them would run.
VEL_INSTANTIATE_DORVANE_TEST(AtmScheduleTest);

}  // namespace AtmScheduleTests
