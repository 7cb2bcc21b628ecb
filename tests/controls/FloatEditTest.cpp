// The number and integer edits and the popup calculator on real widgets.
#include "base/VelError.h"
#include "ControlsTestForm.h"
#include "VelTestDialogs.h"
#include "controls/VelCalc.h"
#include "controls/VelEdit.h"

#include <QClipboard>

namespace {

class FloatEditTest : public ::testing::Test {
protected:
  TVelDialogRecorder Dialogs;
  TControlsTestForm Form;
  TVelFloatEdit Edit{&Form};
  TVelEdit Other{&Form};

  void SetUp() override {
    Other.move(0, 60);
    ASSERT_TRUE(Form.ShowActive());
  }
  void Leave() { ASSERT_TRUE(TControlsTestForm::FocusOn(&Other)); }
  void Enter(QWidget* w) { ASSERT_TRUE(TControlsTestForm::FocusOn(w)); }
};

TEST_F(FloatEditTest, NewEditDefaults) {
  EXPECT_TRUE(Edit._EditButton()->_Visible());
  EXPECT_EQ(Edit._EditButton()->_Style(), ebsGlyph);
  EXPECT_EQ(Edit._EditButton()->_GlyphKind(), gkCalc);
  EXPECT_EQ(Edit.ButtonControl(0)->width(), 18);
  EXPECT_TRUE(Edit.alignment() & Qt::AlignRight);
  EXPECT_EQ(Edit._DecimalPlaces(), 2);
  EXPECT_EQ(Edit._Increment(), 1);
  EXPECT_EQ(Edit._MinValue(), 0);
  EXPECT_EQ(Edit._MaxValue(), 0);
  EXPECT_TRUE(Edit._AftLabel()->Visible());
  Edit.Set_DecimalPlaces(12);
  EXPECT_EQ(Edit._DecimalPlaces(), 9);
}

TEST_F(FloatEditTest, TypingFiltersAndFormats) {
  Enter(&Edit);
  QTest::keyClicks(&Edit, "12,345");  // the comma is the decimal point; a third decimal is refused
  EXPECT_EQ(Edit.text(), QStringLiteral("12.34"));
  EXPECT_EQ(Edit._Value(), QVariant(12.34));
  Edit.selectAll();
  QTest::keyClicks(&Edit, "1234567");
  EXPECT_EQ(Edit.text(), QStringLiteral("1,234,567"));  // separators while typing
  EXPECT_EQ(Edit._Value(), QVariant(1234567.0));
  QTest::keyClicks(&Edit, "x");
  EXPECT_EQ(Edit.text(), QStringLiteral("1,234,567"));
  Leave();
  EXPECT_EQ(Edit.text(), QStringLiteral("1234567"));  // the display text has none
  // full-width digits arrive as ASCII
  Edit.Set_Value(QVariant());
  Enter(&Edit);
  TControlsTestForm::TypeChars(&Edit, QStringLiteral("７．５"));
  EXPECT_EQ(Edit.text(), QStringLiteral("7.5"));
  // with an exponent the digits before the letter are the decimals
  // (a lone trailing "e" is no number, so it goes in before a digit)
  Edit.selectAll();
  QTest::keyClicks(&Edit, "1.253");
  EXPECT_EQ(Edit.text(), QStringLiteral("1.25"));
  Edit.selectAll();
  QTest::keyClicks(&Edit, "1.22");
  Edit.setCursorPosition(3);
  QTest::keyClicks(&Edit, "e");
  EXPECT_EQ(Edit.text(), QStringLiteral("1.2e2"));
  EXPECT_EQ(Edit._Value(), QVariant(120.0));
}

TEST_F(FloatEditTest, RangeAndMinus) {
  Edit.Set_MinValue(0);
  Edit.Set_MaxValue(100);
  Enter(&Edit);
  QTest::keyClicks(&Edit, "-5");
  EXPECT_EQ(Edit.text(), QStringLiteral("-"));  // a lone minus passes, a negative number not
  Edit.selectAll();
  QTest::keyClicks(&Edit, "150");
  EXPECT_EQ(Edit._Value(), QVariant(100.0));
  Leave();
  EXPECT_EQ(Edit.text(), QStringLiteral("100"));
  // lower bound only
  Edit.Set_MinValue(10);
  Edit.Set_MaxValue(0);
  Edit.Set_Value(QVariant());
  Enter(&Edit);
  QTest::keyClicks(&Edit, "5");
  EXPECT_EQ(Edit._Value(), QVariant(10.0));
  // _MustCorr never takes the minus
  TVelFloatEdit m(&Form);
  m.move(0, 120);
  m.show();
  m.Set_MustCorr(true);
  Enter(&m);
  QTest::keyClicks(&m, "-3");
  EXPECT_EQ(m.text(), QStringLiteral("3"));
}

TEST_F(FloatEditTest, StepsAndDisplay) {
  Enter(&Edit);
  QTest::keyClick(&Edit, Qt::Key_Up);
  EXPECT_EQ(Edit._Value(), QVariant(1.0));
  Edit.Set_Value(QVariant());
  QTest::keyClick(&Edit, Qt::Key_Down);
  EXPECT_EQ(Edit._Value(), QVariant(1.0));  // from empty both ways give the increment
  QTest::keyClick(&Edit, Qt::Key_Down);
  EXPECT_EQ(Edit._Value(), QVariant(0.0));
  // values are brought to the decimals
  Edit.Set_Value(2.345678);
  EXPECT_EQ(Edit._Value(), QVariant(2.35));
  Edit.Set_Value(QStringLiteral("abc"));  // no number: nothing changes, no message
  EXPECT_EQ(Edit._Value(), QVariant(2.35));
  EXPECT_TRUE(Dialogs.Messages().empty());
  // currency and display formats show while not focused
  Leave();
  Edit.Set_Currency(true);
  Edit.Set_Value(1234.5);
  EXPECT_EQ(Edit.text(), QStringLiteral("￥1,234.50"));
  Enter(&Edit);
  EXPECT_EQ(Edit.text(), QStringLiteral("1,234.5"));
  Leave();
  Edit.Set_DisplayFormat(QStringLiteral("0.000"));
  EXPECT_EQ(Edit.text(), QStringLiteral("1234.500"));
}

TEST_F(FloatEditTest, BackspaceAfterASeparatorAndUpDownButton) {
  Enter(&Edit);
  QTest::keyClicks(&Edit, "1234");
  ASSERT_EQ(Edit.text(), QStringLiteral("1,234"));
  Edit.setCursorPosition(2);  // just after the separator
  QTest::keyClick(&Edit, Qt::Key_Backspace);
  EXPECT_EQ(Edit.text(), QStringLiteral("234"));  // the digit before it went
  // an up-down main button steps by the increment
  Edit._EditButton()->Set_Style(ebsUpDown);
  Edit.Set_Increment(5);
  TEditButtonControl* b = Edit.ButtonControl(0);
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, 1));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(3, 1));
  EXPECT_EQ(Edit._Value(), QVariant(239.0));
  QTest::mousePress(b, Qt::LeftButton, {}, QPoint(3, b->height() - 2));
  QTest::mouseRelease(b, Qt::LeftButton, {}, QPoint(3, b->height() - 2));
  EXPECT_EQ(Edit._Value(), QVariant(234.0));
  EXPECT_FALSE(Edit.CalculatorVisible());
}

TEST_F(FloatEditTest, PasteKeepsANumber) {
  Enter(&Edit);
  QTest::keyClicks(&Edit, "12");
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit.text(), QStringLiteral("12"));
  EXPECT_EQ(Edit._Value(), QVariant(12.0));
  Edit.selectAll();
  QApplication::clipboard()->setText(QStringLiteral("3456.5"));
  QTest::keyClick(&Edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(Edit.text(), QStringLiteral("3,456.5"));
  EXPECT_EQ(Edit._Value(), QVariant(3456.5));
}

TEST_F(FloatEditTest, IntegerEdit) {
  TVelIntegerEdit i(&Form);
  i.move(0, 120);
  i.show();
  Enter(&i);
  QTest::keyClicks(&i, "12,5.3");
  EXPECT_EQ(i.text(), QStringLiteral("1,253"));
  EXPECT_EQ(i._Value(), QVariant(1253));
  Leave();
  EXPECT_EQ(i.text(), QStringLiteral("1253"));
  i.Set_Value(7.6);
  EXPECT_EQ(i._Value(), QVariant(8));
  // A value the edit refuses raises to the caller and tells no change.
  int changes = 0;
  i.Set_OnValueChanged([&](QObject*, const QVariant&) { ++changes; });
  try {
    i.Set_Value(QStringLiteral("x"));
    ADD_FAILURE() << "a refused value must raise";
  } catch (const EVelError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("无效的整数x"));
  }
  EXPECT_TRUE(Dialogs.Messages().empty());
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(i._Value(), QVariant(8));
}

TEST_F(FloatEditTest, CalculatorPopup) {
  Edit.Set_Value(200.0);
  Enter(&Edit);
  QTest::mouseClick(Edit.ButtonControl(0), Qt::LeftButton, {}, QPoint(3, 3));
  ASSERT_TRUE(Edit.CalculatorVisible());
  TPopupCalc* calc = Edit.GetPopupCalculator();
  EXPECT_TRUE(calc->isVisible());
  EXPECT_EQ(calc->DisplayText(), QStringLiteral("200"));
  EXPECT_TRUE(Edit.hasFocus());  // the calculator never takes the focus
  // keys typed in the edit go to the calculator
  QTest::keyClicks(&Edit, "+10%");
  EXPECT_EQ(calc->DisplayText(), QStringLiteral("220"));
  EXPECT_EQ(calc->EqualCaption(), QStringLiteral("Ok"));
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_FALSE(Edit.CalculatorVisible());
  EXPECT_EQ(Edit._Value(), QVariant(220.0));
  // 0 - 5 Enter gives -5, then Enter accepts
  Edit.Set_Value(QVariant());
  Edit.DropDown();
  EXPECT_EQ(calc->DisplayText(), QStringLiteral("0"));
  QTest::keyClicks(&Edit, "-5");
  EXPECT_EQ(calc->EqualCaption(), QStringLiteral("="));
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_TRUE(Edit.CalculatorVisible());
  EXPECT_EQ(calc->DisplayText(), QStringLiteral("-5"));
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_FALSE(Edit.CalculatorVisible());
  EXPECT_EQ(Edit._Value(), QVariant(-5.0));
  // the error state: accepting leaves the value unchanged; Esc cancels
  Edit.DropDown();
  QTest::keyClicks(&Edit, "1/0=");
  EXPECT_EQ(calc->DisplayText(), QStringLiteral("Error"));
  QTest::keyClick(&Edit, Qt::Key_Return);
  EXPECT_FALSE(Edit.CalculatorVisible());
  EXPECT_EQ(Edit._Value(), QVariant(-5.0));
  Edit.DropDown();
  QTest::keyClicks(&Edit, "9");
  QTest::keyClick(&Edit, Qt::Key_Escape);
  EXPECT_FALSE(Edit.CalculatorVisible());
  EXPECT_EQ(Edit._Value(), QVariant(-5.0));
  // clicking the calculator's keys works too; leaving the edit closes it
  Edit.DropDown();
  QTest::mouseClick(calc->Key(u'7'), Qt::LeftButton);
  QTest::mouseClick(calc->Key(u'*'), Qt::LeftButton);
  QTest::mouseClick(calc->Key(u'6'), Qt::LeftButton);
  QTest::mouseClick(calc->Key(u'='), Qt::LeftButton);
  EXPECT_EQ(calc->DisplayText(), QStringLiteral("42"));
  EXPECT_TRUE(Edit.CalculatorVisible());
  QTest::mouseClick(calc->Key(u'='), Qt::LeftButton);
  EXPECT_FALSE(Edit.CalculatorVisible());
  EXPECT_EQ(Edit._Value(), QVariant(42.0));
  Edit.DropDown();
  Leave();
  EXPECT_FALSE(Edit.CalculatorVisible());
}

TEST_F(FloatEditTest, CalculatorPanel) {
  TCalc c;
  EXPECT_EQ(c.size(), QSize(184, 127));
  EXPECT_EQ(c.Key(u'C')->geometry(), QRect(151, 29, 27, 46));
  EXPECT_EQ(c.Key(u'=')->geometry(), QRect(122, 101, 56, 22));
  EXPECT_EQ(c.Key(u'7')->geometry(), QRect(6, 29, 27, 22));
  c.ProcessKey(u'1');
  c.ProcessKey(u'2');
  c.Copy();
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("12"));
  QApplication::clipboard()->setText(QStringLiteral(" 3.5 "));
  c.Paste();
  EXPECT_EQ(c.DisplayText(), QStringLiteral("3.5"));
  QApplication::clipboard()->setText(QStringLiteral("abc"));
  EXPECT_THROW(c.Paste(), EVelError);
  EXPECT_EQ(c.DisplayText(), QStringLiteral("3.5"));
  QWheelEvent up(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                 Qt::NoScrollPhase, false);
  QApplication::sendEvent(&c, &up);
  EXPECT_EQ(c.DisplayText(), QStringLiteral("4.5"));
}

}  // namespace
