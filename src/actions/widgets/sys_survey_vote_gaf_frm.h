#pragma once
// "投票": the question of a survey above one option button per answer.
// "投票" takes the chosen answer ("请选择一个答案" without one), "取消"
// closes. The option buttons sit 15 pixels from the left, 20 pixels apart;
// from ten options on the dialog grows to hold them all.
#include "core/utl_public.h"

#include <QDialog>
#include <QList>

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

class Tfrm_sys_survey_vote_gaf : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_survey_vote_gaf(QWidget* AOwner = nullptr);

  QString Question() const { return FQuestion; }
  void SetQuestion(const QString& Value) { FQuestion = Value; }
  // The answers, one per line.
  QString Option() const { return FOption; }
  void SetOption(const QString& Value) { FOption = Value; }
  QString Answer() const { return FAnswer; }
  // What "查看" would run (the button stays hidden).
  const TOperation& OnQuery() const { return FOnQuery; }
  void SetOnQuery(TOperation Value) { FOnQuery = std::move(Value); }

  // The question shown and one option button per non-blank trimmed line.
  void FormInit();
  // "投票": the first chosen option becomes Answer and the dialog closes
  // with OK; none chosen: "请选择一个答案" and the dialog stays.
  void VoteClick();

  QLabel* QuestionLabel() const { return lbl_question; }
  QWidget* OptionPanel() const { return pnl_option; }
  QWidget* ButtonPanel() const { return pnl_button; }
  QWidget* QuestionPanel() const { return pnl_question; }
  const QList<QRadioButton*>& OptionButtons() const { return FButtons; }
  QPushButton* VoteButton() const { return btn_vote; }
  QPushButton* CancelButton() const { return btnCancel; }
  QPushButton* QueryButton() const { return btn_query; }

  // The designed client height and the parts' heights.
  static constexpr int DesignedHeight = 300;
  static constexpr int QuestionHeight = 60;
  static constexpr int ButtonHeight = 40;

private:
  QString FQuestion;
  QString FOption;
  QString FAnswer;
  TOperation FOnQuery;
  QWidget* pnl_question;
  QLabel* lbl_question;
  QWidget* pnl_option;
  QWidget* pnl_button;
  QPushButton* btn_vote;
  QPushButton* btnCancel;
  QPushButton* btn_query;
  QList<QRadioButton*> FButtons;
};

// Shows the dialog modally; on OK Answer is the chosen answer. Answers the
// modal result.
int ShowVoteDialog(const QString& Question, const QString& Options, QString& Answer, TOperation OnQuery);
