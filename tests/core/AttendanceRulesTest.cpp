/*
 * Checks the attendance calculation from calendar to verdict: the type of a day, the days of a
 * range, the dated times of a shift, the schedule a punch belongs to, and the minutes late, early
 * and worked. The rules are free functions, fed from tables of short texts that Day, At and Judged
 * turn into dates and moments. A moment is a count of seconds built from the Julian day and the
 * written clock time, so no time zone enters into it. Two tests set TZ to a zone with summer time
 * to prove that.
 */
#include "core/VelAttendanceRules.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <ctime>
#include <cstdlib>

namespace AttendanceRulesTest {

// The flags run from Monday to Sunday, so the two false ones at the end are Saturday and Sunday.
constexpr TVelWorkWeek kMondayToFriday = {true, true, true, true, true, false, false};

// A text that does not fit the pattern gives an invalid QDate without any complaint, so a typing
// error in a case shows up only as a wrong result.
QDate Day(const char* Text) { return QDate::fromString(QString::fromLatin1(Text), QStringLiteral("yyyy-MM-dd")); }

TEST(AttendanceRules, CalendarDayTypeTakesTheFirstHolidayThenTheTickedWeekdays) {
  // The first two rows overlap on 2013-03-10 to show that list order decides. The second begin
  // carries a time part and must still read as a date. The last two rows each lack one usable end
  // and must match no day, not even the date they do give.
  const QList<TVelHolidayRow> holidays = {
      {QStringLiteral("2013-03-09"), QStringLiteral("2013-03-10"), QStringLiteral("春游")},
      {QStringLiteral("2013-03-10 00:00:00"), QStringLiteral("2013-03-12"), QStringLiteral("植树节")},
      {QString(), QStringLiteral("2013-03-20"), QStringLiteral("无开始")},
      {QStringLiteral("2013-03-21"), QStringLiteral("不是日期"), QStringLiteral("坏日期")},
  };
  // A single ticked day in the middle of the week exposes a flag index that is off by one or a
  // week that starts on Sunday, which Monday to Friday could partly hide.
  constexpr TVelWorkWeek onlyThursday = {false, false, false, true, false, false, false};
  struct Case {
    const char* Name;
    const char* Day;
    TVelWorkWeek Week;
    const char* Expected;
  };
  const Case cases[] = {
      {"a Saturday holiday keeps its name", "2013-03-09", kMondayToFriday, "春游"},
      {"the first holding row wins where two overlap", "2013-03-10", kMondayToFriday, "春游"},
      {"the last day of a holiday is included", "2013-03-12", kMondayToFriday, "植树节"},
      {"a holiday wins over a ticked weekday", "2013-03-11", kMondayToFriday, "植树节"},
      {"a ticked weekday is a working day", "2013-03-13", kMondayToFriday, "正常"},
      {"an unticked weekday is a weekend", "2013-03-16", kMondayToFriday, "周末"},
      {"a row without a begin holds no day", "2013-03-18", kMondayToFriday, "正常"},
      {"a row with an unreadable end holds no day", "2013-03-21", kMondayToFriday, "正常"},
      {"only Thursday ticked: a Thursday works", "2013-03-14", onlyThursday, "正常"},
      {"only Thursday ticked: a Wednesday rests", "2013-03-13", onlyThursday, "周末"},
      {"only Thursday ticked: a Sunday rests", "2013-03-17", onlyThursday, "周末"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(VelCalendarDayType(Day(c.Day), holidays, c.Week), QString::fromUtf8(c.Expected)) << c.Name;

  // March 2013 has Thursdays on the 7th, 14th, 21st and 28th. The count guards against a loop that
  // finds no working day and so checks nothing.
  int thursdays = 0;
  // With no holidays passed, the ticked weekdays alone decide the type.
  for (const QDate& d : VelDateRange(Day("2013-03-01"), Day("2013-03-31")))
    if (VelCalendarDayType(d, {}, onlyThursday) == QStringLiteral("正常")) {
      EXPECT_EQ(d.dayOfWeek(), Qt::Thursday) << d.toString(Qt::ISODate).toStdString();
      ++thursdays;
    }
  EXPECT_EQ(thursdays, 4);
}

TEST(AttendanceRules, DateRangeIncludesBothEndsOnce) {
  EXPECT_EQ(VelDateRange(Day("2013-03-01"), Day("2013-03-01")), QList<QDate>{Day("2013-03-01")});
  // The range crosses the end of February in a year that is not a leap year, so the 28th is
  // followed by 1 March.
  EXPECT_EQ(VelDateRange(Day("2013-02-27"), Day("2013-03-02")),
            (QList<QDate>{Day("2013-02-27"), Day("2013-02-28"), Day("2013-03-01"), Day("2013-03-02")}));
  // A reversed range or an invalid begin gives an empty list, so a caller's loop simply runs zero
  // times.
  EXPECT_TRUE(VelDateRange(Day("2013-03-02"), Day("2013-03-01")).isEmpty());
  EXPECT_TRUE(VelDateRange(QDate(), Day("2013-03-01")).isEmpty());
}

// A time earlier than the start belongs to the next date. With a start of 22:00, an end of 06:00
// and a rest at 01:00 move to 2 March, while a rest at 23:30 stays on 1 March.
TEST(AttendanceRules, ScheduleTimesPutTheEndAndRestAfterTheStart) {
  struct Case {
    const char* Name;
    const char* Beg;
    const char* End;
    // An empty rest means the shift has none; it yields an empty tRestTime and is not an error.
    const char* Rest;
    const char* ExpBeg;
    const char* ExpEnd;
    const char* ExpRest;
  };
  const Case cases[] = {
      {"a night shift ends the next morning", "22:00:00", "06:00:00", "", "2013-03-01 22:00:00",
       "2013-03-02 06:00:00", ""},
      {"a day shift's rest is on the same day", "08:00:00", "17:00:00", "12:00:00", "2013-03-01 08:00:00",
       "2013-03-01 17:00:00", "2013-03-01 12:00:00"},
      {"a night shift's rest after midnight is on the next day", "22:00:00", "06:00:00", "01:00:00",
       "2013-03-01 22:00:00", "2013-03-02 06:00:00", "2013-03-02 01:00:00"},
      {"a night shift's rest before midnight stays", "22:00:00", "06:00:00", "23:30:00", "2013-03-01 22:00:00",
       "2013-03-02 06:00:00", "2013-03-01 23:30:00"},
      {"short times and stored dates read as times", "1899-12-30 08:30:00", "17:30", "12:00",
       "2013-03-01 08:30:00", "2013-03-01 17:30:00", "2013-03-01 12:00:00"},
  };
  for (const Case& c : cases) {
    // The three texts are given in the order start, end, rest.
    const TVelScheduleTimes t =
        VelScheduleTimes(Day("2013-03-01"), {QString::fromLatin1(c.Beg), QString::fromLatin1(c.End),
                                             QString::fromLatin1(c.Rest)});
    SCOPED_TRACE(c.Name);
    // An empty Error is the sign of success; the refusal test below relies on the opposite.
    EXPECT_TRUE(t.Error.isEmpty()) << t.Error.toStdString();
    EXPECT_EQ(t.dTrxDate, QStringLiteral("2013-03-01"));
    EXPECT_EQ(t.tBegTime, QString::fromLatin1(c.ExpBeg));
    EXPECT_EQ(t.tEndTime, QString::fromLatin1(c.ExpEnd));
    EXPECT_EQ(t.tRestTime, QString::fromLatin1(c.ExpRest));
  }
  // The year's last night ends in the next year.
  EXPECT_EQ(VelScheduleTimes(Day("2012-12-31"), {"22:00:00", "06:00:00", ""}).tEndTime,
            QStringLiteral("2013-01-01 06:00:00"));
}

// A refused shift reports its reason in Error and leaves the date, start and end empty. A blank
// text counts as missing, like an empty one. "08:00" and "08:00:00" count as equal, so the times
// are compared after reading, not as text.
TEST(AttendanceRules, ScheduleTimesRefuseShiftsThatCannotBeScheduled) {
  struct Case {
    const char* Beg;
    const char* End;
    const char* Rest;
    const char* Error;
  };
  const Case cases[] = {
      {"", "17:00:00", "", "未定义班次的开始时刻，不能进行排班处理"},
      {"08:00:00", " ", "", "未定义班次的截止时刻，不能进行排班处理"},
      {"08:00:00", "08:00:00", "", "班次的截止时刻不能等于开始时刻。"},
      {"08:00", "08:00:00", "", "班次的截止时刻不能等于开始时刻。"},
      {"25:00:00", "08:00:00", "", "班次的开始时刻“25:00:00”无法识别。"},
      {"08:00:00", "下午", "", "班次的截止时刻“下午”无法识别。"},
      {"08:00:00", "17:00:00", "中午", "班次的休息时刻“中午”无法识别。"},
  };
  for (const Case& c : cases) {
    // These texts hold Chinese characters, so they need fromUtf8; fromLatin1 would garble them and
    // the quoted text in the message would not match.
    const TVelScheduleTimes t = VelScheduleTimes(
        Day("2013-03-01"), {QString::fromUtf8(c.Beg), QString::fromUtf8(c.End), QString::fromUtf8(c.Rest)});
    EXPECT_EQ(t.Error, QString::fromUtf8(c.Error)) << c.Beg << "–" << c.End;
    EXPECT_TRUE(t.tBegTime.isEmpty() && t.tEndTime.isEmpty() && t.dTrxDate.isEmpty());
  }
}

TEST(AttendanceRules, PunchSecondsCountJulianDaysAndWrittenSeconds) {
  // The count is Julian day × 86400 plus the second of the day, so one second past midnight is the
  // day's base plus 1.
  EXPECT_EQ(VelPunchSeconds(Day("2013-03-01"), QTime(0, 0, 1)), Day("2013-03-01").toJulianDay() * 86400 + 1);
  EXPECT_EQ(VelPunchSeconds(QStringLiteral("2013-03-02 06:00:00")).value() -
                VelPunchSeconds(QStringLiteral("2013-03-01 22:00:00")).value(),
            8 * 3600);
  // Each text misses the form in one way: nothing, no time, a T for the blank, a day February
  // lacks, and hour 24.
  for (const char* bad : {"", "2013-03-01", "2013-03-01T22:00:00", "2013-02-30 22:00:00", "2013-03-01 24:00:00"})
    EXPECT_FALSE(VelPunchSeconds(QString::fromLatin1(bad)).has_value()) << bad;
  // Whatever the shape, the reading agrees with Qt's date and time parsers.
  for (const char* text : {"2024-02-29 23:59:59", "2023-02-29 00:00:00", "2013-03-01 12:60:00", "2013-03-01 12:00:60", " 2013-03-01 08:00:00 ",
                           "2013-03-01 08:00:0x", "2013/03/01 08:00:00", "0000-01-01 00:00:00", "9999-12-31 23:59:59", "2013-13-01 08:00:00"}) {
    // The expected result is worked out separately: after trimming, ten characters of date, one
    // blank and eight of time make 19. VelPunchSeconds gets the untrimmed text below, so the case
    // with blanks around it proves that it trims too.
    const QString t = QString::fromLatin1(text).trimmed();
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    const QTime tm = QTime::fromString(t.mid(11), QStringLiteral("hh:mm:ss"));
    // The size is tested first because t.at(10) must not be reached for a shorter text.
    const bool valid = t.size() == 19 && t.at(10) == QLatin1Char(' ') && d.isValid() && tm.isValid();
    const std::optional<qint64> read = VelPunchSeconds(QString::fromLatin1(text));
    EXPECT_EQ(read.has_value(), valid) << text;
    // Both must hold before *read is used; a disagreement between them has already been reported
    // above.
    if (valid && read) {
      EXPECT_EQ(*read, d.toJulianDay() * 86400 + tm.msecsSinceStartOfDay() / 1000) << text;
    }
  }
}

// Sets TZ for one test and puts the old value back.
class TScopedTimeZone {
 public:
  // FHad is kept beside FOld because qgetenv returns an empty array both for an unset variable and
  // for an empty one. Both are filled before the body overwrites TZ.
  explicit TScopedTimeZone(const char* Zone) : FHad(qEnvironmentVariableIsSet("TZ")), FOld(qgetenv("TZ")) {
    qputenv("TZ", Zone);
    // The C library takes up the changed TZ here, so this has to follow qputenv.
    tzset();
  }
  // As a destructor this also runs when an ASSERT leaves the test early. A variable that was not
  // set before is removed, not left behind as empty.
  ~TScopedTimeZone() {
    if (FHad)
      qputenv("TZ", FOld);
    else
      qunsetenv("TZ");
    // Without a second call the C library could keep the test's zone for the tests that follow.
    tzset();
  }

 private:
  bool FHad;
  QByteArray FOld;
};

TEST(AttendanceRules, ClockChangesAlterNoShiftAndNoRange) {
  // The object needs a name: an unnamed temporary would be destroyed at the end of this statement
  // and the zone would be gone before the checks.
  const TScopedTimeZone zone("Europe/Berlin");
  // Summer time began on 2013-03-31 at 02:00 there and ended on 2013-10-27 at 03:00.
  for (const char* night : {"2013-03-30", "2013-10-26"}) {
    // Both nights contain a clock change. By elapsed time 22:00 to 06:00 would be 7 hours in March
    // and 9 in October, but as written it must be 8.
    const TVelScheduleTimes t = VelScheduleTimes(Day(night), {"22:00:00", "06:00:00", ""});
    EXPECT_EQ(*VelPunchSeconds(t.tEndTime) - *VelPunchSeconds(t.tBegTime), 8 * 3600) << night;
  }
  for (const auto& [beg, end] : {std::pair{"2013-03-29", "2013-04-02"}, std::pair{"2013-10-25", "2013-10-29"}}) {
    const QList<QDate> days = VelDateRange(Day(beg), Day(end));
    // The loop below indexes neighbouring days, and a wrong length would make its messages
    // misleading, so the test stops here.
    ASSERT_EQ(days.size(), 5) << beg;
    // Adding 24 hours to a local time could repeat or skip a date around a clock change;
    // neighbours exactly one day apart rule that out.
    for (qsizetype i = 1; i < days.size(); ++i) EXPECT_EQ(days[i - 1].daysTo(days[i]), 1) << beg;
  }
}


// A schedule of moments "yyyy-MM-dd hh:mm:ss"; rest "" for none.
TVelJudgedSchedule Judged(const char* Name, const char* Begin, const char* End, const char* Rest = "", int RestMinute = 0,
                          int Window = 0, bool TwoShifts = false) {
  TVelJudgedSchedule s;
  s.sShiftName = QString::fromUtf8(Name);
  // The result is dereferenced unchecked, so Begin, End and a given Rest must be complete, valid
  // moments.
  s.Begin = *VelPunchSeconds(QString::fromLatin1(Begin));
  s.End = *VelPunchSeconds(QString::fromLatin1(End));
  // -1 marks a schedule without a rest. *Rest looks at the first character, so the default ""
  // takes that branch.
  s.Rest = *Rest ? *VelPunchSeconds(QString::fromLatin1(Rest)) : -1;
  s.nRestMinute = RestMinute;
  // 0 means the schedule has no window of its own; half the shift's length then applies on either
  // side.
  s.nCheckInMinute = Window;
  s.TwoShifts = TwoShifts;
  return s;
}
qint64 At(const char* Moment) { return *VelPunchSeconds(QString::fromLatin1(Moment)); }

// VelMatchShift returns the index of the schedule in the list, or -1 if none fits or the choice is
// not clear.
TEST(AttendanceRules, PunchesMatchTheScheduleWhoseWindowHoldsThem) {
  // With half its length as window, the day shift of 540 minutes holds 03:30 to 21:30, the late
  // shift of 480 holds 09:00 to 01:00, and the night shift 18:00 to 10:00. So 12:00 lies in the
  // first two, and 05:50 on 2 March only in the night shift's.
  const TVelJudgedSchedule day = Judged("早班", "2013-03-01 08:00:00", "2013-03-01 17:00:00");
  const TVelJudgedSchedule late = Judged("中班", "2013-03-01 13:00:00", "2013-03-01 21:00:00");
  const TVelJudgedSchedule night = Judged("夜班", "2013-03-01 22:00:00", "2013-03-02 06:00:00");
  struct TCase {
    const char* Name;
    QList<TVelJudgedSchedule> Schedules;
    const char* Moment;
    // An empty name leaves the choice to the windows. A given name settles an overlap, but it also
    // rules out other shifts: a punch named for the night shift does not match the day shift.
    const char* Shift;
    bool Enabled;
    int Expected;
  };
  const std::vector<TCase> cases{
      {"07:30 in, window half of 540 minutes", {day}, "2013-03-01 07:30:00", "", true, 0},
      {"exactly the window before", {day}, "2013-03-01 03:30:00", "", true, 0},
      {"one second more", {day}, "2013-03-01 03:29:59", "", true, -1},
      {"disabled", {day}, "2013-03-01 07:58:00", "", false, -1},
      {"unnamed in two windows", {day, late}, "2013-03-01 12:00:00", "", true, -1},
      {"named in two windows", {day, late}, "2013-03-01 12:00:00", "中班", true, 1},
      {"named for another shift", {day}, "2013-03-01 08:00:00", "夜班", true, -1},
      {"the night shift's off punch on the next date", {day, night}, "2013-03-02 05:50:00", "", true, 1},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(VelMatchShift(t.Schedules, {At(t.Moment), QString::fromUtf8(t.Shift), t.Enabled}), t.Expected);
  }
  // A window of its own: 60 minutes.
  const TVelJudgedSchedule windowed = Judged("夜班", "2013-03-01 22:00:00", "2013-03-02 06:00:00", "", 0, 60);
  // The end at 06:00 plus 60 minutes gives 07:00:00, which still counts; one second later does
  // not. Half the shift's length would have reached 10:00.
  EXPECT_TRUE(windowed.Holds(At("2013-03-02 07:00:00")));
  EXPECT_FALSE(windowed.Holds(At("2013-03-02 07:00:01")));
}

TEST(AttendanceRules, ShiftsAreJudgedByTheirCheckpoints) {
  const TVelJudgedSchedule day = Judged("早班", "2013-03-01 08:00:00", "2013-03-01 17:00:00");
  // With a rest at 12:00 of 60 minutes and two shifts, four punches are due: in by 08:30, out from
  // 12:00, in by 13:00, out from 17:30.
  const TVelJudgedSchedule two = Judged("早班", "2013-03-01 08:30:00", "2013-03-01 17:30:00", "2013-03-01 12:00:00", 60, 0, true);
  struct TCase {
    const char* Name;
    TVelJudgedSchedule Schedule;
    // The order does not matter. For a start the earliest punch near it counts, for an end the
    // latest: 08:01 beats 08:03, and 17:05 beats 16:40. A punch at 12:30 is equally far from 08:00
    // and 17:00 and goes to the start, so the off punch is missing.
    QList<const char*> Punches;
    // Only minutes past the grace count, and it applies at each checkpoint separately. Part
    // minutes are dropped: 08:10:59 with a grace of 10 leaves 59 seconds, which is 0 minutes late.
    int Grace;
    const char* Result;
    // Worked is the scheduled time less late and early. With a grace of 5 the two-shift case is
    // late 5 at 08:40 and 7 at 13:12, early 5 at 11:50, so 480 - 12 - 5 = 463. A missing punch
    // sets Worked to 0, though minutes already found, such as early 5, remain.
    int Late, Early, Worked;
  };
  const std::vector<TCase> cases{
      {"on time", day, {"2013-03-01 07:58:00", "2013-03-01 17:01:00"}, 0, "正常", 0, 0, 540},
      {"late 5", day, {"2013-03-01 08:05:00", "2013-03-01 17:00:00"}, 0, "迟到", 5, 0, 535},
      {"late 5 within a grace of 10", day, {"2013-03-01 08:05:00", "2013-03-01 17:00:00"}, 10, "正常", 0, 0, 540},
      {"late 10, the whole grace of 10", day, {"2013-03-01 08:10:00", "2013-03-01 17:00:00"}, 10, "正常", 0, 0, 540},
      {"late 15 past a grace of 10 counts from the grace's end", day, {"2013-03-01 08:15:00", "2013-03-01 17:00:00"}, 10, "迟到", 5, 0, 535},
      {"early 15 past a grace of 10 counts from the grace's end", day, {"2013-03-01 08:00:00", "2013-03-01 16:45:00"}, 10, "早退", 0, 5, 535},
      {"a part minute past the grace is no minute", day, {"2013-03-01 08:10:59", "2013-03-01 17:00:00"}, 10, "正常", 0, 0, 540},
      {"two-shift rest punches past a grace of 5", two,
       {"2013-03-01 08:40:00", "2013-03-01 11:50:00", "2013-03-01 13:12:00", "2013-03-01 17:30:00"}, 5, "迟到早退", 12, 5, 463},
      {"early 10", day, {"2013-03-01 08:00:00", "2013-03-01 16:50:00"}, 0, "早退", 0, 10, 530},
      {"late and early", day, {"2013-03-01 08:10:00", "2013-03-01 16:50:00"}, 0, "迟到早退", 10, 10, 520},
      {"first on punch and last off punch", day,
       {"2013-03-01 17:05:00", "2013-03-01 08:03:00", "2013-03-01 08:01:00", "2013-03-01 16:40:00"}, 0, "迟到", 1, 0, 539},
      {"off punch missing", day, {"2013-03-01 08:00:00"}, 0, "缺卡", 0, 0, 0},
      {"no punch", day, {}, 0, "旷工", 0, 0, 0},
      {"two-shift rest punches", two,
       {"2013-03-01 08:29:00", "2013-03-01 11:55:00", "2013-03-01 13:07:00", "2013-03-01 17:31:00"}, 0, "迟到早退", 7, 5, 468},
      {"two-shift rest-in missing", two, {"2013-03-01 08:29:00", "2013-03-01 11:55:00", "2013-03-01 17:31:00"}, 0, "缺卡", 0, 5, 0},
      {"a tie goes to the earlier checkpoint", day, {"2013-03-01 08:00:00", "2013-03-01 12:30:00"}, 0, "缺卡", 0, 0, 0},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    QList<qint64> punches;
    for (const char* p : t.Punches) punches << At(p);
    const TVelShiftJudgement j = VelJudgeShift(t.Schedule, punches, t.Grace);
    EXPECT_EQ(j.sResult, QString::fromUtf8(t.Result));
    EXPECT_EQ(j.LateMinutes, t.Late);
    EXPECT_EQ(j.EarlyMinutes, t.Early);
    EXPECT_EQ(j.WorkedMinutes, t.Worked);
  }
  // 08:30 to 17:30 is 540 minutes, less the rest of 60.
  EXPECT_EQ(two.ScheduledMinutes(), 480);
}

TEST(AttendanceRules, ANightShiftOverTheClockChangeIsJudgedAsWritten) {
  const TScopedTimeZone zone("Europe/Berlin");
  const TVelJudgedSchedule night = Judged("夜班", "2013-03-30 22:00:00", "2013-03-31 06:00:00");
  // Only 420 minutes really pass that night, because the clock skips an hour; the shift still
  // counts as the 480 written.
  EXPECT_EQ(night.ScheduledMinutes(), 480);
  // 02:30 does not exist on the wall clock that night; as written it counts.
  EXPECT_EQ(VelMatchShift({night}, {At("2013-03-31 02:30:00"), QString(), true}), 0);
  // Coming five minutes early and leaving two minutes late adds nothing: the result is 480, not
  // 487.
  const TVelShiftJudgement j = VelJudgeShift(night, {At("2013-03-30 21:55:00"), At("2013-03-31 06:02:00")}, 0);
  EXPECT_EQ(j.sResult, QStringLiteral("正常"));
  EXPECT_EQ(j.WorkedMinutes, 480);
}

}  // namespace AttendanceRulesTest
