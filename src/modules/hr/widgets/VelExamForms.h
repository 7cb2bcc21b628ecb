#pragma once
// Exams on the desktop.
//
// - Tsel_test_test (考试 of 考试安排): the password dialog
//   Tfrm_sel_validate_password ("密码") sends the typed password with
//   GetQuestions; a refusal is shown and the dialog stays; the questions
//   go to the exam window Tfrm_sel_exam ("考试").
// - Tfrm_sel_exam: one question at a time with its answer area, a clock
//   per question and one for the paper; 交卷 sends the answers with
//   HandPaper, which the business server scores.
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionButton.h"

#include <QList>
#include <functional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimer;
class QWidget;
class TVelRichEditor;

class TVelQuestionInfo {
public:
  qint64 Rid = 0;
  QString Kind;
  QString QuestionType;
  int LimitTime = 0;
  QString Content;
  QByteArray Image;
  QString AnswerItem;
  QString Answer;
  QString LastChoose;
  // The options' answer texts (empty for malformed XML).
  QStringList Options() const;
};

class Tfrm_sel_validate_password : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_sel_validate_password(QWidget* parent = nullptr);
  void SetPrompt(const QString& Prompt);
  QLabel* lbl_password = nullptr;
  QLineEdit* edt_password = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
  // Asked on 确定 with the typed password: the refusal, empty to close.
  std::function<QString(const QString&)> OnCheck;
};

class Tfrm_sel_exam : public TVelDialogForm {
  Q_OBJECT

public:
  // Pictures larger than these are not shown.
  static constexpr qint64 kMaxImageBytes = qint64(10) << 20;
  static constexpr int kMaxImageSide = 4096;

  explicit Tfrm_sel_exam(QWidget* parent = nullptr);
  ~Tfrm_sel_exam() override;

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  QList<TVelQuestionInfo> Questions;
  int QuestionIndex = 0;
  int LimitTime = 0;
  int RemainTime = 0;
  int TotalRemainTime = 0;
  bool HandedPaper = false;

  TVelRichEditor* re_content = nullptr;
  QLabel* img_content = nullptr;
  QWidget* pnl_answer = nullptr;
  QPushButton* btn_prior = nullptr;
  QPushButton* btn_next = nullptr;
  QLabel* pnl_total_time = nullptr;
  QLabel* pnl_time = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_exit = nullptr;
  QTimer* tm_timer = nullptr;
  QTimer* tm_total = nullptr;
  // The answer controls of the shown question.
  QPlainTextEdit* mmo_answer = nullptr;
  TVelRichEditor* re_answer = nullptr;
  QList<QAbstractButton*> AnswerButtons;
  QPushButton* btn_next_choice = nullptr;

  // The questions as GetQuestions answers them.
  void SetQuestions(const TVelRecordsetPtr& Rows);
  // Shows the first question and starts the paper clock ("iTime" minutes).
  void FormInit();
  void ShowQuestion();
  // The shown question's answer as its area holds it.
  QString CollectAnswer() const;
  void QuestionTick();
  void TotalTick();
  // Hands the paper in (after the question when Ask); true when the
  // server took it.
  bool HandIn(bool Ask);

protected:
  void closeEvent(QCloseEvent* E) override;
  void reject() override { close(); }

private:
  void StoreAnswer();
  void Move(int Step);
  void NextChoice();
  void ShowQuestionClock();
  void BuildAnswerArea(TVelQuestionInfo& Q);
};

class Tsel_test_test : public TVelActionButton {
  VEL_CLASS(Tsel_test_test, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

// "%.2d:%.2d" of a number of seconds.
QString VelExamClock(int Seconds);

void RegisterExamClasses();
