/*
 * Takes a person through an exam, from the password to the score. The action asks for the password
 * until the server returns questions, then hands session and rows to the exam window and runs it
 * modally. The window shows the question at QuestionIndex and rebuilds its answer controls each
 * time; an answer lives in those controls until StoreAnswer copies it to Questions, so that must
 * come before the index changes or the paper is sent. One timer per question presses the next
 * button, another hands the paper in. HandedPaper records that the server took it and decides how
 * the window closes.
 */
#include "modules/hr/widgets/VelExamForms.h"

#include "core/VelClassRegistry.h"
#include "core/VelConfiguration.h"
#include "core/cio_tes_special.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "editors/widgets/VelRichEditor.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QBuffer>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDomDocument>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

QString XMT(const char* utf8) { return QString::fromUtf8(utf8); }

// "数字填空": digits, backspace and one "." only.
class TNumericKeys : public QObject {
public:
  // The edit is the parent as well as the text searched for an earlier point, so the filter is
  // deleted together with it.
  explicit TNumericKeys(QPlainTextEdit* Edit) : QObject(Edit), FEdit(Edit) {}
  bool eventFilter(QObject* Watched, QEvent* E) override {
    if (E->type() != QEvent::KeyPress) return QObject::eventFilter(Watched, E);
    auto* key = static_cast<QKeyEvent*>(E);
    // Returning false lets a key through to the edit, returning true swallows it. These keys carry
    // no digit but are needed for correcting a number, so they pass before the text is examined.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete || key->key() == Qt::Key_Left || key->key() == Qt::Key_Right ||
        key->key() == Qt::Key_Tab)
      return false;
    const QString text = key->text();
    if (text.size() == 1 && text[0].isDigit()) return false;
    // With "3" in the edit a point passes; with "3.1" a second one is swallowed, as are letters
    // and Enter.
    if (text == QLatin1String(".") && !FEdit->toPlainText().contains(QLatin1Char('.'))) return false;
    return true;
  }

private:
  QPlainTextEdit* FEdit;
};

}  // namespace

// 125 seconds give "02:05" and a negative count gives "00:00". Two digits are only the minimum
// width, so 6000 seconds give "100:00".
QString VelExamClock(int Seconds) {
  const int s = std::max(0, Seconds);
  return QStringLiteral("%1:%2").arg(s / 60, 2, 10, QLatin1Char('0')).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Each child element of the root is one option, whatever its tag, and its text comes from the
// child "answer". An item without that child still yields an empty text, so positions match the
// XML. A blank AnswerItem is normal for fill-in questions and is not parsed.
QStringList TVelQuestionInfo::Options() const {
  QStringList options;
  if (AnswerItem.trimmed().isEmpty()) return options;
  try {
    const QDomDocument doc = VelParseXml(AnswerItem);
    for (QDomElement item = doc.documentElement().firstChildElement(); !item.isNull(); item = item.nextSiblingElement())
      options << item.firstChildElement(QStringLiteral("answer")).text();
  } catch (const EVelError&) {
    options.clear();  // the answer area stays empty
  }
  return options;
}

// ---- the password dialog ------------------------------------------------------

Tfrm_sel_validate_password::Tfrm_sel_validate_password(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_sel_validate_password"));
  setWindowTitle(XMT("密码"));
  auto* outer = new QVBoxLayout(this);
  lbl_password = new QLabel(XMT("密码："), this);
  edt_password = new QLineEdit(this);
  edt_password->setObjectName(QStringLiteral("edt_password"));
  edt_password->setEchoMode(QLineEdit::Password);
  outer->addWidget(lbl_password);
  outer->addWidget(edt_password);
  auto* bar = new QHBoxLayout;
  bar->addStretch(1);
  btn_ok = new QPushButton(XMT("确定"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton(XMT("取消"), this);
  btn_cancel->setObjectName(QStringLiteral("btn_cancel"));
  bar->addWidget(btn_ok);
  bar->addWidget(btn_cancel);
  outer->addLayout(bar);
  connect(btn_cancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
  // OnCheck does the real work while the dialog is still open: an empty result closes it with
  // mrOk, a refusal keeps it open for another try. Without an OnCheck, any password closes it.
  connect(btn_ok, &QPushButton::clicked, this, [this] {
    const QString refusal = OnCheck ? OnCheck(edt_password->text()) : QString();
    if (refusal.isEmpty()) {
      done(mrOk);
      return;
    }
    VelDialogs::ShowInfo(refusal);
    edt_password->setFocus();
    // The refused text is selected so that the next typing replaces it.
    edt_password->selectAll();
  });
}

void Tfrm_sel_validate_password::SetPrompt(const QString& Prompt) { lbl_password->setText(Prompt); }

// ---- the exam window ---------------------------------------------------------------

Tfrm_sel_exam::Tfrm_sel_exam(QWidget* parent) : TVelDialogForm(parent) {
  setObjectName(QStringLiteral("frm_sel_exam"));
  setWindowTitle(XMT("考试"));
  resize(720, 560);
  auto* outer = new QVBoxLayout(this);
  auto* tools = new QHBoxLayout;
  btn_ok = new QPushButton(XMT("交卷"), this);
  btn_ok->setObjectName(QStringLiteral("btn_ok"));
  btn_exit = new QPushButton(XMT("关闭"), this);
  btn_exit->setObjectName(QStringLiteral("btn_exit"));
  btn_exit->setToolTip(XMT("关闭本操作画面"));
  tools->addWidget(btn_ok);
  tools->addWidget(btn_exit);
  tools->addStretch(1);
  outer->addLayout(tools);
  auto* clocks = new QHBoxLayout;
  pnl_total_time = new QLabel(this);
  pnl_total_time->setObjectName(QStringLiteral("pnl_total_time"));
  pnl_time = new QLabel(this);
  pnl_time->setObjectName(QStringLiteral("pnl_time"));
  clocks->addWidget(pnl_total_time);
  clocks->addStretch(1);
  clocks->addWidget(pnl_time);
  outer->addLayout(clocks);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* question = new QWidget;
  question->setObjectName(QStringLiteral("pnl_question"));
  auto* questionColumn = new QVBoxLayout(question);
  questionColumn->setContentsMargins(10, 10, 10, 10);
  re_content = new TVelRichEditor(question);
  re_content->setObjectName(QStringLiteral("re_content"));
  re_content->SetShowToolBar(false);
  re_content->SetReadOnly(true);
  img_content = new QLabel(question);
  img_content->setObjectName(QStringLiteral("img_content"));
  questionColumn->addWidget(re_content, 1);
  questionColumn->addWidget(img_content);
  scroll->setWidget(question);
  outer->addWidget(scroll, 1);
  outer->addWidget(new QLabel(XMT("答案"), this));
  pnl_answer = new QWidget(this);
  pnl_answer->setObjectName(QStringLiteral("pnl_answer"));
  pnl_answer->setMinimumHeight(120);
  outer->addWidget(pnl_answer);
  auto* nav = new QHBoxLayout;
  nav->addStretch(1);
  btn_prior = new QPushButton(XMT("上一题"), this);
  btn_prior->setObjectName(QStringLiteral("btn_prior"));
  btn_next = new QPushButton(XMT("下一题"), this);
  btn_next->setObjectName(QStringLiteral("btn_next"));
  nav->addWidget(btn_prior);
  nav->addWidget(btn_next);
  nav->addSpacing(16);
  outer->addLayout(nav);
  // Both stay off until FormInit knows how many questions there are.
  btn_prior->setEnabled(false);
  btn_next->setEnabled(false);
  tm_timer = new QTimer(this);
  tm_timer->setInterval(1000);
  tm_total = new QTimer(this);
  tm_total->setInterval(1000);
  connect(tm_timer, &QTimer::timeout, this, [this] { QuestionTick(); });
  connect(tm_total, &QTimer::timeout, this, [this] { TotalTick(); });
  connect(btn_prior, &QPushButton::clicked, this, [this] { Move(-1); });
  connect(btn_next, &QPushButton::clicked, this, [this] { Move(1); });
  // The window closes only when HandIn succeeds; a declined question, a cancelled progress or a
  // refusal leaves it open.
  connect(btn_ok, &QPushButton::clicked, this, [this] {
    if (HandIn(true)) done(mrOk);
  });
  // Goes through closeEvent, which asks about a paper not yet handed in.
  connect(btn_exit, &QPushButton::clicked, this, [this] { close(); });
}

Tfrm_sel_exam::~Tfrm_sel_exam() = default;

// Replaces the whole list, answers included; null rows leave it empty. Call it before FormInit,
// which counts the questions and shows the first.
void Tfrm_sel_exam::SetQuestions(const TVelRecordsetPtr& Rows) {
  Questions.clear();
  if (!Rows) return;
  for (Rows->First(); !Rows->Eof(); Rows->Next()) {
    TVelQuestionInfo q;
    q.Rid = Rows->AsInteger(QStringLiteral("rid"));
    q.Kind = Rows->AsString(QStringLiteral("sKind"));
    q.QuestionType = Rows->AsString(QStringLiteral("sType"));
    bool ok = false;
    // The limit is read as text so that an empty or non-numeric field becomes 0, which means no
    // clock for this question.
    q.LimitTime = Rows->AsString(QStringLiteral("iLimitTime")).trimmed().toInt(&ok);
    if (!ok) q.LimitTime = 0;
    q.Content = Rows->AsString(QStringLiteral("sContent"));
    if (Rows->HasField(QStringLiteral("oImage"))) q.Image = Rows->Value(QStringLiteral("oImage")).toByteArray();
    q.AnswerItem = Rows->AsString(QStringLiteral("sAnswerItem"));
    Questions << q;
  }
}

// Needs Questions and SessionParam filled beforehand: the title takes "sPapers" from the session
// and the paper clock takes "iTime".
void Tfrm_sel_exam::FormInit() {
  QuestionIndex = 0;
  btn_prior->setEnabled(false);
  btn_next->setEnabled(Questions.size() > 1);
  ShowQuestion();
  bool ok = false;
  const int minutes = SessionParam.GetValue(QStringLiteral("iTime")).toString().trimmed().toInt(&ok);
  // An "iTime" of 90 gives 5400 seconds. A missing, unreadable or non-positive value gives 0, and
  // the paper clock never starts.
  TotalRemainTime = ok && minutes > 0 ? minutes * 60 : 0;
  if (TotalRemainTime > 0) tm_total->start();
}

// Does not save the answer on screen; the caller must have stored it, because the answer area is
// rebuilt here. With an empty list it returns before touching anything.
void Tfrm_sel_exam::ShowQuestion() {
  if (QuestionIndex < 0 || QuestionIndex >= Questions.size()) return;
  TVelQuestionInfo& q = Questions[QuestionIndex];
  setWindowTitle(XMT("试卷名称：%1，第 %2 题，共 %3 题")
                     .arg(SessionParam.GetValue(QStringLiteral("sPapers")).toString())
                     .arg(QuestionIndex + 1)
                     .arg(Questions.size()));
  re_content->RichEdit()->setPlainText(q.Content);
  img_content->clear();
  if (!q.Image.isEmpty() && q.Image.size() <= kMaxImageBytes) {
    QBuffer buffer(&q.Image);
    QImageReader reader(&buffer);
    // The dimensions are asked for before the picture is decoded, so one with too many pixels
    // costs no memory for its bitmap. If the reader can't tell the size, no picture is shown.
    const QSize size = reader.size();
    if (size.isValid() && size.width() <= kMaxImageSide && size.height() <= kMaxImageSide) {
      const QImage image = reader.read();
      if (!image.isNull()) img_content->setPixmap(QPixmap::fromImage(image));
    }
  }
  BuildAnswerArea(q);
  LimitTime = q.LimitTime;
  // The clock of the previous question must not tick on into this one, which may have no limit.
  // With a limit, the count starts at the full value whenever the question is shown.
  tm_timer->stop();
  pnl_time->clear();
  if (LimitTime >= 1) {
    RemainTime = LimitTime;
    ShowQuestionClock();
    tm_timer->start();
  }
}

// Builds controls by question type and fills them from the stored answer. Q is not const because
// the one-at-a-time type records here which option is on show.
void Tfrm_sel_exam::BuildAnswerArea(TVelQuestionInfo& Q) {
  qDeleteAll(pnl_answer->children());
  // CollectAnswer tells the type by which of these is set, so a pointer left from the last
  // question would make it read the wrong control.
  mmo_answer = nullptr;
  re_answer = nullptr;
  btn_next_choice = nullptr;
  AnswerButtons.clear();
  const QString kind = Q.QuestionType;
  const QStringList options = Q.Options();
  if (kind == XMT("数字填空") || kind == XMT("文字填空")) {
    auto* fill = new QVBoxLayout(pnl_answer);
    mmo_answer = new QPlainTextEdit(pnl_answer);
    mmo_answer->setObjectName(QStringLiteral("mmo_answer"));
    mmo_answer->setPlainText(Q.Answer);
    // Only the numeric type gets the key filter; both fill-in types share the same edit otherwise.
    if (kind == XMT("数字填空")) mmo_answer->installEventFilter(new TNumericKeys(mmo_answer));
    fill->addWidget(mmo_answer);
    mmo_answer->setFocus();
  } else if (kind == XMT("开放选择") || kind == XMT("多项选择")) {
    for (int n = 0; n < options.size(); ++n) {
      QAbstractButton* b = kind == XMT("多项选择") ? static_cast<QAbstractButton*>(new QCheckBox(options[n], pnl_answer))
                                                   : static_cast<QAbstractButton*>(new QRadioButton(options[n], pnl_answer));
      // The buttons are placed by hand, without a layout, 50 pixels apart: the third one sits at x
      // = 100. Children added to a visible parent stay hidden until shown, hence the show() below.
      // Radio buttons with the same parent exclude each other, which makes the first type a single
      // choice.
      b->move(n * 50, 10);
      b->setChecked(kind == XMT("多项选择") ? Q.Answer.contains(options[n] + QLatin1Char(';')) : options[n] == Q.Answer);
      b->show();
      AnswerButtons << b;
    }
  } else if (kind == XMT("封闭选择")) {
    // This type offers one option at a time. LastChoose remembers the one on show, so returning to
    // the question continues there; the first visit starts with the first option.
    if (Q.LastChoose.isEmpty() && !options.isEmpty()) Q.LastChoose = options.first();
    auto* radio = new QRadioButton(Q.LastChoose, pnl_answer);
    radio->move(50, 10);
    radio->setChecked(!Q.Answer.isEmpty() && Q.Answer == Q.LastChoose);
    radio->show();
    AnswerButtons << radio;
    if (options.size() > 1) {
      btn_next_choice = new QPushButton(XMT("下一选择"), pnl_answer);
      btn_next_choice->setObjectName(QStringLiteral("btn_next_choice"));
      btn_next_choice->move(std::max(0, pnl_answer->width() - 100), 10);
      // The button leads forward only, so it goes off at the last option. With three options it is
      // on at positions 0 and 1 and off at 2.
      btn_next_choice->setEnabled(options.indexOf(Q.LastChoose) < options.size() - 1);
      btn_next_choice->show();
      connect(btn_next_choice, &QPushButton::clicked, this, [this] { NextChoice(); });
    }
  } else if (kind == XMT("计时练习")) {
    auto* fill = new QVBoxLayout(pnl_answer);
    re_answer = new TVelRichEditor(pnl_answer);
    re_answer->setObjectName(QStringLiteral("re_answer"));
    re_answer->SetShowToolBar(false);
    re_answer->RichEdit()->setPlainText(Q.Answer);
    fill->addWidget(re_answer);
  } else {
    VelDialogs::ShowInfo(XMT("不可识别的题目类型：") + kind);
  }
}

void Tfrm_sel_exam::NextChoice() {
  if (QuestionIndex >= Questions.size() || AnswerButtons.isEmpty() || !btn_next_choice) return;
  TVelQuestionInfo& q = Questions[QuestionIndex];
  const QStringList options = q.Options();
  // The current position is found from the button's text. From position 0 of three, the button is
  // relabelled with option 1 and stepping stays possible; the next step shows option 2 and
  // switches it off.
  const int at = options.indexOf(AnswerButtons.first()->text());
  if (at < 0 || at >= options.size() - 1) return;
  AnswerButtons.first()->setText(options[at + 1]);
  q.LastChoose = options[at + 1];
  btn_next_choice->setEnabled(at + 1 < options.size() - 1);
}

// Ticked check boxes are joined with a semicolon after each, such as "A;C;", while a radio button
// gives its bare text. Nothing chosen, or an unknown question type, gives an empty answer.
QString Tfrm_sel_exam::CollectAnswer() const {
  if (mmo_answer) return mmo_answer->toPlainText();
  if (re_answer) return re_answer->RichEdit()->toPlainText();
  QString answer;
  for (QAbstractButton* b : AnswerButtons) {
    if (!b->isChecked()) continue;
    if (qobject_cast<QCheckBox*>(b)) {
      answer += b->text() + QLatin1Char(';');
    } else {
      return b->text();
    }
  }
  return answer;
}

void Tfrm_sel_exam::StoreAnswer() {
  if (QuestionIndex >= 0 && QuestionIndex < Questions.size()) Questions[QuestionIndex].Answer = CollectAnswer();
}

// Stores first, while QuestionIndex still names the question on screen. A step beyond either end
// then changes nothing else.
void Tfrm_sel_exam::Move(int Step) {
  StoreAnswer();
  const int to = QuestionIndex + Step;
  if (to < 0 || to >= Questions.size()) return;
  QuestionIndex = to;
  // Set before ShowQuestion starts a clock, since QuestionTick relies on btn_next being disabled
  // at the last question.
  btn_prior->setEnabled(QuestionIndex > 0);
  btn_next->setEnabled(QuestionIndex < Questions.size() - 1);
  ShowQuestion();
}

void Tfrm_sel_exam::ShowQuestionClock() {
  pnl_time->setText(XMT("本题剩余时间：") + VelExamClock(RemainTime) + QStringLiteral("    "));
  // Red for the last five seconds.
  pnl_time->setStyleSheet(RemainTime < 6 ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
}

void Tfrm_sel_exam::QuestionTick() {
  // A limit of N shows N at once and moves on N seconds later.
  --RemainTime;
  if (RemainTime > 0) {
    ShowQuestionClock();
    return;
  }
  // Stopped and cleared before the click, because the click shows the next question and may start
  // this same timer and label again. At the last question the button is disabled, so the clock
  // just ends and the answer stays open.
  tm_timer->stop();
  pnl_time->clear();
  if (btn_next->isEnabled()) btn_next->click();
}

void Tfrm_sel_exam::TotalTick() {
  // The value is shown before it is lowered, so a paper of 5400 seconds starts at "90:00" on the
  // first tick. The colour uses the lowered value and turns red when "05:01" is shown.
  pnl_total_time->setText(QStringLiteral("    ") + XMT("剩余时间：") + VelExamClock(TotalRemainTime));
  --TotalRemainTime;
  pnl_total_time->setStyleSheet(TotalRemainTime <= 300 ? QStringLiteral("color: red;") : QStringLiteral("color: blue;"));
  if (TotalRemainTime > 0) return;
  tm_total->stop();
  // Time is up, so nothing is asked. If the hand-in fails, the window stays open.
  if (HandIn(false)) done(mrOk);
}

bool Tfrm_sel_exam::HandIn(bool Ask) {
  // A paper already taken is not sent twice; callers just see success.
  if (HandedPaper) return true;
  if (Ask && !VelDialogs::Confirm(XMT("是否确定需要交卷"))) return false;
  // Stopped only after the question was confirmed, so declining leaves the exam running.
  tm_timer->stop();
  tm_total->stop();
  StoreAnswer();
  // The answers go into a copy, so a cancelled or refused attempt leaves SessionParam as it was
  // for the next one.
  TVelParameters session(SessionParam.Str());
  bool cancelled = false;
  ExecuteWithProgress(XMT("交卷"), int(Questions.size()), [&](TVelProgressIndicator* progress, QObject*) {
    for (int i = 0; i < Questions.size(); ++i) {
      if (progress) {
        progress->SetText(XMT("正在进行评分 (%1 / %2)").arg(i + 1).arg(Questions.size()));
        // Cancelling here happens before anything is sent. The loop only packs the answers; the
        // flag carries the cancel out of the callback.
        if (progress->Abort()) {
          cancelled = true;
          return;
        }
      }
      // Keys count from 0: three questions give QuestionId0 to QuestionId2, Answer0 to Answer2 and
      // an AnswerCount of 3.
      session.SetValue(QStringLiteral("QuestionId%1").arg(i), Questions[i].Rid);
      session.SetValue(QStringLiteral("Answer%1").arg(i), Questions[i].Answer);
      if (progress) progress->StepIt();
    }
  });
  if (cancelled) return false;
  session.SetValue(QStringLiteral("AnswerCount"), int(Questions.size()));
  const QString function = XMT("测评管理-测评结果");
  TVelParameters global(GlobalParam.Str());
  if (const TVelFunctionProvider* functions = VelFunctionProvider()) global.AddParamstr(functions->GetFunctionParamStr(function));
  // Set after the function's own parameters have been merged in, so that they don't replace the
  // name.
  global.SetValue(XMT("功能信息.功能名称"), function);
  Tcio_tes_special proxy(VelSuiteLocation(GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A refused hand-in has shown its warning; the paper can be handed in again.
  if (proxy.HandPaper(global.Str(), RecordParam.Str(), session.Str(), rstno, rststr, rstrs) != 1) return false;
  // Set only once the server has answered 1, as it blocks further sending and lets the window
  // close without asking.
  HandedPaper = true;
  const TVelParameters scores(rstrs);
  VelDialogs::ShowInfo(XMT("本次考试得分：%1 / %2")
                           .arg(scores.GetValue(QStringLiteral("PaperScores")).toString(), scores.GetValue(QStringLiteral("PaperTotalScores")).toString()));
  return true;
}

void Tfrm_sel_exam::closeEvent(QCloseEvent* E) {
  if (!HandedPaper) {
    const int answer = VelDialogs::MessageBox(XMT("目前尚未交卷，是否需要交卷？"), XMT("提示"), TVelMsgIcon::Question, mbYes | mbNo | mbCancel);
    // Yes hands in without asking again and keeps the window open if that fails. No goes on to
    // close with mrCancel, and the answers are not sent.
    if (answer == mrCancel || (answer == mrYes && !HandIn(false))) {
      E->ignore();
      return;
    }
  }
  tm_timer->stop();
  tm_total->stop();
  E->accept();
  done(HandedPaper ? mrOk : mrCancel);
}

// ---- the action -------------------------------------------------------------------

TVelActionResult Tsel_test_test::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Without a selected row there is no exam to open.
  if (!DBGrid() || DBGrid()->GridRowIsEmpty()) return result;
  TVelParameters session(GetCurrentRecordParamStr(QStringLiteral("tes_arrange")));
  TVelRecordsetPtr questions;
  Tfrm_sel_validate_password dialog;
  dialog.SetPrompt(QString::fromUtf8("请输入考试密码："));
  dialog.OnCheck = [&](const QString& typed) -> QString {
    // The password goes into a copy for this request, so the session passed on to the exam window
    // does not contain it.
    TVelParameters ask(session.Str());
    ask.SetValue(QStringLiteral("sPassword"), typed);
    // The questions are fetched with the password, under "出题".
    TVelProgressInfo progress;
    progress.Show(QString::fromUtf8("出题"), 0, TVelProgressStyle::psMessage, false, false);
    progress.SetText(QString::fromUtf8("正在出题，请稍候"));
    Tcio_tes_special proxy(VelSuiteLocation(GlobalParam));
    proxy.SetSilenceMode(true);
    const int fetched = proxy.GetQuestions(GlobalParamstr(), RecordParamstr(), ask.Str(), rstno, rststr, rstrs);
    progress.Hide();
    // The server's own message is preferred; the wrong-password text stands in when it gave none.
    if (fetched != 1)
      return rststr.isEmpty() ? QString::fromUtf8("密码错误，请重新输入！") : rststr;
    questions = VarToRecordset(rstrs);
    return QString();
  };
  if (VelDialogs::ExecModal(&dialog) != mrOk) return result;
  Tfrm_sel_exam exam;
  exam.GlobalParam.SetStr(GlobalParam.Str());
  exam.SessionParam.SetStr(session.Str());
  exam.SetQuestions(questions);
  // Must follow the session and the questions, which it reads to show the first question and start
  // the clock.
  exam.FormInit();
  VelDialogs::ExecModal(&exam);
  return result;
}

void RegisterExamClasses() { VelClassRegistry().RegisterClass<Tsel_test_test>(); }
