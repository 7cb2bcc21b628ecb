// The phrase list popup and the glossary edit on real widgets: ticking,
// accepting and cancelling, merging ticked phrases with typed text, the
// phrase list, the new-phrase button and the required check.
#include "ControlsTestForm.h"
#include "VelTestDialogs.h"
#include "controls/VelGlossaryEdit.h"
#include "controls/VelGsy.h"

#include <QListWidget>

namespace {

// Takes the place of the edit that owns the popup; the popup reports its closing through CloseUp,
// with true for accepting.
struct TRecordingCombo : IComboEdit {
  void CloseUp(bool Accept) override { Closes.push_back(Accept); }
  std::vector<bool> Closes;
};

// Sets the check state on the list item directly, without a click. The row must exist, because
// item() returns null for one out of range.
void Tick(TGlossary& g, int row, bool on = true) { g.List()->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked); }

TEST(PhrasePopupTest, TicksMakeTheValue) {
  TControlsTestForm form;
  // Declared before the popup so that it is destroyed after it, as the popup is given its address.
  TRecordingCombo combo;
  TPopupGlossary p(&form, &combo);
  for (const char* s : {"A", "B", "C"}) p.AddItems(QString::fromUtf8(s), QString());
  EXPECT_EQ(p.GloCount(), 3);
  // With nothing ticked the popup gives an empty text, whereas the edit's own value is an invalid
  // QVariant when empty.
  EXPECT_EQ(p.GetValue(), QVariant(QString()));
  Tick(p, 1);
  Tick(p, 2);
  EXPECT_EQ(p.GetValue(), QVariant(QStringLiteral("B,C")));
  // Setting a value replaces the earlier ticks, so B goes. Phrases match without regard to case or
  // blanks around the commas, and the value read back has the list's spelling.
  p.SetValue(QStringLiteral("a, c"));
  EXPECT_EQ(p.GetValue(), QVariant(QStringLiteral("A,C")));
  // a phrase with a blank ticks again from its own value
  p.AddItems(QStringLiteral("red car"), QString());
  p.SetValue(QStringLiteral("red car"));
  EXPECT_EQ(p.List()->item(3)->checkState(), Qt::Checked);
  // only the flag 选中 ticks a new phrase
  p.AddItems(QStringLiteral("D"), QStringLiteral("选中"));
  p.AddItems(QStringLiteral("E"), QStringLiteral("x"));
  EXPECT_EQ(p.List()->item(4)->checkState(), Qt::Checked);
  EXPECT_EQ(p.List()->item(5)->checkState(), Qt::Unchecked);
  // the panel's sizes and keys
  EXPECT_EQ(p.OkKey()->Caption, QStringLiteral("确定"));
  EXPECT_EQ(p.CancelKey()->Caption, QStringLiteral("取消"));
  EXPECT_EQ(p.OkKey()->pos() - p.CancelKey()->pos(), QPoint(139 - 92, 0));
  // The inner panel is a fixed 184 by 151, and the border is added on both sides.
  EXPECT_EQ(p.size(), QSize(184 + 2 * p.BorderWidth(), 151 + 2 * p.BorderWidth()));
  EXPECT_FALSE(p.IsOkRelabelled());
  p.ClearItems();
  EXPECT_EQ(p.GloCount(), 0);
}

TEST(PhrasePopupTest, CancelGivesBackTheOldValueForThatCloseOnly) {
  TControlsTestForm form;
  std::vector<QVariant> delivered;
  // Reads the value during CloseUp itself, the moment an edit would fetch it. A read after the
  // close could miss a value that is given back for that call alone.
  struct TReader : IComboEdit {
    TPopupGlossary* P = nullptr;
    std::vector<QVariant>* Out = nullptr;
    void CloseUp(bool) override { Out->push_back(P->GetValue()); }
  } reader;
  reader.Out = &delivered;
  TPopupGlossary q(&form, &reader);
  for (const char* s : {"A", "B"}) q.AddItems(QString::fromUtf8(s), QString());
  // The popup needs the reader in its constructor, so the pointer back can be set only now, before
  // anything closes the popup.
  reader.P = &q;
  q.SetValue(QStringLiteral("A"));
  Tick(q, 1);
  // B is ticked by now, yet cancelling delivers "A", the value set before the tick. The same steps
  // are then repeated with Enter and must deliver "A,B", which shows that the cancel has left
  // nothing behind.
  q.CancelKey()->click();
  q.SetValue(QStringLiteral("A"));
  Tick(q, 1);
  q.ProcessKey(u'\r');
  ASSERT_EQ(delivered.size(), 2u);
  EXPECT_EQ(delivered[0], QVariant(QStringLiteral("A")));
  EXPECT_EQ(delivered[1], QVariant(QStringLiteral("A,B")));
  // the wheel moves the highlight in its own direction
  q.List()->setCurrentRow(0);
  QWheelEvent down(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  // Wheel events of a scrolling widget are handled through its viewport, so the event goes there
  // and not to the list.
  QApplication::sendEvent(q.List()->viewport(), &down);
  EXPECT_EQ(q.List()->currentRow(), 1);
}

TEST(GlossaryEditTest, AcceptingMergesTicksWithTypedText) {
  // Ticks decide about phrases in the list, while typed words outside it are kept. For "A,B,x"
  // with only B ticked, A is removed, B and x stay where they are: "B,x". Newly ticked phrases go
  // to the end, as in "x,A,B". A blank doesn't split a text, so "red car" survives whole.
  struct {
    QString Text;
    QStringList Ticked;
    QString Result;
  } cases[] = {
      {"x", {"A", "B"}, "x,A,B"},
      {"A,B,x", {"B"}, "B,x"},
      {"", {"A", "C"}, "A,C"},
      {"red car", {}, "red car"},
  };
  for (const auto& c : cases) {
    TControlsTestForm form;
    TVelGlossaryEdit e(&form);
    for (const char* s : {"A", "B", "C"}) EXPECT_TRUE(e._AddItems(QString::fromUtf8(s)));
    ASSERT_TRUE(form.ShowActive());
    ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
    e.Set_Value(c.Text);
    e.DropDown();
    ASSERT_TRUE(e.GlossaryVisible());
    TPopupGlossary* p = e.GetPopupGlossary();
    // Every row is set one way or the other, so the outcome doesn't depend on what opening the
    // popup has ticked from the text.
    for (int i = 0; i < p->GloCount(); ++i)
      p->List()->item(i)->setCheckState(c.Ticked.contains(p->List()->item(i)->text()) ? Qt::Checked : Qt::Unchecked);
    // The key goes to the edit, which has the focus, and the edit must pass the acceptance on to
    // the popup.
    QTest::keyClick(&e, Qt::Key_Return);
    EXPECT_FALSE(e.GlossaryVisible());
    EXPECT_EQ(e.GetText(), c.Result) << c.Text.toStdString();
    EXPECT_EQ(e._Value(), c.Result.isEmpty() ? QVariant() : QVariant(c.Result));
  }
}

TEST(GlossaryEditTest, EscapeKeepsTheValue) {
  TControlsTestForm form;
  TVelGlossaryEdit e(&form);
  e._AddItems(QStringLiteral("A"));
  e._AddItems(QStringLiteral("B"));
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
  e.Set_Value(QStringLiteral("A"));
  e.DropDown();
  Tick(*e.GetPopupGlossary(), 1);
  QTest::keyClick(&e, Qt::Key_Escape);
  EXPECT_FALSE(e.GlossaryVisible());
  EXPECT_EQ(e.GetText(), QStringLiteral("A"));
}

TEST(GlossaryEditTest, PhraseListNewButtonAndRequiredCheck) {
  TVelDialogRecorder dialogs;
  TControlsTestForm form;
  TVelGlossaryEdit e(&form);
  EXPECT_TRUE(e._AddItems(QStringLiteral("A"), QStringLiteral("选中并且很长的标记")));
  // The flag has nine characters and is cut to eight. It begins with 选中 but isn't equal to it, so
  // A is not ticked and the text below is still empty.
  EXPECT_EQ(e.PhraseFlag(0).size(), 8);
  // Blanks at the ends and case are ignored when looking for duplicates, so this counts as A
  // again: the call returns false and the list stays as it was.
  EXPECT_FALSE(e._AddItems(QStringLiteral("  a ")));
  EXPECT_EQ(e.Phrases(), QStringList{QStringLiteral("A")});
  // a ticked phrase becomes the value of an editable edit
  EXPECT_EQ(e.GetText(), QString());
  EXPECT_TRUE(e._AddItems(QStringLiteral("B"), QStringLiteral("选中")));
  EXPECT_EQ(e.GetText(), QStringLiteral("B"));
  e._ClearItems();
  EXPECT_TRUE(e.Phrases().isEmpty());
  EXPECT_FALSE(e._Value().isValid());
  TVelGlossaryEdit ro(&form);
  ro.Set_Value(QStringLiteral("kept"));
  ro.SetReadOnly(true);
  // Clearing the phrases also empties an editable edit, as seen above, but must not touch the
  // value of a read-only one.
  ro._ClearItems();
  EXPECT_EQ(ro.GetText(), QStringLiteral("kept"));

  int raised = 0;
  e.Set_OnNewItemsEvent([&](QObject*) { ++raised; });
  e.Set_NewButtonVisible(true);
  e.Set_NewButtonHelpStr(QStringLiteral("新增词条"));
  EXPECT_TRUE(e._NewButtonVisible());
  EXPECT_EQ(e._NewButtonHelpStr(), QStringLiteral("新增词条"));
  ASSERT_TRUE(form.ShowActive());
  ASSERT_TRUE(TControlsTestForm::FocusOn(&e));
  QTest::keyClick(&e, Qt::Key_Insert);
  EXPECT_EQ(raised, 1);

  e._EditLabel()->SetCaption(QStringLiteral("标签"));
  // The edit is empty since _ClearItems, so the required check fails and puts the label's caption
  // in front of its message.
  EXPECT_FALSE(e._Validity());
  ASSERT_EQ(dialogs.Messages().size(), 1u);
  EXPECT_EQ(dialogs.Messages()[0].Text, QStringLiteral("标签：不允许为空！"));
  EXPECT_EQ(dialogs.Messages()[0].Title, QStringLiteral("提示"));
  // True means that an empty value is allowed, not that the edit is to be emptied; the same empty
  // edit now passes.
  e.Set_Empty(true);
  EXPECT_TRUE(e._Validity());
}

}  // namespace
