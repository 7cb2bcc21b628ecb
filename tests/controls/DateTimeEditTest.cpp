// The date and time edit and its popup calendar on real widgets, with the
// clock fixed at 2026-03-13 12:00:00.
#include "ControlsTestForm.h"
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"
#include "controls/VelMonthCalendar.h"

#include <QAbstractItemView>
#include <QToolButton>

namespace {

class DateTimeEditTest : public ::testing::Test {
protected:
  TVelFixedClock Clock{2026, 3, 13, 12, 0, 0};
  TVelDialogRecorder Dialogs;
  TControlsTestForm Form;
  TVelDateTimeEdit Edit{&Form};
  TVelEdit Other{&Form};

  void SetUp() override {
    Other.move(0, 60);
    Edit.Set_Kind(TDateTimeKind::dtkDate);
    ASSERT_TRUE(Form.ShowActive());
  }
  // Types into the focused edit, then leaves it.
  void TypeAndLeave(TVelDateTimeEdit& e, const char* keys) {
    ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
    QTest::keyClicks(&e, QString::fromUtf8(keys));
    ASSERT_TRUE(TControlsTestForm::FocusOn(&Other));
  }
};

TEST_F(DateTimeEditTest, KindAndStyleChooseMaskAndButton) {
  TVelDateTimeEdit e;
  EXPECT_EQ(e._Kind(), TDateTimeKind::dtkTime);
  EXPECT_EQ(e._EditMask(), QStringLiteral("!99:99:99;1; "));
  EXPECT_FALSE(e._EditButton()->_Visible());
  e.Set_Kind(TDateTimeKind::dtkDate);
  EXPECT_EQ(e._EditMask(), QStringLiteral("!9999/99/99;1; "));
  EXPECT_TRUE(e._EditButton()->_Visible());
  EXPECT_EQ(e.text(), QStringLiteral("    -  -  "));
  e.Set_DateKind(dsYYYYMM);
  EXPECT_EQ(e._EditMask(), QStringLiteral("!9999/99;1; "));
  EXPECT_FALSE(e._EditButton()->_Visible());
  e.Set_DateKind(dsYYYYMMDD);
  EXPECT_TRUE(e._EditButton()->_Visible());
  EXPECT_EQ(e.DateTimeFormat(), QStringLiteral("YYYY-MM-DD"));
}

// An edit made of a kind is the edit made plain and then changed to that
// kind: the same mask, text, button and state, the text set for that mask.
TEST_F(DateTimeEditTest, MadeOfAKindEqualsChangedToIt) {
  struct {
    TDateTimeKind Kind;
    const char* Mask;
    const char* Text;
    bool Button;
  } const cases[] = {
      {TDateTimeKind::dtkDate, "!9999/99/99;1; ", "    -  -  ", true},
      {TDateTimeKind::dtkTime, "!99:99:99;1; ", "  :  :  ", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Mask);
    TVelDateTimeEdit made(&Form, c.Kind);
    TVelDateTimeEdit changed(&Form);
    changed.Set_Kind(c.Kind);
    for (TVelDateTimeEdit* e : {&made, &changed}) {
      EXPECT_EQ(e->_Kind(), c.Kind);
      EXPECT_EQ(e->_EditMask(), QString::fromLatin1(c.Mask));
      EXPECT_EQ(e->text(), QString::fromLatin1(c.Text));
      EXPECT_EQ(e->_EditButton()->_Visible(), c.Button);
      EXPECT_FALSE(e->Modified());
      EXPECT_TRUE(VarIsEmpty(e->ParsedValue()));
      EXPECT_EQ(e->maxLength(), int(QString::fromLatin1(c.Text).size()));
    }
    // Both take a value alike.
    made.Set_Value(c.Kind == TDateTimeKind::dtkDate ? QVariant(QDate(2026, 3, 13)) : QVariant(QTime(9, 5, 0)));
    changed.Set_Value(made._Value());
    EXPECT_EQ(made.text(), changed.text());
    EXPECT_EQ(made.ParsedValue(), changed.ParsedValue());
  }
}

TEST_F(DateTimeEditTest, LeavingCompletesOrClearsTheDate) {
  struct {
    const char* Typed;
    const char* Shown;
  } cases[] = {
      {"2013", "2013-03-13"},       // month and day from today
      {"20131305", "2013-12-05"},   // month 13 becomes 12
      {"20130231", "2013-02-28"},   // the month's last day
      {"2013-3-5", "2013-03-05"},   // with separators, a part typed short
      {"2013-12-05", "2013-12-05"},
      {"2013/12/05", "2013-12-05"},
  };
  for (const auto& c : cases) {
    Edit.Set_Value(QVariant());
    TypeAndLeave(Edit, c.Typed);
    EXPECT_EQ(Edit.text(), QString::fromUtf8(c.Shown)) << c.Typed;
    EXPECT_EQ(Edit._Value(), QVariant(QString::fromUtf8(c.Shown))) << c.Typed;
  }
  // A year typed in part is no year: no century is guessed for it, the
  // edit holds no value, and the window's check refuses it with its message.
  for (const char* typed : {"65", "21-12-21"}) {
    Edit.Set_Value(QVariant());
    TypeAndLeave(Edit, typed);
    EXPECT_FALSE(Edit.text().contains(QStringLiteral("2065")) || Edit.text().contains(QStringLiteral("2021")) ||
                 Edit.text().contains(QStringLiteral("1965")))
        << typed << " shown as " << Edit.text().toStdString();
    EXPECT_TRUE(VarIsEmpty(Edit._Value())) << typed;
  }
  // leaving blank clears it
  Edit.Set_Value(QStringLiteral("2013-03-05"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  QTest::keyClick(&Edit, Qt::Key_Delete);
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Other));
  EXPECT_TRUE(VarIsEmpty(Edit._Value()));
  EXPECT_EQ(Edit.text(), QStringLiteral("    -  -  "));
}

TEST_F(DateTimeEditTest, ImpossibleDateIsEmptyUntilLeaving) {
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  QTest::keyClicks(&Edit, "20130231");
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-02-31"));
  EXPECT_TRUE(VarIsEmpty(Edit._Value()));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Other));
  EXPECT_EQ(Edit._Value(), QVariant(QStringLiteral("2013-02-28")));
}

TEST_F(DateTimeEditTest, TimeEditClampsAndJumpsBetweenParts) {
  TVelDateTimeEdit t(&Form);
  t.move(0, 100);
  t.show();
  ASSERT_TRUE(TControlsTestForm::FocusOn(&t));
  QTest::keyClicks(&t, "1:");
  EXPECT_EQ(t.text(), QStringLiteral("1 :  :  "));
  EXPECT_EQ(t.GetSelStart(), 3);  // the minutes
  EXPECT_EQ(t.GetSelLength(), 2);
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Other));
  t.Set_Value(QVariant());
  TypeAndLeave(t, "253061");
  EXPECT_EQ(t.text(), QStringLiteral("23:30:59"));
  EXPECT_EQ(t._Value(), QVariant(QStringLiteral("23:30:59")));
  // Enter in an empty time edit gives the current time
  t.Set_Value(QVariant());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&t));
  QTest::keyClick(&t, Qt::Key_Return);
  EXPECT_EQ(t._Value(), QVariant(QStringLiteral("12:00:00")));
}

TEST_F(DateTimeEditTest, StepsSeparatorsAndFullWidthDigits) {
  Edit.Set_Value(QStringLiteral("2013-01-31"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  Edit.setSelection(8, 2);
  QTest::keyClick(&Edit, Qt::Key_Up);
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-01-01"));
  Edit.setSelection(5, 0);
  QTest::keyClick(&Edit, Qt::Key_Down);
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-12-01"));
  EXPECT_EQ(Edit.selectedText(), QStringLiteral("12"));
  // February 31 after a step: empty until validated
  Edit.Set_Value(QStringLiteral("2013-01-31"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  Edit.setSelection(5, 2);
  QTest::keyClick(&Edit, Qt::Key_Up);
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-02-31"));
  EXPECT_TRUE(VarIsEmpty(Edit._Value()));
  // the separator key in the year selects the month
  Edit.setSelection(1, 0);
  QTest::keyClicks(&Edit, "-");
  EXPECT_EQ(Edit.GetSelStart(), 5);
  EXPECT_EQ(Edit.GetSelLength(), 2);
  // typed after a full year (the caret already moved on), it stays in the month
  Edit.setSelection(5, 0);
  QTest::keyClicks(&Edit, "-");
  EXPECT_EQ(Edit.GetSelStart(), 5);
  EXPECT_EQ(Edit.GetSelLength(), 2);
  // full-width digits from an input method arrive as ASCII
  Edit.selectAll();
  TControlsTestForm::TypeChars(&Edit, QStringLiteral("２０１４０５０６"));
  EXPECT_EQ(Edit.text(), QStringLiteral("2014-05-06"));
  // the wheel steps the part under the caret
  Edit.setSelection(8, 2);
  QWheelEvent wheel(QPointF(5, 5), Edit.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, 120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Edit, &wheel);
  EXPECT_EQ(Edit.text(), QStringLiteral("2014-05-07"));
}

TEST_F(DateTimeEditTest, EnterBackspaceAndValues) {
  // Enter in an empty date edit gives today
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_EQ(Edit._Value(), QVariant(QStringLiteral("2026-03-13")));
  // Backspace at the start of a blank edit moves back even with _BackCtl
  Edit.Set_Value(QVariant());
  Edit.Set_BackCtl(true);
  Other.setFocus();
  QTest::keyClick(&Other, Qt::Key_Tab);
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  Edit.SetCursor(0);
  QTest::keyClick(&Edit, Qt::Key_Backspace);
  EXPECT_FALSE(Edit.hasFocus());
  // values: a date text, a date, a text that is no date
  Edit.Set_Value(QStringLiteral("2013-03-05"));
  EXPECT_EQ(Edit._Value(), QVariant(QStringLiteral("2013-03-05")));
  Edit.Set_Value(QDate(2020, 2, 29));
  EXPECT_EQ(Edit._Value(), QVariant(QStringLiteral("2020-02-29")));
  EXPECT_TRUE(Dialogs.Messages().empty());
  // A text that is no date raises to the caller; the edit keeps its date
  // and no value-changed event carries the refused text.
  QVariantList changes;
  Edit.Set_OnValueChanged([&](QObject*, const QVariant& v) { changes << v; });
  try {
    Edit.Set_Value(QStringLiteral("tomorrow"));
    ADD_FAILURE() << "a refused value must raise";
  } catch (const EDBDateTimeError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("输入的时间/日期无效"));
  }
  EXPECT_TRUE(Dialogs.Messages().empty()) << "the caller decides whether to show it";
  EXPECT_TRUE(changes.isEmpty());
  EXPECT_EQ(Edit._Value(), QVariant(QStringLiteral("2020-02-29")));
  Edit.Set_Value(QStringLiteral("2021-01-02"));
  EXPECT_EQ(changes, QVariantList{QStringLiteral("2021-01-02")}) << "an accepted value still tells";
  Edit.Set_OnValueChanged({});
  // a required blank edit
  Dialogs.Clear();
  Edit.Set_Value(QVariant());
  Edit._EditLabel()->SetCaption(QStringLiteral("日期"));
  EXPECT_FALSE(Edit._Validity());
  EXPECT_EQ(Dialogs.Texts(), QStringList({"日期：不允许为空！"}));
  Edit.Set_Empty(true);
  EXPECT_TRUE(Edit._Validity());
}

TEST_F(DateTimeEditTest, CalendarAcceptsCancelsAndTurns) {
  Edit.Set_Value(QStringLiteral("2013-03-05"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  QTest::mouseClick(Edit.ButtonControl(0), Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(Edit.CalendarVisible());
  TPopupMonthCalendar* cal = Edit.GetPopupCalendar();
  EXPECT_TRUE(cal->isVisible());
  EXPECT_EQ(cal->selectedDate(), QDate(2013, 3, 5));
  EXPECT_TRUE(Edit.hasFocus());  // the calendar does not take the focus
  // arrows go to the calendar; Enter accepts the highlighted date
  QTest::keyClick(&Edit, Qt::Key_Right);
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_FALSE(Edit.CalendarVisible());
  EXPECT_FALSE(cal->isVisible());
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-06"));
  // Esc cancels
  Edit.DropDown();
  QTest::keyClick(&Edit, Qt::Key_Right);
  QTest::keyClick(&Edit, Qt::Key_Escape);
  EXPECT_FALSE(Edit.CalendarVisible());
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-06"));
  // a month arrow turns the month and keeps it open; the wheel moves days
  Edit.DropDown();
  auto* next = cal->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
  ASSERT_NE(next, nullptr);
  QTest::mouseClick(next, Qt::LeftButton);
  EXPECT_TRUE(Edit.CalendarVisible());
  EXPECT_EQ(cal->monthShown(), 4);
  QWheelEvent wheel(QPointF(20, 20), QPointF(20, 20), QPoint(), QPoint(0, -360), Qt::NoButton, Qt::NoModifier,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(cal->View()->viewport(), &wheel);
  EXPECT_TRUE(Edit.CalendarVisible());
  EXPECT_EQ(cal->selectedDate(), QDate(2013, 3, 9));
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-09"));
  // the button again while open closes it
  Edit.DropDown();
  QTest::mouseClick(Edit.ButtonControl(0), Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_FALSE(Edit.CalendarVisible());
  // leaving the edit closes it without accepting
  Edit.DropDown();
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Other));
  EXPECT_FALSE(Edit.CalendarVisible());
  EXPECT_EQ(Edit._Value(), QVariant(QStringLiteral("2013-03-09")));
  // an empty edit opens at today
  Edit.Set_Value(QVariant());
  Edit.DropDown();
  EXPECT_EQ(cal->selectedDate(), QDate(2026, 3, 13));
  Edit.CloseUp(false);
  // a date the calendar cannot show is refused
  cal->setMinimumDate(QDate(2000, 1, 1));
  Edit.Set_Value(QStringLiteral("1990-01-01"));
  Edit.DropDown();
  EXPECT_FALSE(Edit.CalendarVisible());
  EXPECT_EQ(Dialogs.Texts(), QStringList({"输入的日期不正确"}));
  EXPECT_FALSE(Edit.ButtonControl(0)->isDown());
}

TEST_F(DateTimeEditTest, CalendarClicks) {
  Edit.Set_Value(QStringLiteral("2013-03-05"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  Edit.DropDown();
  TPopupMonthCalendar* cal = Edit.GetPopupCalendar();
  QAbstractItemView* view = cal->View();
  ASSERT_NE(view, nullptr);
  // a click on a day of the month accepts it
  QModelIndex day15;
  for (int r = 1; r < view->model()->rowCount() && !day15.isValid(); ++r)
    for (int c = 0; c < view->model()->columnCount(); ++c) {
      const QModelIndex i = view->model()->index(r, c);
      if (i.data().toInt() == 15 && r > 1 && r < 5) {
        day15 = i;
        break;
      }
    }
  ASSERT_TRUE(day15.isValid());
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(day15).center());
  EXPECT_FALSE(Edit.CalendarVisible());
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-15"));
  // a press outside the calendar and the edit closes it without accepting
  Edit.DropDown();
  QTest::keyClick(&Edit, Qt::Key_Right);
  QTest::mousePress(&Form, Qt::LeftButton, {}, QPoint(400, 300));
  QTRY_VERIFY(!Edit.CalendarVisible());
  QTest::mouseRelease(&Form, Qt::LeftButton, {}, QPoint(400, 300));
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-15"));
  // an up-down main button steps the part under the caret
  Edit._EditButton()->Set_Style(ebsUpDown);
  Edit.setSelection(8, 2);
  TEditButtonControl* b = Edit.ButtonControl(0);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 1));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(3, 1));
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-16"));
  EXPECT_FALSE(Edit.CalendarVisible());
}

TEST_F(DateTimeEditTest, PressOnTheButtonDragAndReleaseOnADayChoosesIt) {
  Edit.Set_Value(QStringLiteral("2013-03-05"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&Edit));
  TEditButtonControl* b = Edit.ButtonControl(0);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(Edit.CalendarVisible()) << "the press drops the calendar down";
  QAbstractItemView* view = Edit.GetPopupCalendar()->View();
  QModelIndex day20, dayNames = view->model()->index(0, 2);
  for (int r = 1; r < view->model()->rowCount() && !day20.isValid(); ++r)
    for (int c = 0; c < view->model()->columnCount(); ++c)
      if (view->model()->index(r, c).data().toInt() == 20) day20 = view->model()->index(r, c);
  ASSERT_TRUE(day20.isValid());
  auto onButton = [&](const QModelIndex& cell) {
    return b->mapFromGlobal(view->viewport()->mapToGlobal(view->visualRect(cell).center()));
  };
  // Released over the row of day names: nothing is chosen, the calendar stays.
  QTest::mouseMove(b, onButton(dayNames));
  QTest::mouseRelease(b, Qt::LeftButton, {}, onButton(dayNames));
  EXPECT_TRUE(Edit.CalendarVisible());
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-05"));
  // Pressed again and released over the 20th: that day is chosen.
  Edit.CloseUp(false);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(Edit.CalendarVisible());
  QTest::mouseMove(b, onButton(day20));
  QTest::mouseRelease(b, Qt::LeftButton, {}, onButton(day20));
  EXPECT_FALSE(Edit.CalendarVisible());
  EXPECT_EQ(Edit.text(), QStringLiteral("2013-03-20"));
}

}  // namespace
