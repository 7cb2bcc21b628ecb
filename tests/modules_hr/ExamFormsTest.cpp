// The exam window on the demo suite (both engines): the question clock and
// the paper clock as they tick, the numeric fill-in's keys, 下一选择, and a
// hand-in the server refuses, after which closing asks again.
#include "VelTestDemoSession.h"
#include "modules/hr/widgets/VelExamForms.h"
#include "modules/hr/widgets/VelHrClasses.h"
#include "platform/ado/VelConnection.h"
#include "runtime/widgets/VelRuntimeClasses.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Drives the exam window by calling its tick functions and buttons directly, so minutes of exam
// time pass without waiting. Paper() builds the questions, which are set before FormInit() shows
// the first one. From there QuestionTick() counts down one question and TotalTick() the whole
// paper, and either may move the window on without a click. HandedPaper is the state both ends
// meet in: a hand-in that works sets it, and closing asks as long as it is false.
QString XU(const char* text) { return QString::fromUtf8(text); }

// Questions as GetQuestions answers them: type, limit and options.
TVelRecordsetPtr Paper(std::initializer_list<std::tuple<const char*, int, const char*>> questions) {
  TVelRecordsetPtr rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("rid"), TVelFieldType::ftInteger);
  for (const char* f : {"sKind", "sType", "iLimitTime", "sContent", "sAnswerItem"}) rs->AddField(QString::fromLatin1(f), TVelFieldType::ftWideString, 200);
  int rid = 0;
  // Questions are numbered from 1 in the order given. The time limit is written as text, as its
  // field is a text field like the others.
  for (const auto& [type, limit, items] : questions)
    rs->AppendRecord({++rid, XU("入职"), XU(type), QString::number(limit), XU("题目"), XU(items)});
  return rs;
}

TEST(ExamClock, MinutesAndSeconds) {
  EXPECT_EQ(VelExamClock(600), QStringLiteral("10:00"));
  // 301 is 5 times 60 plus 1, and both parts are filled up to two digits. A value below zero is
  // shown as 00:00.
  EXPECT_EQ(VelExamClock(301), QStringLiteral("05:01"));
  EXPECT_EQ(VelExamClock(3), QStringLiteral("00:03"));
  EXPECT_EQ(VelExamClock(-1), QStringLiteral("00:00"));
}

TEST(ExamWindow, TheQuestionClockMovesOnAfterItsLimit) {
  Tfrm_sel_exam w;
  w.SessionParam.SetValue(QStringLiteral("sPapers"), XU("入职试卷"));
  w.SetQuestions(Paper({{"文字填空", 3, ""}, {"文字填空", 3, ""}}));
  w.FormInit();
  EXPECT_EQ(w.windowTitle(), XU("试卷名称：入职试卷，第 1 题，共 2 题"));
  EXPECT_FALSE(w.tm_total->isActive()) << "no iTime, no paper clock";
  // The first entry is the text before any tick. A limit of 3 thus shows 00:03, 00:02 and 00:01,
  // and the third tick moves on instead of showing 00:00.
  QStringList shown{w.pnl_time->text()};
  w.QuestionTick();
  shown << w.pnl_time->text();
  w.QuestionTick();
  shown << w.pnl_time->text();
  EXPECT_EQ(shown, (QStringList{XU("本题剩余时间：00:03    "), XU("本题剩余时间：00:02    "), XU("本题剩余时间：00:01    ")}));
  EXPECT_TRUE(w.pnl_time->styleSheet().contains(QStringLiteral("red")));
  EXPECT_EQ(w.QuestionIndex, 0);
  w.QuestionTick();
  EXPECT_EQ(w.QuestionIndex, 1) << "moves on 3 seconds after showing 00:03";
  EXPECT_TRUE(w.tm_timer->isActive());
  // The second question has the same limit of 3 and uses it up in the same three ticks. With no
  // question after it, the index stays and the timer stops.
  for (int i = 0; i < 3; ++i) w.QuestionTick();
  EXPECT_EQ(w.QuestionIndex, 1) << "the last question only stops";
  EXPECT_FALSE(w.tm_timer->isActive());
  EXPECT_TRUE(w.pnl_time->text().isEmpty());
  // The paper was not handed in, and closing such a window asks about it. Setting the flag leaves
  // nothing to ask.
  w.HandedPaper = true;
}

TEST(ExamWindow, NumericFillInAndNextChoice) {
  Tfrm_sel_exam w;
  w.SetQuestions(Paper({{"数字填空", 0, ""},
                        {"封闭选择", 0, "<items><item><answer>5天</answer></item><item><answer>10天</answer></item><item><answer>15天</answer></item></items>"},
                        {"多项选择", 0, "<items><item><answer>A</answer></item><item><answer>B</answer></item></items>"}}));
  w.FormInit();
  w.show();
  ASSERT_NE(w.mmo_answer, nullptr);
  // The field takes digits and one point. From "1.2.a3" the second point and the letter are
  // dropped, which leaves "1.23".
  QTest::keyClicks(w.mmo_answer, QStringLiteral("1.2.a3"));
  EXPECT_EQ(w.mmo_answer->toPlainText(), QStringLiteral("1.23"));
  w.btn_next->click();
  ASSERT_NE(w.btn_next_choice, nullptr);
  EXPECT_EQ(w.AnswerButtons.first()->text(), XU("5天"));
  // This type shows one option at a time. The first click goes from 5天 to 10天, with one more to
  // come; the second reaches 15天, the last, and turns the button off.
  w.btn_next_choice->click();
  EXPECT_TRUE(w.btn_next_choice->isEnabled());
  w.btn_next_choice->click();
  EXPECT_EQ(w.AnswerButtons.first()->text(), XU("15天"));
  EXPECT_FALSE(w.btn_next_choice->isEnabled());
  w.AnswerButtons.first()->setChecked(true);
  w.btn_next->click();
  ASSERT_EQ(w.AnswerButtons.size(), 2);
  w.AnswerButtons[0]->setChecked(true);
  w.AnswerButtons[1]->setChecked(true);
  // Each ticked option is followed by a semicolon, the last one too.
  EXPECT_EQ(w.CollectAnswer(), QStringLiteral("A;B;"));
  // Back: the answers given are shown again.
  w.btn_prior->click();
  // Going back must bring up the option that was chosen, 15天, and not start again with the first,
  // 5天.
  EXPECT_EQ(w.AnswerButtons.first()->text(), XU("15天"));
  EXPECT_TRUE(w.AnswerButtons.first()->isChecked());
  w.btn_prior->click();
  EXPECT_EQ(w.mmo_answer->toPlainText(), QStringLiteral("1.23"));
  w.HandedPaper = true;
}

class ExamFormsTest : public TVelDemoSessionTest {
protected:
  void CreateDemoSuite() override { CreateDemoCompanyRows(); }
  void RegisterClasses() override {
    RegisterRuntimeClasses();
    RegisterHrClasses();
  }
  QStringList ScriptFiles() const override {
    return {SourceDir() + XU("/data/demo/Script/功能设计-测评管理-考试安排.txt"), SourceDir() + XU("/data/demo/Script/功能设计-测评管理-测评结果.txt")};
  }
};

TEST_P(ExamFormsTest, ThePaperClockHandsInAtItsLastSecond) {
  const QVariant demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Session(demo);
  const qint64 rid = Conn().QueryValue(QStringLiteral("SELECT MIN(rid) FROM tes_arrange")).toLongLong();
  Conn().ExecuteNative(QStringLiteral("INSERT INTO tes_sitting (iArrangeId, sUserName, sStartTime) VALUES (?, ?, ?)"),
                       {rid, XU("演示用户"), QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))});
  Tfrm_sel_exam w;
  w.GlobalParam.SetStr(demo);
  w.SessionParam.SetValue(QStringLiteral("rid"), rid);
  // The paper's time is in minutes: 10 gives 600 seconds, and the clock starts at 10:00.
  w.SessionParam.SetValue(QStringLiteral("iTime"), 10);
  w.SetQuestions(Paper({{"文字填空", 0, ""}}));
  w.FormInit();
  ASSERT_TRUE(w.tm_total->isActive());
  w.TotalTick();
  EXPECT_EQ(w.pnl_total_time->text(), XU("    剩余时间：10:00"));
  // The first tick still shows the full time, so tick n shows 601 - n seconds. After tick 299 that
  // is 302, or 05:02, and tick 300 brings 05:01 and the change from blue to red.
  for (int i = 2; i < 300; ++i) w.TotalTick();
  EXPECT_EQ(w.pnl_total_time->text(), XU("    剩余时间：05:02"));
  EXPECT_TRUE(w.pnl_total_time->styleSheet().contains(QStringLiteral("blue")));
  w.TotalTick();
  EXPECT_EQ(w.pnl_total_time->text(), XU("    剩余时间：05:01"));
  EXPECT_TRUE(w.pnl_total_time->styleSheet().contains(QStringLiteral("red")));
  for (int i = 301; i < 600; ++i) w.TotalTick();
  EXPECT_EQ(w.pnl_total_time->text(), XU("    剩余时间：00:02"));
  EXPECT_FALSE(w.HandedPaper);
  // Tick 600 shows 00:01 and hands the paper in during the same call, without a question to the
  // user. The clock stops, so no later tick can hand it in again.
  w.TotalTick();
  EXPECT_EQ(w.pnl_total_time->text(), XU("    剩余时间：00:01"));
  EXPECT_TRUE(w.HandedPaper) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_FALSE(w.tm_total->isActive());
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tes_result WHERE sUserName = ?"), {XU("演示用户")}).toInt(), 1);
}

TEST_P(ExamFormsTest, ARefusedHandInIsAskedForAgainOnClosing) {
  const QVariant demo = LogOn(QStringLiteral("demo"), QStringLiteral("demo01"));
  Session(demo);
  Tfrm_sel_exam w;
  w.GlobalParam.SetStr(demo);
  w.SessionParam.SetValue(QStringLiteral("rid"), 999999);  // no such arrangement
  w.SetQuestions(Paper({{"文字填空", 0, ""}}));
  w.FormInit();
  w.show();
  // Answers the question that the hand-in button asks. The user agrees, so it is the server's
  // refusal that keeps HandedPaper false and the window open.
  Dialogs.QueueAnswer(mrYes);
  w.btn_ok->click();
  EXPECT_FALSE(w.HandedPaper);
  EXPECT_TRUE(w.isVisible());
  // Closing asks; 取消 keeps the window, 否 closes it without a hand-in.
  Dialogs.QueueAnswer(mrCancel);
  w.btn_exit->click();
  EXPECT_TRUE(w.isVisible());
  Dialogs.QueueAnswer(mrNo);
  w.btn_exit->click();
  EXPECT_FALSE(w.isVisible());
  // One question for each click on the exit button: the cancelled one must not keep the second
  // from being asked.
  EXPECT_EQ(Dialogs.Texts().count(XU("目前尚未交卷，是否需要交卷？")), 2) << Dialogs.Texts().join(u'|').toStdString();
  EXPECT_EQ(Conn().QueryValue(QStringLiteral("SELECT COUNT(*) FROM tes_result")).toInt(), 0);
}

VEL_INSTANTIATE_DB_TEST(ExamFormsTest);

}  // namespace
