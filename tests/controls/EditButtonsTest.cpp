// In-edit buttons, the pieces laid out inside a data edit, the popup
// placement and the memo.
#include "ControlsTestForm.h"
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"
#include "controls/VelEditButtons.h"

#include <QFontMetrics>
#include <QTextDocument>
#include <functional>

namespace {

TEST(EditButtonsTest, GlyphKindNeedsTheGlyphStyleFirst) {
  TEditButton b(static_cast<QWidget*>(nullptr));
  b.Set_GlyphKind(gkCalc);
  EXPECT_EQ(b._GlyphKind(), gkCustom);
  EXPECT_TRUE(b._Glyph().isNull());
  b.Set_Style(ebsGlyph);
  EXPECT_TRUE(b._Glyph().isNull());  // the earlier kind is not loaded afterwards
  b.Set_GlyphKind(gkCalc);
  EXPECT_EQ(b._GlyphKind(), gkCalc);
  EXPECT_EQ(b._Glyph().size(), QSize(13, 13));
  b.Set_GlyphKind(gkCustom);
  EXPECT_TRUE(b._Glyph().isNull());
  b.Set_Style(ebsGlyph);
  b.Set_GlyphKind(gkFdown);
  EXPECT_EQ(b._Glyph().size(), QSize(7, 7));

  b.Set_NumGlyphs(0);
  EXPECT_EQ(b._NumGlyphs(), 1);
  b.Set_NumGlyphs(7);
  EXPECT_EQ(b._NumGlyphs(), 4);

  // every setter notifies only on a change
  int changes = 0;
  b._OnChanged = [&] { ++changes; };
  b.Set_Hint(QStringLiteral("h"));
  b.Set_Hint(QStringLiteral("h"));
  b.Set_Width(18);
  EXPECT_EQ(changes, 2);

  TVisibleEditButton v(static_cast<QWidget*>(nullptr));
  EXPECT_TRUE(v._Visible());
  EXPECT_EQ(v._ShortCut(), QKeySequence(Qt::ALT | Qt::Key_Down));

  // a collection tells its owner of every item change
  TEditButtons buttons(nullptr);
  int updates = 0;
  buttons._OnChanged = [&](TEditButton*) { ++updates; };
  TEditButton* added = buttons.Add();
  added->Set_Width(5);
  EXPECT_EQ(updates, 2);
  EXPECT_TRUE(added->_Visible());
}

TEST(EditButtonsTest, FaceMetrics) {
  struct {
    int Inner;
    int Dot;
    int Gap;
  } dots[] = {{7, 1, 1}, {8, 2, 1}, {11, 2, 1}, {12, 2, 2}, {20, 2, 2}};
  for (const auto& d : dots) {
    const auto m = EllipsisDotMetrics(d.Inner);
    EXPECT_EQ(m.Dot, d.Dot) << d.Inner;
    EXPECT_EQ(m.Gap, d.Gap) << d.Inner;
  }
  // bar length 4/7 of the smaller side, thickness a third of it, the length
  // of the side's parity; a plus keeps length and thickness of one parity
  const auto minus = PlusMinusBarMetrics(14, 14, false, false);
  EXPECT_EQ(minus.Length, 8);
  EXPECT_EQ(minus.Thickness, 2);
  const auto plus = PlusMinusBarMetrics(13, 13, false, true);
  EXPECT_EQ(plus.Length % 2, plus.Thickness % 2);

  // one cached face per size and flags
  ClearButtonsBitmapCache();
  TButtonFaceKey k;
  k.Width = 16;
  k.Height = 20;
  VelButtonFace(k, Qt::white);
  VelButtonFace(k, Qt::white);
  EXPECT_EQ(ButtonsBitmapCacheCount(), 1);
  k.Pressed = true;
  VelButtonFace(k, Qt::white);
  EXPECT_EQ(ButtonsBitmapCacheCount(), 2);
  ClearButtonsBitmapCache();
  EXPECT_EQ(ButtonsBitmapCacheCount(), 0);
}

TEST(EditButtonsTest, VariantsEqual) {
  const QVariant a = QVariantList{1, QStringLiteral("x")};
  const QVariant b = QVariantList{1, QStringLiteral("x")};
  const QVariant c = QVariantList{1, QStringLiteral("y"), 3};
  EXPECT_TRUE(VariantsEqual(a, b));
  EXPECT_FALSE(VariantsEqual(a, c));
  EXPECT_FALSE(VariantsEqual(a, QVariant(1)));
  EXPECT_TRUE(VariantsEqual(QVariant(), QVariant()));
  EXPECT_FALSE(VariantsEqual(QVariant(), QVariant(0)));
  EXPECT_TRUE(VariantsEqual(QVariant(5), QVariant(5)));
  EXPECT_FALSE(VariantsEqual(QVariantList{}, QVariantList{}));
}

TEST(EditButtonsTest, AfterLabelAndButtonsLayout) {
  TVelEdit e;
  e.resize(204, 25);  // a client 200 wide
  ASSERT_EQ(e.ClientRect().width(), 200);
  EXPECT_EQ(e.ButtonWidth(), 0);  // the main button of a text edit is hidden

  // a text set while the label is hidden changes nothing
  e._AftLabel()->SetText(QStringLiteral("元"));
  EXPECT_EQ(e.AftLabelWidth(), 0);
  EXPECT_EQ(e.GetEditRect().width(), 200);

  e._AftLabel()->SetVisible(true);
  EXPECT_EQ(e.AftLabelWidth(), QFontMetrics(QApplication::font()).horizontalAdvance(QStringLiteral("元")) + 4);
  e._AftLabel()->SetText(QString());
  EXPECT_EQ(e.AftLabelWidth(), 0);

  e._AftLabel()->SetWidth(30);
  e._AftLabel()->SetPercent(true);
  EXPECT_EQ(e.AftLabelWidth(), 64);
  EXPECT_EQ(e.GetEditRect().right() + 1, 200 - e.ButtonWidth() - 64);

  // two visible buttons on a flat edit: 18 and the flat default, each with
  // a one-pixel separator
  e._AftLabel()->SetVisible(false);
  e.Set_Flat(true);
  TEditButton* one = e._EditButtons()->Add();
  one->Set_Width(18);
  TEditButton* two = e._EditButtons()->Add();
  ASSERT_TRUE(two->_Visible());
  EXPECT_EQ(e.ButtonControl(1)->width(), 18);
  EXPECT_EQ(e.ButtonControl(2)->width(), DefaultFlatButtonWidth());
  EXPECT_EQ(e.ButtonLine(1)->width(), 1);
  EXPECT_FALSE(e.ButtonLine(1)->isHidden());
  EXPECT_EQ(e.ButtonWidth(), 18 + DefaultFlatButtonWidth() + 2);
  // the last collection button stands at the right edge
  EXPECT_EQ(e.ButtonControl(2)->geometry().right(), e.ClientRect().right());
  EXPECT_EQ(e.GetEditRect().right() + 1, 200 - e.ButtonWidth());

  // the image and the before label move the text's left side
  e._EditImage()->SetImages({QPixmap(16, 16)});
  e._EditImage()->SetVisible(true);
  EXPECT_EQ(e.ImageWidth(), 20);
  EXPECT_EQ(e.GetEditRect().left(), 20);
}

// The main button's shortcut presses it shown or hidden. A hidden button's
// control is made only when the button shows or the control is needed;
// made late, it has what it would have had all along.
TEST(EditButtonsTest, MainButtonShortcutAndClick) {
  for (const bool visible : {true, false}) {
    SCOPED_TRACE(visible ? "shown" : "hidden");
    TControlsTestForm form;
    TVelEdit e(&form);
    e.setGeometry(10, 10, 204, 25);
    EXPECT_TRUE(e.findChildren<TEditButtonControl*>().isEmpty());  // the main button of a text edit is hidden
    e._EditButton()->Set_Visible(visible);
    e._EditButton()->Set_ShortCut(QKeySequence(Qt::ALT | Qt::Key_Down));
    e._EditButton()->Set_Hint(QStringLiteral("选择"));
    int clicks = 0;
    e.SetOnButtonClick([&](QObject*, bool& handled) {
      ++clicks;
      handled = true;
    });
    ASSERT_TRUE(form.ShowActive());
    ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
    QTest::keyClick(&e, Qt::Key_Down, Qt::AltModifier);
    EXPECT_EQ(clicks, 1);
    TEditButtonControl* main = e.ButtonControl(0);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->isHidden(), !visible);
    EXPECT_EQ(main->toolTip(), QStringLiteral("选择"));
    EXPECT_EQ(e.ButtonWidth() > 0, visible);
    if (!visible) continue;
    QTest::mouseClick(main, Qt::LeftButton, {}, QPoint(3, 3));
    EXPECT_EQ(clicks, 2);
    // a disabled button is not pressed by its shortcut
    e._EditButton()->Set_Enable(false);
    e.setEnabled(false);
    e.setEnabled(true);
    EXPECT_FALSE(e.ButtonControl(0)->isEnabled());
  }
}

// An extra button first shown on a flat, disabled edit: its control is made
// then, with the edit's states.
TEST(EditButtonsTest, HiddenExtraButtonShownLate) {
  TControlsTestForm form;
  TVelEdit late(&form);
  late.setGeometry(10, 40, 204, 25);
  ASSERT_TRUE(form.ShowActive());
  // (a new button is visible: hidden before the edit lays it out)
  late.BeginPiecesUpdate();
  TEditButton* extra = late._EditButtons()->Add();
  extra->Set_Visible(false);
  extra->Set_Width(18);
  extra->Set_Style(ebsEllipsis);
  late.EndPiecesUpdate();
  EXPECT_TRUE(late.findChildren<TEditButtonControl*>().isEmpty());
  late.Set_Flat(true);
  late.setEnabled(false);
  extra->Set_Visible(true);
  TEditButtonControl* made = late.ButtonControl(1);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isVisible());
  EXPECT_TRUE(made->Flat());
  EXPECT_EQ(made->Style(), ebsEllipsis);
  EXPECT_FALSE(made->isEnabled());
  EXPECT_EQ(made->geometry().right(), late.ClientRect().right());
  EXPECT_EQ(late.ButtonWidth(), 18 + 1);
  EXPECT_EQ(late.findChildren<TEditButtonControl*>().size(), 1);  // the hidden main one is still not made
  late.setEnabled(true);
  EXPECT_TRUE(made->isEnabled());
  int extraClicks = 0;
  extra->Set_OnClick([&](QObject*, bool& handled) {
    ++extraClicks;
    handled = true;
  });
  QTest::mouseClick(made, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(extraClicks, 1);
}

TEST(EditButtonsTest, UpDownButtonRepeatsAndSplitsHalves) {
  TControlsTestForm form;
  TEditButtonControl b(&form);
  b.SetStyle(ebsUpDown);
  b.setGeometry(0, 0, 16, 20);
  std::vector<bool> presses;
  bool stopAfterThree = false;
  b._OnDown = [&](QObject*, bool top, bool& autoRepeat, bool&) {
    presses.push_back(top);
    if (stopAfterThree && presses.size() >= 3) autoRepeat = false;
  };
  int clicks = 0;
  QObject::connect(&b, &QAbstractButton::clicked, [&] { ++clicks; });
  ASSERT_TRUE(form.ShowActive());
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 3));
  EXPECT_EQ(presses, std::vector<bool>({true}));
  EXPECT_EQ(b.RepeatInterval(), 400);
  // after the first repeat the interval is 100 ms
  QTRY_VERIFY_WITH_TIMEOUT(presses.size() >= 2, 3000);
  EXPECT_EQ(b.RepeatInterval(), 100);
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 3));
  EXPECT_EQ(b.RepeatInterval(), 0);
  EXPECT_EQ(clicks, 1);

  // the lower half steps down; moving into the upper half releases the
  // button and the release raises no click
  presses.clear();
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 17));
  EXPECT_EQ(presses, std::vector<bool>({false}));
  QMouseEvent move(QEvent::MouseMove, QPointF(5, 2), b.mapToGlobal(QPointF(5, 2)), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(&b, &move);
  EXPECT_FALSE(b.isDown());
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 2));
  EXPECT_EQ(clicks, 1);

  // the handler can stop the repeat
  presses.clear();
  stopAfterThree = true;
  QTest::mousePress(&b, Qt::LeftButton, {}, QPoint(5, 3));
  QTRY_COMPARE_WITH_TIMEOUT(b.RepeatInterval(), 0, 3000);
  EXPECT_EQ(presses.size(), 3u);
  QTest::mouseRelease(&b, Qt::LeftButton, {}, QPoint(5, 3));
}

TEST(EditButtonsTest, PlaceDropDown) {
  TControlsTestForm form;
  form.setGeometry(0, 0, 800, 600);
  TVelEdit e(&form);
  e.setGeometry(100, 500, 189, 25);
  form.show();
  const QPoint p = e.mapToGlobal(QPoint(0, 0));
  const QRect work(0, 0, 1024, p.y() + 25 + 50);  // 50 below the edit
  // taller than the room below, shorter than the room above: above, grip at the top
  QSize size(200, 120);
  int grip = -1;
  QPoint at = TVelCustomDBEdit::PlaceDropDown(&e, size, 0, work, &grip);
  EXPECT_EQ(at, QPoint(p.x(), p.y() - 120));
  EXPECT_EQ(grip, 2);
  // fits below
  size = QSize(200, 40);
  at = TVelCustomDBEdit::PlaceDropDown(&e, size, 0, work, &grip);
  EXPECT_EQ(at, QPoint(p.x(), p.y() + 25));
  EXPECT_EQ(grip, 3);
  // right alignment: the popup's right edge on the edit's
  size = QSize(250, 40);
  at = TVelCustomDBEdit::PlaceDropDown(&e, size, 1, work, &grip);
  EXPECT_EQ(at.x(), p.x() - (250 - 189));
  // too far right: moved into the work area
  size = QSize(1000, 40);
  at = TVelCustomDBEdit::PlaceDropDown(&e, size, 0, work, &grip);
  EXPECT_EQ(at.x(), 24);
}

TEST(EditButtonsTest, RightAlignedTextShowsLeftWhileFocused) {
  TControlsTestForm form;
  TVelEdit a(&form), b(&form);
  b.move(0, 40);
  a.SetAlignment(Qt::AlignRight);
  EXPECT_TRUE(a.alignment() & Qt::AlignRight);
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  EXPECT_TRUE(a.alignment() & Qt::AlignLeft);
  ASSERT_TRUE(TControlsTestForm::FocusOn(&b));
  EXPECT_TRUE(a.alignment() & Qt::AlignRight);
}

TEST(MemoTest, ValueFollowsAssignmentsAndFocusLoss) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelMemo m(&form);
  TVelEdit other(&form);
  m.SetBounds(100, 10, 200, 80);
  other.move(100, 120);
  QVariantList changes;
  m.Set_OnValueChanged([&](QObject*, const QVariant& v) { changes << v; });
  m.Set_Value(QStringLiteral("first"));
  EXPECT_EQ(m.toPlainText(), QStringLiteral("first"));
  EXPECT_EQ(changes, QVariantList({QStringLiteral("first")}));
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&m));
  EXPECT_EQ(m.Color(), 0x00F0CAA6u);
  QTest::keyClicks(&m, "x");
  EXPECT_EQ(m._Value(), QVariant(QStringLiteral("first")));  // the value before the typing
  ASSERT_TRUE(TControlsTestForm::FocusOn(&other));
  EXPECT_TRUE(m.toPlainText().contains(u'x'));
  EXPECT_EQ(m._Value(), QVariant(m.toPlainText()));
  EXPECT_EQ(changes.size(), 2);
  EXPECT_EQ(m.Color(), 0x00FFFFFFu);

  m._SetDefault();
  EXPECT_TRUE(VarIsEmpty(m._Value()));
  EXPECT_FALSE(m._Validity());
  EXPECT_EQ(dialogs.Texts(), QStringList({"：不允许为空！"}));
  m.setPlainText(QStringLiteral("\n"));
  EXPECT_TRUE(m._Validity());  // a line break is text

  // the caption beside a memo is aligned with its top
  m._EditLabel()->setFixedSize(40, 12);
  m.Set_LabelPosition(lpLeft);
  EXPECT_EQ(m._EditLabel()->pos(), QPoint(100 - 40 - 3, 10));
  m.Set_Empty(true);
  EXPECT_EQ(m._EditLabel()->palette().color(QPalette::WindowText), QColor(0, 0x80, 0x80));
  // Ctrl+Down moves on
  ASSERT_TRUE(TControlsTestForm::FocusOn(&m));
  QTest::keyClick(&m, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_TRUE(other.hasFocus());
}


// Emptying a memo: whatever it held (nothing, text, typing that can be
// undone) it is empty, with nothing to undo, unmodified, and the change is
// announced once, as setting its text does.
TEST(MemoTest, EmptyingLeavesNothingToUndo) {
  struct {
    const char* Name;
    std::function<void(TVelMemo&)> Before;
  } const cases[] = {
      {"fresh", [](TVelMemo&) {}},
      {"emptied before", [](TVelMemo& m) { m.Set_Value(QVariant()); }},
      {"with text", [](TVelMemo& m) { m.Set_Value(QStringLiteral("abc")); }},
      {"typed and deleted", [](TVelMemo& m) {
         QTest::keyClicks(&m, "ab");
         QTest::keyClick(&m, Qt::Key_Backspace);
         QTest::keyClick(&m, Qt::Key_Backspace);
         EXPECT_TRUE(m.document()->isUndoAvailable());
       }},
      {"marked modified", [](TVelMemo& m) { m.document()->setModified(true); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TControlsTestForm form;
    TVelMemo m(&form);
    c.Before(m);
    int announced = 0;
    QObject::connect(&m, &QPlainTextEdit::textChanged, [&] { ++announced; });
    m.Set_Value(QVariant());
    EXPECT_TRUE(m.toPlainText().isEmpty());
    EXPECT_FALSE(m.document()->isUndoAvailable());
    EXPECT_FALSE(m.document()->isRedoAvailable());
    EXPECT_FALSE(m.document()->isModified());
    EXPECT_EQ(m.textCursor().position(), 0);
    EXPECT_EQ(announced, 1);
  }
}

}  // namespace
