/*
 * Checks that an answer is kept for later calls only when the check box was ticked, and that
 * message ids go by the text without regard to capitals. BoxAnswer builds a handler that plays the
 * user; the recorder holds it until Show opens a box, and the shared counter tells whether a box
 * really appeared.
 */
#include "VelTestDialogs.h"
#include "actions/widgets/VelMessageBox.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

// How the user answers: 是, 否 or Esc, with "不再提示" ticked or not.
enum class TBoxAnswer { Yes, No, Esc };

// The counter is captured by reference, so it must outlive the queued handler.
std::function<int(QObject*)> BoxAnswer(TBoxAnswer a, bool tick, int& shown) {
  return [a, tick, &shown](QObject* o) {
    auto* box = qobject_cast<Tfrm_sys_message_box*>(o);
    EXPECT_NE(box, nullptr);
    if (!box) return 2;
    ++shown;
    EXPECT_EQ(box->windowTitle(), QStringLiteral("信息"));
    box->NoMoreCheck->setChecked(tick);
    if (a == TBoxAnswer::Yes) box->YesButton->click();
    if (a == TBoxAnswer::No) box->NoButton->click();
    if (a == TBoxAnswer::Esc) box->reject();
    return box->result();
  };
}

}  // namespace

TEST(MessageBox, AnswersAreRememberedOnlyWhenTicked) {
  struct TCase {
    TBoxAnswer answer;
    bool tick;
    int expected;
  };
  for (const TCase& t : {TCase{TBoxAnswer::Yes, false, 1}, TCase{TBoxAnswer::No, false, 2}, TCase{TBoxAnswer::Esc, false, 2},
                         TCase{TBoxAnswer::Yes, true, 1}, TCase{TBoxAnswer::No, true, 2}, TCase{TBoxAnswer::Esc, true, 2}}) {
    TVelDialogRecorder dialogs;
    // A new box for each case, so no remembered answer carries over.
    TVelMessageBox box;
    int shown = 0;
    const int id = box.GetMessageId(QStringLiteral("当前记录已经存在，是否需要覆盖？"));
    dialogs.QueueModal(BoxAnswer(t.answer, t.tick, shown));
    EXPECT_EQ(box.Show(id, QStringLiteral("当前记录已经存在，是否需要覆盖？"), mbiQuestion), t.expected);
    // The second question: asked again unless ticked (then the same answer
    // at once); the user says 是 this time.
    if (!t.tick) dialogs.QueueModal(BoxAnswer(TBoxAnswer::Yes, false, shown));
    // For No with the tick, the second call gives 2 with one box shown; without it, the new Yes
    // gives 1 and two boxes were shown.
    EXPECT_EQ(box.Show(id, QStringLiteral("当前记录已经存在，是否需要覆盖？")), t.tick ? t.expected : 1);
    EXPECT_EQ(shown, t.tick ? 1 : 2);
    // Another message is asked on its own.
    dialogs.QueueModal(BoxAnswer(TBoxAnswer::No, false, shown));
    EXPECT_EQ(box.Show(box.GetMessageId(QStringLiteral("另一个问题")), QStringLiteral("另一个问题")), 2);
  }
}

TEST(MessageBox, IdsIgnoreCapitals) {
  TVelMessageBox box;
  EXPECT_EQ(box.GetMessageId(QStringLiteral("Record exists")), 0);
  EXPECT_EQ(box.GetMessageId(QStringLiteral("other")), 1);
  EXPECT_EQ(box.GetMessageId(QStringLiteral("RECORD EXISTS")), 0);
}
