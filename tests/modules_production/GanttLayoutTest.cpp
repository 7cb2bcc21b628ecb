// The schedule chart's logic without widgets: how bars of one label share a
// day, a row without a readable day, what a dropped bar carries along, the
// changed rows, the capacity bars' colours and axis, and a task list's
// pending shift.
#include "modules/production/VelGanttLayout.h"

#include <gtest/gtest.h>

namespace {

QString Sg(const char* utf8) { return QString::fromUtf8(utf8); }

// Rows "rid day group makeno process" with the aps_schedule_ prefix.
TVelRecordsetPtr GanttRows(const QList<QStringList>& rows) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("aps_schedule_rid"), TVelFieldType::ftInteger);
  for (const char* f : {"dTrxDate", "sGroupNo", "sMakeno", "sProcName"})
    rs->AddField(QStringLiteral("aps_schedule_") + QString::fromLatin1(f), TVelFieldType::ftWideString, 30);
  for (const QStringList& r : rows) rs->AppendRecord({r[0].toInt(), r[1], r[2], r[3], r[4]});
  return rs;
}

const QDateTime kNow(QDate(2030, 3, 6), QTime(10, 30));
const QString kPrefix = QStringLiteral("aps_schedule_");

TEST(GanttLayoutTest, BarsOfOneLabelShareTheirDay) {
  QList<QStringList> seven;
  for (int i = 1; i <= 7; ++i) seven << QStringList{QString::number(i), QStringLiteral("2030-03-04"), QStringLiteral("10"), QStringLiteral("M1"), QStringLiteral("P")};
  seven << QStringList{QStringLiteral("8"), QStringLiteral("2030-03-05"), QStringLiteral("10"), QStringLiteral("M1"), QStringLiteral("P")};
  seven << QStringList{QStringLiteral("9"), QStringLiteral("no day"), QStringLiteral("20"), QStringLiteral("M2"), QStringLiteral("Q")};
  TVelGanttLayout g;
  g.Build(*GanttRows(seven), kPrefix, TVelGanttMode::gmByMakeno, kNow);
  EXPECT_EQ(g.Labels(), (QStringList{QStringLiteral("M1"), QStringLiteral("M2")}));
  g.Arrange(QDate(2030, 3, 3), QDate(2030, 3, 8));
  const auto& b = g.Bars();
  // Seven bars: 205 minutes each from midnight, the last 5 minutes free.
  EXPECT_EQ(b[0].Start, VelWallClock(QDate(2030, 3, 4), QTime(0, 0)));
  EXPECT_EQ(b[1].Start, VelWallClock(QDate(2030, 3, 4), QTime(3, 25)));
  EXPECT_EQ(b[6].End, VelWallClock(QDate(2030, 3, 4), QTime(23, 55)));
  // One bar fills its day.
  EXPECT_EQ(b[7].Start, VelWallClock(QDate(2030, 3, 5), QTime(0, 0)));
  EXPECT_EQ(b[7].End, VelWallClock(QDate(2030, 3, 6), QTime(0, 0)));
  // No readable day: from now to the same time tomorrow, left out of the arranging.
  EXPECT_EQ(b[8].Start, VelWallClock(kNow));
  EXPECT_EQ(b[8].End, VelWallClock(kNow).addDays(1));
  EXPECT_EQ(b[8].Row, 1);
  EXPECT_EQ(g.FirstDay(), QDate(2030, 3, 4));
  EXPECT_EQ(g.LastDay(), QDate(2030, 3, 6));
}

// Bars of several labels and days in mixed order share each day's row in
// bar order, whether the range arranged is a week or decades wide, and
// texts with spaces around them are the same label.
TEST(GanttLayoutTest, MixedBarsShareTheirDayInBarOrderOverAnyRange) {
  const QList<QStringList> rows{{"1", "2030-03-05", "1", "M2", "P"},  {"2", "2030-03-04", "1", "M1", "P"},
                                {"3", " 2030-03-05 ", "1", " M2", "P"}, {"4", "2030-03-05", "1", "M1", "P"},
                                {"5", "2030-03-04", "1", "M1 ", "P"}, {"6", "2030-03-05", "1", "M2", "P"}};
  for (const QDate& last : {QDate(2030, 3, 10), QDate(2090, 1, 1)}) {
    SCOPED_TRACE(last.toString(Qt::ISODate).toStdString());
    TVelGanttLayout g;
    g.Build(*GanttRows(rows), kPrefix, TVelGanttMode::gmByMakeno, kNow);
    ASSERT_EQ(g.Labels(), (QStringList{QStringLiteral("M2"), QStringLiteral("M1")}));
    g.Arrange(QDate(2030, 3, 1), last);
    const auto& b = g.Bars();
    const auto at = [](int day, int h, int m) { return VelWallClock(QDate(2030, 3, day), QTime(h, m)); };
    // M2 on the 5th: bars 1, 3, 6 in thirds; M1 on the 4th: bars 2, 5 in halves; M1 on the 5th: bar 4 alone.
    EXPECT_EQ(b[0].Start, at(5, 0, 0));
    EXPECT_EQ(b[2].Start, at(5, 8, 0));
    EXPECT_EQ(b[5].Start, at(5, 16, 0));
    EXPECT_EQ(b[5].End, at(6, 0, 0));
    EXPECT_EQ(b[1].Start, at(4, 0, 0));
    EXPECT_EQ(b[4].Start, at(4, 12, 0));
    EXPECT_EQ(b[3].Start, at(5, 0, 0));
    EXPECT_EQ(b[3].End, at(6, 0, 0));
    EXPECT_EQ(b[4].Info.FMakeno, QStringLiteral("M1"));
  }
}

// A moment's place on the chart counts its calendar day and time of day,
// however the moment was made: a wall-clock one, a local one, one before
// 1970 or before the first day.
TEST(GanttLayoutTest, AMomentsDaysFromTheFirstDayCountItsDayAndTimeOfDay) {
  const QDate first(2030, 3, 1);
  const struct {
    QDateTime Moment;
    double Days;
  } cases[] = {
      {VelWallClock(QDate(2030, 3, 1)), 0},
      {VelWallClock(QDate(2030, 3, 4), QTime(3, 25)), 3 + 205.0 / 1440},
      {VelWallClock(QDate(2030, 2, 27), QTime(18, 0)), -2 + 0.75},
      {VelWallClock(QDate(1969, 12, 31), QTime(23, 59, 59, 999)),
       double(QDate(1969, 12, 31).toJulianDay() - first.toJulianDay()) + 86399999 / 86400000.0},
      {QDateTime(QDate(2030, 3, 2), QTime(6, 0)), 1.25},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Moment.toString(Qt::ISODateWithMs).toStdString());
    EXPECT_EQ(VelDaysFrom(first, c.Moment), c.Days);
  }
}

TEST(GanttLayoutTest, ADroppedBarCarriesItsGroupOrBatch) {
  const QList<QStringList> rows{{"1", "2030-03-05", "10", "M1", "A"},
                                {"2", "2030-03-04", "10", "M1", "B"},   // the group's bar before the dragged one's day
                                {"3", "2030-03-06", "10", "M2", "C"},
                                {"4", "2030-03-06", "20", "M1", "D"}};
  struct TCase {
    const char* Name;
    TVelGanttMode Carry;
    bool NotBeforeOld;
    QStringList Changed;
  };
  const TCase cases[] = {
      {"精细排程: the bar alone", TVelGanttMode::gmByRid, true, {"1=2030-03-08"}},
      {"分组排程, detailed schedule: not before the old day", TVelGanttMode::gmByGroupNo, true, {"1=2030-03-08", "3=2030-03-09"}},
      {"分组排程, master schedule: any day", TVelGanttMode::gmByGroupNo, false, {"1=2030-03-08", "2=2030-03-07", "3=2030-03-09"}},
      {"批次排程", TVelGanttMode::gmByMakeno, true, {"1=2030-03-08", "4=2030-03-09"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVelGanttLayout g;
    g.Build(*GanttRows(rows), kPrefix, TVelGanttMode::gmByMakeno, kNow);
    g.Arrange(QDate(2030, 3, 1), QDate(2030, 3, 31));
    EXPECT_FALSE(g.HasChanged());
    g.Dragged();
    EXPECT_EQ(g.Drop(0, QDate(2030, 3, 8), c.Carry, c.NotBeforeOld), 3);
    EXPECT_TRUE(g.HasChanged());
    EXPECT_EQ(g.ChangedItems(), c.Changed);
  }
  // Dropped on its own day: changed is set, nothing to save.
  TVelGanttLayout g;
  g.Build(*GanttRows(rows), kPrefix, TVelGanttMode::gmByMakeno, kNow);
  g.Dragged();
  EXPECT_EQ(g.Drop(0, QDate(2030, 3, 5), TVelGanttMode::gmByMakeno, true), 0);
  EXPECT_TRUE(g.HasChanged());
  EXPECT_TRUE(g.ChangedItems().isEmpty());
}

TEST(GanttLayoutTest, CapacityBarsTakeTheirColourAndTheAxisItsRange) {
  TVelCapacityBars b = VelCapacityBars({Sg("焊机1号"), Sg("焊机2号"), Sg("喷涂线")}, {QStringLiteral("30"), QStringLiteral("70"), QStringLiteral("120")});
  EXPECT_EQ(b.Colours, (QVector<TVelCapacityBars::TColour>{TVelCapacityBars::ccBlue, TVelCapacityBars::ccGreen, TVelCapacityBars::ccRed}));
  EXPECT_EQ(b.Minimum, 0);
  EXPECT_EQ(b.Maximum, 120);
  b = VelCapacityBars({QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("60"), QStringLiteral("100")});
  EXPECT_EQ(b.Colours, (QVector<TVelCapacityBars::TColour>{TVelCapacityBars::ccBlue, TVelCapacityBars::ccGreen}));
  EXPECT_EQ(b.Maximum, 105);
  b = VelCapacityBars({QStringLiteral("a")}, {QStringLiteral("abc")});
  EXPECT_EQ(b.Values, QVector<double>{0});
}

TEST(GanttLayoutTest, ATaskListSendsTheSumOfItsMoves) {
  TVelTaskShift shift;
  shift.Move(2);
  shift.Move(-1);
  EXPECT_EQ(shift.Days(), 1);
  shift.Saved();
  EXPECT_EQ(shift.Days(), 0);
}

}  // namespace
