/*
 * Builds a modal dialog with a question above radio buttons and hands back the text of the picked
 * one. ShowVoteDialog sets the question, the options and the callback before FormInit, because
 * FormInit is what turns the two texts into widgets. VoteClick then stores the checked button's
 * text and accepts. The caller's Answer is written only on mrOk, so it keeps its old value after a
 * cancel.
 */
#include "actions/widgets/sys_survey_vote_gaf_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfrm_sys_survey_vote_gaf::Tfrm_sys_survey_vote_gaf(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle(QStringLiteral("投票"));
  setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  pnl_question = new QWidget(this);
  pnl_question->setFixedHeight(QuestionHeight);
  auto* top = new QVBoxLayout(pnl_question);
  top->setContentsMargins(10, 8, 10, 4);
  lbl_question = new QLabel(pnl_question);
  lbl_question->setObjectName(QStringLiteral("lbl_question"));
  lbl_question->setWordWrap(true);
  QFont bold = lbl_question->font();
  bold.setBold(true);
  lbl_question->setFont(bold);
  top->addWidget(lbl_question);
  layout->addWidget(pnl_question);
  pnl_option = new QWidget(this);
  pnl_option->setObjectName(QStringLiteral("pnl_option"));
  layout->addWidget(pnl_option, 1);
  pnl_button = new QWidget(this);
  pnl_button->setFixedHeight(ButtonHeight);
  auto* buttons = new QHBoxLayout(pnl_button);
  buttons->setContentsMargins(10, 6, 10, 6);
  btn_query = new QPushButton(QStringLiteral("查看"), pnl_button);
  btn_query->setToolTip(QStringLiteral("查看投票结果"));
  btn_query->hide();
  connect(btn_query, &QPushButton::clicked, this, [this] {
    if (FOnQuery) FOnQuery();
  });
  buttons->addWidget(btn_query);
  buttons->addStretch(1);
  btn_vote = new QPushButton(QStringLiteral("投票"), pnl_button);
  btn_vote->setObjectName(QStringLiteral("btn_vote"));
  btn_vote->setDefault(true);
  connect(btn_vote, &QPushButton::clicked, this, [this] { VoteClick(); });
  btnCancel = new QPushButton(QStringLiteral("取消"), pnl_button);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });
  buttons->addWidget(btn_vote);
  buttons->addWidget(btnCancel);
  layout->addWidget(pnl_button);
  resize(360, DesignedHeight);
}

void Tfrm_sys_survey_vote_gaf::FormInit() {
  lbl_question->setText(FQuestion);
  // Buttons of an earlier call are deleted first, so FormInit can run again with other options.
  qDeleteAll(FButtons);
  FButtons.clear();
  for (const QString& line : FOption.split(QLatin1Char('\n'))) {
    const QString text = line.trimmed();
    if (text.isEmpty()) continue;
    auto* button = new QRadioButton(text, pnl_option);
    // The button is appended after the move, so the size is its zero-based index: tops of 10, 30,
    // 50 and so on.
    button->move(15, 10 + 20 * int(FButtons.size()));
    button->adjustSize();
    FButtons << button;
  }
  const int needed = 20 * (int(FButtons.size()) + 1);
  // 200 is the option area at the designed size, 300 - 60 - 40. Nine options need 20 * 10 = 200
  // and fit; ten need 220, which makes the dialog 60 + 220 + 40 = 320 high.
  if (needed > 200) resize(width(), pnl_question->height() + needed + pnl_button->height());
}

void Tfrm_sys_survey_vote_gaf::VoteClick() {
  for (QRadioButton* b : FButtons)
    if (b->isChecked()) {
      // This is the trimmed option line, so two identical lines give the same answer.
      FAnswer = b->text();
      accept();
      return;
    }
  VelDialogs::ShowInfo(QStringLiteral("请选择一个答案"));
}

int ShowVoteDialog(const QString& Question, const QString& Options, QString& Answer, TOperation OnQuery) {
  Tfrm_sys_survey_vote_gaf dialog;
  dialog.SetQuestion(Question);
  dialog.SetOption(Options);
  dialog.SetOnQuery(std::move(OnQuery));
  dialog.FormInit();
  const int result = VelDialogs::ExecModal(&dialog);
  if (result == mrOk) Answer = dialog.Answer();
  return result;
}
