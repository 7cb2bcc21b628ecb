// The text edit and its bases on real widgets: caption label, colours,
// keyboard moves, length checks, the value model and its events, masks.
#include "ControlsTestForm.h"
#include "VelTestDialogs.h"
#include "controls/VelEdit.h"

#include <QClipboard>
#include <QPushButton>
#include <functional>
#include <string>

namespace {

QColor Caption(const TVelLabel* l) { return l->palette().color(QPalette::WindowText); }

TEST(EditTest, NewEditSizeFollowsTheFont) {
  TControlsTestForm form;
  TVelEdit e(&form);
  EXPECT_EQ(e.width(), 189);
  // text height plus 8 border units
  EXPECT_EQ(e.height(), e.fontMetrics().height() + 8);
  QFont f = e.font();
  f.setPixelSize(f.pixelSize() > 0 ? f.pixelSize() + 4 : 20);
  e.setFont(f);
  EXPECT_EQ(e.height(), QFontMetrics(f).height() + 8);
  EXPECT_EQ(e.MaxLength(), 0);
  EXPECT_FALSE(e._Empty());
  EXPECT_EQ(e._LabelPosition(), lpLeft);
  EXPECT_EQ(e._LabelSpacing(), 3);
  EXPECT_EQ(e._EditFocusColor(), 0x00F0CAA6u);
}

TEST(EditTest, CaptionLabelPlacement) {
  struct {
    TLabelPosition Pos;
    QPoint Expected;
  } cases[] = {
      // input at (100, 50), 189 x 25; label 40 x 12; spacing 3
      {lpLeft, {100 - 40 - 3, 50 + 6}},
      {lpRight, {100 + 189 + 3, 50 + 6}},
      {lpAbove, {100, 50 - 12 - 3}},
      {lpBelow, {100, 50 + 25 + 3}},
  };
  for (const auto& c : cases) {
    TControlsTestForm form;
    TVelEdit e(&form);
    e._EditLabel()->setFixedSize(40, 12);
    e.SetBounds(100, 50, 189, 25);
    e.Set_LabelPosition(c.Pos);
    EXPECT_EQ(e._EditLabel()->pos(), c.Expected) << c.Pos;
    EXPECT_EQ(e._EditLabel()->parentWidget(), &form);
  }
  // the label follows the input when it moves and when its caption changes
  TControlsTestForm form;
  TVelEdit e(&form);
  form.show();
  e.SetBounds(100, 50, 189, 25);
  e.Set_LabelPosition(lpAbove);
  e._EditLabel()->SetCaption(QStringLiteral("客户名称"));
  EXPECT_EQ(e._EditLabel()->pos(), QPoint(100, 50 - e._EditLabel()->height() - 3));
  e.move(120, 80);
  EXPECT_EQ(e._EditLabel()->pos(), QPoint(120, 80 - e._EditLabel()->height() - 3));
  e.Set_LabelSpacing(10);
  EXPECT_EQ(e._EditLabel()->pos(), QPoint(120, 80 - e._EditLabel()->height() - 10));
  // hidden and disabled with its input
  e.hide();
  EXPECT_FALSE(e._EditLabel()->isVisible());
  e.show();
  EXPECT_TRUE(e._EditLabel()->isVisible());
  e.setEnabled(false);
  EXPECT_FALSE(e._EditLabel()->isEnabled());
}

// Captions are measured once per font and text: a caption met again, in
// another font or with other settings still gets the size a freshly
// measured label of the same settings gets.
TEST(EditTest, CaptionSizeMatchesAFreshMeasureWhenTextsRepeat) {
  TControlsTestForm form;
  struct TCase {
    QString Caption;
    int PixelSize;  // 0: the caption's own font
    bool WordWrap;
  };
  const TCase cases[] = {
      {QStringLiteral("客户名称"), 0, false}, {QStringLiteral("客户名称"), 0, false},  // met again
      {QStringLiteral("客户名称"), 20, false},                                        // another font
      {QStringLiteral("数量&A"), 0, false},                                            // a mnemonic
      {QStringLiteral("很长的说明文字很长的说明文字"), 0, true},                      // word wrap
      {QString(), 0, false},
  };
  for (const TCase& c : cases) {
    TVelEdit e(&form);
    TVelLabel* label = e._EditLabel();
    if (c.PixelSize > 0) {
      QFont f = label->font();
      f.setPixelSize(c.PixelSize);
      label->setFont(f);
    }
    label->setWordWrap(c.WordWrap);
    label->SetCaption(c.Caption);
    QLabel fresh(c.Caption, &form);
    fresh.setFont(label->font());
    fresh.setWordWrap(c.WordWrap);
    fresh.setBuddy(&e);
    fresh.adjustSize();
    EXPECT_EQ(label->size(), fresh.size()) << c.Caption.toStdString() << " " << c.PixelSize;
  }
}

TEST(EditTest, EmptyFlagColoursTheCaption) {
  TVelEdit e;
  EXPECT_EQ(Caption(e._EditLabel()), QColor(0, 0, 0));
  e.Set_Empty(true);
  EXPECT_EQ(Caption(e._EditLabel()), QColor(0, 0x80, 0x80));
  e.Set_Empty(false);
  EXPECT_EQ(Caption(e._EditLabel()), QColor(0, 0, 0));
  e.Set_Empty(true);
  EXPECT_EQ(Caption(e._EditLabel()), QColor(0, 0x80, 0x80));
}

// An edit told at birth that it may stay empty (or not) has the caption of
// one told so later, in every colour group, and the flag to match; made in
// a form, its caption is the form's child and shown.
TEST(EditTest, EmptyFlagAtBirthColoursTheCaptionAlike) {
  struct {
    const char* Name;
    std::function<QWidget*(QWidget*, bool)> Make;
  } const kinds[] = {
      {"text", [](QWidget* p, bool e) { return new TVelEdit(p, e); }},
      {"float", [](QWidget* p, bool e) { return new TVelFloatEdit(p, e); }},
      {"integer", [](QWidget* p, bool e) { return new TVelIntegerEdit(p, e); }},
      {"date", [](QWidget* p, bool e) { return new TVelDateTimeEdit(p, TDateTimeKind::dtkDate, e); }},
      {"memo", [](QWidget* p, bool e) { return new TVelMemo(p, e); }},
  };
  const auto label = [](QWidget* w) {
    if (auto* e = qobject_cast<TVelCustomEdit*>(w)) return e->_EditLabel();
    return qobject_cast<TVelMemo*>(w)->_EditLabel();
  };
  const auto empty = [](QWidget* w) {
    if (auto* e = qobject_cast<TVelCustomEdit*>(w)) return e->_Empty();
    return qobject_cast<TVelMemo*>(w)->_Empty();
  };
  const auto setEmpty = [](QWidget* w, bool v) {
    if (auto* e = qobject_cast<TVelCustomEdit*>(w))
      e->Set_Empty(v);
    else
      qobject_cast<TVelMemo*>(w)->Set_Empty(v);
  };
  for (const auto& k : kinds) {
    for (const bool allowed : {true, false}) {
      SCOPED_TRACE(std::string(k.Name) + (allowed ? " may be empty" : " required"));
      TControlsTestForm form;
      QWidget* born = k.Make(&form, allowed);
      QWidget* told = k.Make(&form, false);
      setEmpty(told, allowed);
      EXPECT_EQ(empty(born), allowed);
      EXPECT_EQ(Caption(label(born)), allowed ? QColor(0, 0x80, 0x80) : QColor(0, 0, 0));
      for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        EXPECT_EQ(label(born)->palette().brush(g, QPalette::WindowText), label(told)->palette().brush(g, QPalette::WindowText));
      EXPECT_EQ(label(born)->parentWidget(), &form);
      EXPECT_EQ(label(born)->font(), label(told)->font());
      EXPECT_EQ(label(born)->isHidden(), label(told)->isHidden());
    }
  }
}

TEST(EditTest, FocusColourAndItsRestore) {
  TControlsTestForm form;
  TVelEdit a(&form), b(&form);
  b.move(0, 40);
  a.SetColor(0x00C0FFFF);
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  EXPECT_EQ(a.Color(), 0x00F0CAA6u);
  ASSERT_TRUE(TControlsTestForm::FocusOn(&b));
  EXPECT_EQ(a.Color(), 0x00C0FFFFu);
  EXPECT_EQ(b.Color(), 0x00F0CAA6u);
}

TEST(EditTest, ValueEventsComeInOrder) {
  TVelEdit e;
  QStringList log;
  e.SetOnChange([&](QObject*) { log << QStringLiteral("change"); });
  e.Set_OnValueChanged([&](QObject*, const QVariant& v) { log << QStringLiteral("value:") + v.toString(); });
  e.Set_OnUpdateData([&](QObject*, bool&) { log << QStringLiteral("update"); });

  EXPECT_TRUE(VarIsEmpty(e._Value()));
  e.Set_Value(QStringLiteral("abc"));
  EXPECT_EQ(log, QStringList({"change", "update", "value:abc"}));
  log.clear();
  e.Set_Value(QStringLiteral("abc"));
  EXPECT_EQ(log, QStringList({"update"}));  // no change, no value notification
  log.clear();
  e.Set_Value(5);  // another kind: a change even if the text were equal
  EXPECT_EQ(e.text(), QStringLiteral("5"));
  EXPECT_EQ(log, QStringList({"change", "update", "value:5"}));
  log.clear();
  e.Set_Value(5);
  EXPECT_EQ(log, QStringList({"update"}));
  EXPECT_EQ(e._Value(), QVariant(QStringLiteral("5")));

  // values of the same floating-point kind are not compared
  TVelEdit f;
  int changes = 0;
  f.Set_OnValueChanged([&](QObject*, const QVariant&) { ++changes; });
  f.Set_Value(1.5);
  f.Set_Value(2.5);
  EXPECT_EQ(f.text(), QStringLiteral("2.5"));
  EXPECT_EQ(changes, 1);

  // a query value shows without notification
  TVelEdit q;
  int qchanges = 0;
  q.Set_OnValueChanged([&](QObject*, const QVariant&) { ++qchanges; });
  q._SetQueryValue(QStringLiteral("x"));
  EXPECT_EQ(q._Value(), QVariant(QStringLiteral("x")));
  EXPECT_EQ(qchanges, 0);
  // the default value empties an edit without one
  q._SetDefault();
  EXPECT_TRUE(VarIsEmpty(q._Value()));
  q.Set_DefaultValue(QStringLiteral("d"));
  q._SetDefault();
  EXPECT_EQ(q._Value(), QVariant(QStringLiteral("d")));
}

TEST(EditTest, LosingTheFocusRaisesTheValueChangeOnceThenCommits) {
  TControlsTestForm form;
  TVelEdit a(&form), b(&form);
  b.move(0, 40);
  QStringList log;
  a.Set_OnValueChanged([&](QObject*, const QVariant& v) { log << QStringLiteral("value:") + v.toString(); });
  a.Set_OnUpdateData([&](QObject*, bool&) { log << QStringLiteral("update"); });
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  // the first loss of focus raises the value change even for an empty text
  ASSERT_TRUE(TControlsTestForm::FocusOn(&b));
  EXPECT_EQ(log, QStringList({"value:"}));
  log.clear();
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  QTest::keyClicks(&a, "xyz");
  ASSERT_TRUE(TControlsTestForm::FocusOn(&b));
  EXPECT_EQ(log, QStringList({"value:xyz", "update"}));
  EXPECT_EQ(a._Value(), QVariant(QStringLiteral("xyz")));
}

TEST(EditTest, EscapeReturnsToTheLastValue) {
  TControlsTestForm form;
  TVelEdit a(&form);
  ASSERT_TRUE(form.ShowActive());
  a.Set_Value(QStringLiteral("first"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  a.setCursorPosition(5);
  QTest::keyClicks(&a, "xx");
  EXPECT_EQ(a.text(), QStringLiteral("firstxx"));
  QTest::keyClick(&a, Qt::Key_Escape);
  EXPECT_EQ(a.text(), QStringLiteral("first"));
  EXPECT_EQ(a.selectedText(), QStringLiteral("first"));
}

TEST(EditTest, ValidityReportsAnEmptyRequiredEdit) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelEdit a(&form), other(&form);
  other.move(0, 40);
  a._EditLabel()->SetCaption(QStringLiteral("客户名称"));
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&other));
  EXPECT_FALSE(a._Validity());
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, QStringLiteral("客户名称：不允许为空！"));
  EXPECT_EQ(dialogs.Messages()[0].Title, QStringLiteral("提示"));
  EXPECT_EQ(dialogs.Messages()[0].Icon, TVelMsgIcon::Warning);
  EXPECT_TRUE(a.hasFocus());
  dialogs.Clear();
  a.Set_Empty(true);
  EXPECT_TRUE(a._Validity());
  a.Set_Empty(false);
  a.Set_Value(QStringLiteral("v"));
  EXPECT_TRUE(a._Validity());
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_FALSE(TVelEdit()._ValidityUD());
}

TEST(EditTest, KeyboardMovesBetweenInputs) {
  TControlsTestForm form;
  TVelEdit a(&form), b(&form), c(&form);
  b.move(0, 40);
  c.move(0, 80);
  ASSERT_TRUE(form.ShowActive());
  // Enter and Ctrl+Down move on, Ctrl+Up moves back
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  QTest::keyClick(&a, Qt::Key_Return);
  EXPECT_TRUE(b.hasFocus());
  QTest::keyClick(&b, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_TRUE(c.hasFocus());
  QTest::keyClick(&c, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_TRUE(b.hasFocus());
  // Backspace in an empty input moves back unless _BackCtl is set
  QTest::keyClick(&b, Qt::Key_Backspace);
  EXPECT_TRUE(a.hasFocus());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&b));
  b.Set_BackCtl(true);
  QTest::keyClick(&b, Qt::Key_Backspace);
  EXPECT_TRUE(b.hasFocus());
  QTest::keyClick(&b, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_TRUE(b.hasFocus());
}

TEST(EditTest, LengthChecks) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelEdit a(&form), b(&form);
  b.move(0, 40);
  ASSERT_TRUE(form.ShowActive());
  // _MustFull: leaving with 5 of 6 characters keeps the focus
  a.Set_MustFull(true);
  a.SetMaxLength(6);
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  QTest::keyClicks(&a, "12345");
  b.setFocus(Qt::TabFocusReason);
  ASSERT_EQ(dialogs.Texts(), QStringList({"请输入完整的数据！"}));
  EXPECT_EQ(dialogs.Messages()[0].Title, QStringLiteral("提示"));
  EXPECT_TRUE(a.hasFocus());
  EXPECT_EQ(a.cursorPosition(), 5);
  EXPECT_EQ(a.Color(), 0x00F0CAA6u);  // the focus colour stays
  // Enter with 6 characters stays too unless _FullCtl is set
  QTest::keyClicks(&a, "6");
  QTest::keyClick(&a, Qt::Key_Return);
  EXPECT_TRUE(a.hasFocus());
  a.Set_FullCtl(true);
  QTest::keyClick(&a, Qt::Key_Return);
  EXPECT_TRUE(b.hasFocus());

  // _FullCtl: the key after the limit moves the focus on
  TVelEdit c(&form), d(&form);
  c.move(0, 80);
  d.move(0, 120);
  c.Set_FullCtl(true);
  c.SetMaxLength(4);
  c.show();
  d.show();
  ASSERT_TRUE(TControlsTestForm::FocusOn(&c));
  QTest::keyClicks(&c, "1234");
  EXPECT_TRUE(c.hasFocus());
  QTest::keyClicks(&c, "5");
  EXPECT_TRUE(d.hasFocus());
  EXPECT_EQ(c.text(), QStringLiteral("1234"));
}

TEST(EditTest, CharacterKindsFilterTyping) {
  struct {
    TFmtType Kind;
    const char* Typed;
    const char* Expected;
  } cases[] = {
      {TFmtType::etDigital, "1a2", "12"},
      {TFmtType::etCharacter, "a1 B.", "a B"},
      {TFmtType::etString, "a1 B.", "a1 B"},
      {TFmtType::etNumeral, "-1.5e", "-1.5"},
      {TFmtType::etInteger, "-1.5", "-15"},
      {TFmtType::etAllPrintable, "a-1.", "a-1."},
  };
  TControlsTestForm form;
  ASSERT_TRUE(form.ShowActive());
  for (const auto& c : cases) {
    TVelEdit e(&form);
    e.show();
    e.Set_FmtStr(c.Kind);
    ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
    QTest::keyClicks(&e, c.Typed);
    EXPECT_EQ(e.text(), QString::fromUtf8(c.Expected)) << int(c.Kind);
  }
  EXPECT_TRUE(VelFmtAccepts(TFmtType::etChinese, u'中'));
  EXPECT_FALSE(VelFmtAccepts(TFmtType::etChinese, u'a'));
  EXPECT_TRUE(VelFmtAccepts(TFmtType::etDigitalnChar, u'中'));
  EXPECT_TRUE(VelFmtAccepts(TFmtType::etDigitalnChar, u'7'));

  // pasting with Ctrl+V does nothing for a filtered kind
  TVelEdit e(&form);
  e.show();
  e.Set_FmtStr(TFmtType::etDigital);
  ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
  QApplication::clipboard()->setText(QStringLiteral("99"));
  QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(e.text(), QString());
  // setting a kind makes the text left-aligned
  e.SetAlignment(Qt::AlignRight);
  e.Set_FmtStr(TFmtType::etNumeral);
  EXPECT_EQ(e.Alignment(), Qt::AlignLeft);
}

TEST(EditTest, IntegerKindTidiesOrRefusesTheTextOnLeaving) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelEdit a(&form), b(&form);
  b.move(0, 40);
  a.Set_FmtStr(TFmtType::etInteger);
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  QTest::keyClicks(&a, "-0012");
  ASSERT_TRUE(TControlsTestForm::FocusOn(&b));
  EXPECT_EQ(a.text(), QStringLiteral("-12"));
  EXPECT_EQ(a._Value(), QVariant(QStringLiteral("-12")));
  EXPECT_TRUE(dialogs.Messages().empty());

  // a text that is no 32-bit integer keeps the focus and the text
  a.Set_Value(QStringLiteral("12a"));
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  b.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dialogs.Texts(), QStringList({"无效的整数12a"}));
  EXPECT_TRUE(a.hasFocus());
  EXPECT_EQ(a.text(), QStringLiteral("12a"));
  dialogs.Clear();
  a.Set_Value(QStringLiteral("99999999999"));
  b.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dialogs.Texts(), QStringList({"无效的整数99999999999"}));
}

TEST(EditTest, MaskedEditTypingAndValidation) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelEdit a(&form), b(&form);
  b.move(0, 40);
  a.Set_EditMask(QStringLiteral("00:00;1;_"));
  EXPECT_EQ(a.text(), QStringLiteral("__:__"));
  EXPECT_EQ(a.MaxLength(), 5);
  a.SetMaxLength(20);
  EXPECT_EQ(a.MaxLength(), 5);  // a masked edit keeps the mask's length
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  a.SetCursor(0);
  QTest::keyClicks(&a, "1x2:");
  EXPECT_EQ(a.text(), QStringLiteral("12:__"));
  EXPECT_EQ(a.GetSelStart(), 3);
  QTest::keyClicks(&a, "3");
  // leaving with a required position blank fails and keeps the focus
  b.setFocus(Qt::TabFocusReason);
  EXPECT_EQ(dialogs.Texts(), QStringList({"Invalid input value.  Use escape key to abandon changes"}));
  EXPECT_TRUE(a.hasFocus());
  EXPECT_EQ(a.text(), QStringLiteral("12:3_"));
  EXPECT_EQ(a.selectedText(), a.text());  // the failed commit selects the text
  // Esc returns to the text shown at entry
  QTest::keyClick(&a, Qt::Key_Escape);
  EXPECT_EQ(a.text(), QStringLiteral("__:__"));
  dialogs.Clear();
  a.SetCursor(0);
  QTest::keyClicks(&a, "1234");
  ASSERT_TRUE(TControlsTestForm::FocusOn(&b));
  EXPECT_TRUE(dialogs.Messages().empty());
  EXPECT_EQ(a._Value(), QVariant(QStringLiteral("12:34")));
  // Backspace over a literal and Left/Right between input positions
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  a.SetCursor(3);
  QTest::keyClick(&a, Qt::Key_Backspace);
  EXPECT_EQ(a.text(), QStringLiteral("1_:34"));
  QTest::keyClick(&a, Qt::Key_Right);
  EXPECT_EQ(a.GetSelStart(), 3);
  QTest::keyClick(&a, Qt::Key_Left);
  EXPECT_EQ(a.GetSelStart(), 1);
  QTest::keyClick(&a, Qt::Key_End);
  EXPECT_EQ(a.GetSelStart(), 5);
}

}  // namespace

// Typing or pasting past the field's length is refused with a message
// naming the field; nothing is cut silently.
TEST(EditTest, TextPastTheLengthIsRefusedWithAMessage) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelEdit a(&form);
  a._EditLabel()->SetCaption(QStringLiteral("备注"));
  a.SetMaxLength(5);
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&a));
  QTest::keyClicks(&a, "abcde");
  EXPECT_TRUE(dialogs.Texts().isEmpty());
  QTest::keyClicks(&a, "f");
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("备注最多5个字符")});
  EXPECT_EQ(a.text(), QStringLiteral("abcde"));
  // A paste that would not fit: refused whole; one that fits replaces the selection.
  dialogs.Clear();
  QApplication::clipboard()->setText(QStringLiteral("123456"));
  a.selectAll();
  QTest::keySequence(&a, QKeySequence::Paste);
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("备注最多5个字符")});
  EXPECT_EQ(a.text(), QStringLiteral("abcde"));
  QApplication::clipboard()->setText(QStringLiteral("12"));
  a.selectAll();
  QTest::keySequence(&a, QKeySequence::Paste);
  EXPECT_EQ(a.text(), QStringLiteral("12"));
  EXPECT_EQ(dialogs.Texts().size(), 1);
  // 粘贴 in the right-click menu is checked the same way.
  const auto pasteFromMenu = [&] {
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), a.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&a, &event);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
      if (action->text().endsWith(QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText))) paste = action;
    ASSERT_NE(paste, nullptr);
    ASSERT_TRUE(paste->isEnabled());
    paste->trigger();
    menu->close();
  };
  dialogs.Clear();
  QApplication::clipboard()->setText(QStringLiteral("7654321"));
  a.selectAll();
  pasteFromMenu();
  EXPECT_EQ(dialogs.Texts(), QStringList{QStringLiteral("备注最多5个字符")});
  EXPECT_EQ(a.text(), QStringLiteral("12"));
  QApplication::clipboard()->setText(QStringLiteral("345"));
  a.setCursorPosition(2);
  a.deselect();
  pasteFromMenu();
  EXPECT_EQ(a.text(), QStringLiteral("12345"));
  EXPECT_EQ(dialogs.Texts().size(), 1);
}
