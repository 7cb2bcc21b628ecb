// The windows of calendar and schedule generation offscreen: each refusal
// of "确定" with its message (the window stays open), the values one
// generated schedule carries, and the colour legend's layout.
#include "VelTestDialogs.h"
#include "core/widgets/VelColorLegend.h"
#include "modules/hr/widgets/VelAtmScheduleActions.h"
#include "modules/hr/widgets/VelAtmScheduleForms.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Opens each generation window with a valid range, lets a case spoil one setting, presses OK and
// compares the message with the expected one. The template Confirm does this for all three window
// classes and reports an accepted window as an empty string. The other tests check the starting
// ticks, the values built for one day's schedule and the positions of the legend entries, without
// a database.
QString HU(const char* text) { return QString::fromUtf8(text); }

// Clicks "确定" of a fresh window after set() and answers the message shown
// (empty when the window closed with OK).
template <class TForm>
QString Confirm(const std::function<void(TForm&)>& set) {
  TVelDialogRecorder dialogs;
  TForm form;
  // Monday to Sunday of one week, set before the case's own function so that a case can replace
  // it.
  form.SetRange(QDate(2013, 3, 4), QDate(2013, 3, 10));
  set(form);
  form.btn_ok->click();
  if (form.result() == mrOk) return QString();
  // All messages are joined, so a window that showed two would not match a single expected text.
  return dialogs.Texts().join(u'|');
}

TEST(AtmScheduleForms, OkIsRefusedWithTheWindowsOwnMessages) {
  struct TCase {
    const char* Name;
    // Hides the window class behind a plain function, which lets one table hold cases for
    // different forms. Each run builds a fresh window and recorder.
    std::function<QString()> Run;
    QString Message;
  };
  const std::vector<TCase> cases{
      {"calendar: Monday to Friday", [] { return Confirm<TfrmAtmCalendarGen>([](auto&) {}); }, QString()},
      {"calendar: no weekday",
       [] { return Confirm<TfrmAtmCalendarGen>([](auto& f) { for (QCheckBox* c : f.chk_days) c->setChecked(false); }); },
       HU("请选择工作日。")},
      {"calendar: start after end",
       [] { return Confirm<TfrmAtmCalendarGen>([](auto& f) { f.SetRange(QDate(2013, 3, 5), QDate(2013, 3, 4)); }); },
       HU("开始日期不能大于截止日期。")},
      {"calendar: one day", [] { return Confirm<TfrmAtmCalendarGen>([](auto& f) { f.SetRange(QDate(2013, 3, 5), QDate(2013, 3, 5)); }); },
       QString()},
      {"schedule: nothing ticked",
       [] { return Confirm<TfrmAtmScheduleGenConfig>([](auto& f) { for (QCheckBox* c : f.chk_days) c->setChecked(false); }); },
       HU("请进行工作日设置。")},
      {"schedule: only the holiday box passes",
       [] {
         return Confirm<TfrmAtmScheduleGenConfig>([](auto& f) {
           // All weekday boxes are cleared, so the holiday box alone has to satisfy the check for
           // a chosen day.
           for (QCheckBox* c : f.chk_days) c->setChecked(false);
           f.chk_holiday->setChecked(true);
         });
       },
       QString()},
      {"schedule: start after end",
       [] { return Confirm<TfrmAtmScheduleGenConfig>([](auto& f) { f.SetRange(QDate(2013, 3, 5), QDate(2013, 3, 4)); }); },
       HU("开始日期不能大于截止日期")},
      {"time adjustment: start after end",
       [] { return Confirm<TfrmAtmScheduleTimeAdjustConfig>([](auto& f) { f.SetRange(QDate(2013, 3, 5), QDate(2013, 3, 4)); }); },
       HU("开始日期不能大于截止日期")},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    EXPECT_EQ(t.Run(), t.Message);
  }
}

TEST(AtmScheduleForms, TheWindowsStartWithMondayToFridayTicked) {
  TfrmAtmScheduleGenConfig config;
  EXPECT_EQ(config.windowTitle(), HU("员工排班设置"));
  EXPECT_EQ(config.Week(), (TVelWorkWeek{true, true, true, true, true, false, false}));
  EXPECT_FALSE(config.HolidaysIncluded());
  EXPECT_EQ(config.chk_holiday->text(), HU("节假日参与排班"));
  TfrmAtmCalendarGen calendar;
  EXPECT_EQ(calendar.windowTitle(), HU("单位日历生成"));
  // The calendar window has no holiday box and leaves the pointer null, so code shared by both
  // windows must test it before use.
  EXPECT_EQ(calendar.chk_holiday, nullptr);
}

TEST(AtmScheduleGen, ADaysScheduleCarriesTheShiftAndItsMoments) {
  const QVariantMap night{{"sShiftName", HU("夜班")}, {"tBegTime", "22:00:00"}, {"tEndTime", "06:00:00"}, {"tRestTime", "01:00:00"},
                          {"nRestMinute", 30}, {"rid", 3}};
  // The shift starts at 22:00, so its end at 06:00 and its rest at 01:00, both earlier on the
  // clock, fall on 2 March. The schedule's own date stays the day the shift starts.
  TVelScheduleDay day = TAtmScheduleGen::ScheduleDay(QDate(2013, 3, 1), night);
  EXPECT_TRUE(day.Error.isEmpty());
  EXPECT_EQ(day.Values.value("dTrxDate").toString(), "2013-03-01");
  EXPECT_EQ(day.Values.value("tBegTime").toString(), "2013-03-01 22:00:00");
  EXPECT_EQ(day.Values.value("tEndTime").toString(), "2013-03-02 06:00:00");
  EXPECT_EQ(day.Values.value("tRestTime").toString(), "2013-03-02 01:00:00");
  EXPECT_EQ(day.Values.value("nRestMinute").toInt(), 30);
  // The shift's rid must not travel into the values of the schedule.
  EXPECT_FALSE(day.Values.contains("rid"));
  // A shift without a rest sends none; one without a start is named.
  QVariantMap late{{"sShiftName", HU("中班")}, {"tBegTime", "13:00:00"}, {"tEndTime", "21:00:00"}, {"tRestTime", ""}};
  EXPECT_FALSE(TAtmScheduleGen::ScheduleDay(QDate(2013, 3, 1), late).Values.contains("tRestTime"));
  // Only the start is cleared; the end stays set, so the error is about the start alone.
  late["tBegTime"] = "";
  EXPECT_EQ(TAtmScheduleGen::ScheduleDay(QDate(2013, 3, 1), late).Error, HU("未定义班次的开始时刻，不能进行排班处理"));
}

TEST(ColorLegend, EntriesFollowEachOther) {
  QWidget panel;
  panel.resize(150, 32);
  TVelColorLegend legend(&panel);
  EXPECT_EQ(legend.Ident(), 15);
  QWidget* first = legend.Add(HU("周末"), QColor(255, 204, 153));
  QWidget* second = legend.Add(HU("节假日"), Qt::yellow);
  EXPECT_EQ(first->x(), 15);
  auto* square = first->findChild<QWidget*>("shp_legend");
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->geometry(), QRect(5, 8, 16, 16));
  auto* label = first->findChild<QLabel*>("lbl_legend");
  ASSERT_NE(label, nullptr);
  // QRect::right() is x + width - 1, hence the + 1 here and below. The square covers 5 to 20, so
  // the label starts 5 pixels after it, at 26.
  EXPECT_EQ(label->x(), square->geometry().right() + 1 + 5);
  // Label and square are both centred in the panel's height of 32; for the square that is (32 -
  // 16) / 2 = 8.
  EXPECT_EQ(label->y(), (32 - label->height()) / 2);
  // The next entry starts 20 pixels after the end of the previous label, so its place depends on
  // the caption's width.
  EXPECT_EQ(second->x(), first->x() + label->geometry().right() + 1 + 20);
  // LegendLeft is the first free x after the last entry.
  EXPECT_EQ(legend.LegendLeft(), second->geometry().right() + 1);
}

}  // namespace
