// The remembered-value edit: new values remembered once, unlisted values
// refused with a hint on the first leave and cleared on the second.
#include "ControlsTestForm.h"
#include "controls/VelMemoryEdit.h"

#include <QLineEdit>

namespace {

// Reading _Value() is what stores the text, so the second call in a row finds "abc" listed and
// adds nothing.
TEST(MemoryEditTest, NewValuesAreRememberedOnce) {
  TControlsTestForm form;
  TVelMemoryEdit e(&form);
  e.Set_CanNew(true);
  e.Set_Prompt(QStringLiteral("abc"));
  EXPECT_EQ(e._Value(), QVariant(QStringLiteral("abc")));
  EXPECT_EQ(e._Value(), QVariant(QStringLiteral("abc")));
  EXPECT_EQ(e.Items()->ToStringList(), QStringList{QStringLiteral("abc")});
  e.Set_Prompt(QStringLiteral("ABC"));  // the same value, capitals ignored
  e._Value();
  EXPECT_EQ(e.count(), 1);
  // Text made of blanks alone counts as no value: the result is an invalid QVariant.
  e.Set_Prompt(QStringLiteral("  "));
  EXPECT_FALSE(e._Value().isValid());
  // Set_Value shows its text without storing it, so the count is still 1 afterwards.
  e.Set_Value(QStringLiteral("x y"));
  EXPECT_EQ(e.Text(), QStringLiteral("x y"));
  EXPECT_EQ(e.count(), 1);
}

TEST(MemoryEditTest, UnlistedValueGetsTheHintThenGoes) {
  TControlsTestForm form;
  TVelMemoryEdit e(&form);
  QLineEdit other(&form);
  other.move(0, 60);
  e.Items()->Add(QStringLiteral("A"));
  e.Items()->Add(QStringLiteral("B"));
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
  QTest::keyClicks(&e, QStringLiteral("C"));
  ASSERT_EQ(e.Text(), QStringLiteral("C"));
  // Set_CanNew is not called here, so "C" is refused: focus comes back to the edit, the text
  // stays, and the hint stands right below it.
  other.setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(e.HintShowed());
  EXPECT_TRUE(e.HintWindow()->isVisible());
  EXPECT_EQ(e.HintWindow()->size(), QSize(250, 15));
  EXPECT_EQ(e.HintWindow()->pos(), e.mapToGlobal(QPoint(0, e.height())));
  EXPECT_TRUE(e.hasFocus());
  EXPECT_EQ(e.Text(), QStringLiteral("C"));
  // Leaving again with the text unchanged goes through, and it is this second leave that empties
  // the edit and hides the hint.
  other.setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(other.hasFocus());
  EXPECT_EQ(e.Text(), QString());
  EXPECT_FALSE(e.HintWindow()->isVisible());
  // a listed value leaves freely, whatever its capitals
  ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
  // The edit is empty by now, so it holds just "b", which matches the listed "B".
  QTest::keyClicks(&e, QStringLiteral("b"));
  other.setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  EXPECT_TRUE(other.hasFocus());
  EXPECT_FALSE(e.HintShowed());
}

}  // namespace
