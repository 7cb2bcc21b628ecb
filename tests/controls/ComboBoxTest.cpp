// The combo boxes on real widgets: items with integer values, _Value in
// both directions, type-ahead on the fixed clock, keyboard moves, sorting,
// the required check and the caption.
#include "ControlsTestForm.h"
#include "VelTestClock.h"
#include "VelTestDialogs.h"
#include "controls/VelCustomCombo.h"

#include <QLineEdit>

namespace {

// Exercises the combo box through its program interface and through real key presses on a shown
// form. Most tests build a form with one combo, fill it and compare index, text and value after
// each step, since these three must stay in agreement. Keyboard tests need the form active and the
// combo focused before the first key. Here A gets index 0 with value 10, and B index 1 with value
// 20.
void FillAB(TVelComboBox& c) {
  c.Items()->_Add(QStringLiteral("A"), 10);
  c.Items()->_Add(QStringLiteral("B"), 20);
}

TEST(ComboBoxTest, ValueWriteTable) {
  // The type of the variant decides, not only its number: 20 as an int or a string selects B,
  // while the same 20 as a qint64 is refused. A refused or unknown value leaves the selection
  // alone, whereas null and an invalid variant clear it to -1.
  struct {
    QVariant Value;
    int Index;       // expected index after the write, from B selected
    QString Error;   // expected error text, empty for none
  } cases[] = {
      {20, 1, {}},
      {QStringLiteral("20"), 1, {}},
      {10, 0, {}},
      {30, 1, {}},  // unknown value: no change
      {QStringLiteral("x"), 1, QStringLiteral("Data Conver Error!")},
      {1.5, 1, QStringLiteral("DataType Not Support!")},
      {true, 1, QStringLiteral("DataType Not Support!")},
      {qint64(20), 1, QStringLiteral("DataType Not Support!")},
      {VarNull(), -1, {}},
      {QVariant(), -1, {}},
  };
  // Form and combo are new for each case, so no case inherits the selection of the one before.
  for (const auto& c : cases) {
    TControlsTestForm form;
    TVelComboBox combo(&form);
    FillAB(combo);
    combo.SetItemIndex(1);
    QString error;
    try {
      combo.Set_Value(c.Value);
    } catch (const EVelError& e) {
      error = e.Message();
    }
    EXPECT_EQ(error, c.Error) << c.Value.toString().toStdString();
    EXPECT_EQ(combo.ItemIndex(), c.Index) << c.Value.toString().toStdString();
    // The text has to follow the index, and is empty when nothing is selected.
    EXPECT_EQ(combo.Text(), c.Index < 0 ? QString() : combo.itemText(c.Index));
  }
}

TEST(ComboBoxTest, ValueReadAndItemErrors) {
  TControlsTestForm form;
  TVelComboBox combo(&form);
  EXPECT_FALSE(combo._Value().isValid());
  // This item takes index 0 and moves A to 1 and B to 2, which explains the indexes below. Its
  // value 0 reads back as invalid, just like no selection.
  combo.Items()->_Add(QStringLiteral("零"), 0);
  FillAB(combo);
  EXPECT_EQ(combo.Items()->_ValuesCount(), 3);
  EXPECT_FALSE(combo._Value().isValid());  // nothing selected
  combo.SetItemIndex(0);
  EXPECT_FALSE(combo._Value().isValid());  // value 0
  combo.SetItemIndex(2);
  EXPECT_EQ(combo._Value(), QVariant(20));
  EXPECT_EQ(combo.Items()->_GetValueIndex(10), 1);
  EXPECT_EQ(combo.Items()->_GetValueIndex(99), -1);
  // Index -1 quietly yields 0, but an index past the end, such as 5 with three items, throws.
  EXPECT_EQ(combo.Items()->GetValueAt(-1), 0);
  try {
    combo.Items()->GetValueAt(5);
    // Reached only if the call above did not throw, which would otherwise go unnoticed.
    ADD_FAILURE();
  } catch (const EVelListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("List index out of bounds (5)"));
  }
  EXPECT_THROW(combo.Items()->Objects(7), EVelListError);
  try {
    combo.Items()->Insert(9, QStringLiteral("x"));
    ADD_FAILURE();
  } catch (const EOutOfResources& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Unable to insert a line"));
  }
  // The search ignores capitals: "b" finds the item B.
  EXPECT_EQ(combo.Items()->IndexOf(QStringLiteral("b")), 2);
  // clearing the items keeps the edit text
  combo.Set_Prompt(QStringLiteral("typed"));
  combo.Items()->Clear();
  EXPECT_EQ(combo.count(), 0);
  EXPECT_EQ(combo.Text(), QStringLiteral("typed"));
  combo.Items()->_ClearValue();
  EXPECT_EQ(combo.Items()->_ValuesCount(), 0);
  // A negative length is stored as 0.
  combo.SetMaxLength(-5);
  EXPECT_EQ(combo.MaxLength(), 0);
}

TEST(ComboBoxTest, ValueChangedOnUserSelection) {
  TControlsTestForm form;
  TVelComboBox combo(&form);
  FillAB(combo);
  combo.SetStyle(csDropDownList);
  combo.SetAutoComplete(true);
  std::vector<QVariant> seen;
  combo.Set_OnValueChanged([&](QObject*, const QVariant& v) { seen.push_back(v); });
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&combo));
  // In the list style a letter key selects the matching item, so B moves the index to 1 and the
  // handler receives its value 20, not its index.
  QTest::keyClick(&combo, Qt::Key_B);
  EXPECT_EQ(combo.ItemIndex(), 1);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], QVariant(20));
  // a value written by the program is no user change
  combo.Set_Value(10);
  EXPECT_EQ(seen.size(), 1u);
}

TEST(ComboBoxTest, TypeAheadPausesOnTheClock) {
  // The clock stands still between keys, so the pauses are exact and do not depend on the
  // machine's speed.
  TVelFixedClock clock(2026, 3, 1, 9, 0, 0);
  TControlsTestForm form;
  TVelComboBox combo(&form);
  for (const char* s : {"Apple", "Banana", "Berry", "Cherry"}) combo.Items()->Add(QString::fromUtf8(s));
  combo.SetStyle(csDropDownList);
  combo.SetAutoComplete(true);
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&combo));
  const QDateTime t0(QDate(2026, 3, 1), QTime(9, 0, 0));
  QTest::keyClick(&combo, Qt::Key_B);
  EXPECT_EQ(combo.Text(), QStringLiteral("Banana"));
  // 499 ms is still within the pause, so E joins the B before it and the search is for "be".
  // Together with the next step this pins the limit: 499 ms continues, 500 ms starts afresh.
  clock.Set(t0.addMSecs(499));
  QTest::keyClick(&combo, Qt::Key_E);  // "be"
  EXPECT_EQ(combo.Text(), QStringLiteral("Berry"));
  clock.Set(t0.addMSecs(999));  // 500 ms after the last key
  QTest::keyClick(&combo, Qt::Key_C);  // "c" alone
  EXPECT_EQ(combo.Text(), QStringLiteral("Cherry"));
  // No time has passed since C, so the letters join.
  QTest::keyClick(&combo, Qt::Key_A);  // "ca": no item, selection stays
  EXPECT_EQ(combo.Text(), QStringLiteral("Cherry"));
  // After five seconds the failed "ca" is forgotten and A searches alone.
  clock.Set(t0.addSecs(5));
  QTest::keyClick(&combo, Qt::Key_A);
  EXPECT_EQ(combo.Text(), QStringLiteral("Apple"));
}

TEST(ComboBoxTest, EditStyleCompletesTypedText) {
  TControlsTestForm form;
  TVelComboBox combo(&form);
  combo.Items()->Add(QStringLiteral("Banana"));
  combo.SetAutoComplete(true);
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&combo));
  // The typed letters keep their case and the rest of Banana is appended as selected text, giving
  // "banana" with "nana" selected. The next key therefore replaces the appended part only.
  QTest::keyClicks(&combo, QStringLiteral("ba"));
  EXPECT_EQ(combo.Text(), QStringLiteral("banana"));
  EXPECT_EQ(combo.SelText(), QStringLiteral("nana"));
  // typing over the completed part goes on with the typed letters
  QTest::keyClick(&combo, Qt::Key_X);
  EXPECT_EQ(combo.Text(), QStringLiteral("bax"));
}

TEST(ComboBoxTest, KeyboardMovesAndFocusColour) {
  TControlsTestForm form;
  QLineEdit before(&form);
  TVelComboBox combo(&form);
  QLineEdit after(&form);
  combo.move(0, 40);
  after.move(0, 80);
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&combo));
  EXPECT_EQ(combo.Color(), clVelFocusColor);
  QTest::keyClick(&combo, Qt::Key_Return);
  EXPECT_TRUE(after.hasFocus());
  EXPECT_EQ(combo.Color(), clVelWindow);
  // The previous key took the focus away, so the combo has to get it back before the next one.
  ASSERT_TRUE(TControlsTestForm::FocusOn(&combo));
  QTest::keyClick(&combo, Qt::Key_Up, Qt::ControlModifier);
  EXPECT_TRUE(before.hasFocus());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&combo));
  QTest::keyClick(&combo, Qt::Key_Down, Qt::ControlModifier);
  EXPECT_TRUE(after.hasFocus());
}

TEST(ComboBoxTest, SortingAndStyleKeepItemsAndSelection) {
  TControlsTestForm form;
  TVelComboBox combo(&form);
  for (const char* s : {"c", "A", "b"}) combo.Items()->Add(QString::fromUtf8(s));
  combo.SetItemIndex(0);
  // Sorting ignores capitals and the selection follows its text: c moves from index 0 to 2, and to
  // 3 once B2 is inserted before it.
  combo.SetSorted(true);
  EXPECT_EQ(combo.Items()->ToStringList(), (QStringList{"A", "b", "c"}));
  EXPECT_EQ(combo.Text(), QStringLiteral("c"));
  combo.Items()->Add(QStringLiteral("B2"));
  EXPECT_EQ(combo.Items()->ToStringList(), (QStringList{"A", "b", "B2", "c"}));
  combo.SetStyle(csDropDownList);
  EXPECT_EQ(combo.Text(), QStringLiteral("c"));
  EXPECT_EQ(combo.count(), 4);
  // Changing the style there and back must lose neither the items nor the selected index.
  combo.SetStyle(csDropDown);
  EXPECT_EQ(combo.ItemIndex(), 3);
  QFont f = combo.font();
  f.setPixelSize(20);
  combo.setFont(f);
  EXPECT_EQ(combo.ItemIndex(), 3);
  // The item height stays at 13 although the font is now 20 pixels high.
  EXPECT_EQ(combo.ItemHeight(), 13);
}

TEST(ComboBoxTest, RequiredCheckCaptionAndNeighbours) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelComboBox combo(&form);
  combo._EditLabel()->SetCaption(QStringLiteral("类别"));
  ASSERT_TRUE(form.ShowActive());
  // An empty combo fails the check, shows one message that starts with its caption, and takes the
  // focus.
  EXPECT_FALSE(combo._Validity());
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, QStringLiteral("类别：不允许为空！"));
  EXPECT_EQ(dialogs.Messages()[0].Title, QStringLiteral("提示"));
  EXPECT_TRUE(combo.hasFocus());
  // Once empty is allowed the same combo passes, and the caption changes colour to show it.
  combo.Set_Empty(true);
  EXPECT_TRUE(combo._Validity());
  EXPECT_EQ(combo._EditLabel()->palette().color(QPalette::WindowText), VelColorToQColor(clVelEmptyAllowed));
  // the caption sits left of the combo, centred
  combo.SetBounds(100, 50, 145, 25);
  // The caption ends 3 pixels before the combo: a caption 30 pixels wide would start at 67.
  EXPECT_EQ(combo._EditLabel()->x(), 100 - combo._EditLabel()->width() - 3);
  // enabled changes reach the neighbours and the caption
  std::vector<bool> states;
  QObject::connect(&combo, &TVelCustomEComboBox::EnabledChanged, [&](bool e) { states.push_back(e); });
  // The argument is the enabled state, contrary to the name: false disables the combo and its
  // caption, true enables both.
  combo.Set_Disable(false);
  EXPECT_FALSE(combo.isEnabled());
  EXPECT_FALSE(combo._EditLabel()->isEnabled());
  combo.Set_Disable(true);
  // One signal for each change, in order, carrying the new enabled state.
  EXPECT_EQ(states, (std::vector<bool>{false, true}));
}

}  // namespace

