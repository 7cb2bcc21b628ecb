/*
 * Shows the progress of long work that runs on the GUI thread, in three forms.
 * TVelProgressIndicator is a modal dialog that runs the action itself, once, and closes when it
 * returns. TVelProgressInfo drives a non-modal window in one of three styles while the caller does
 * the work and reports positions and texts. TVelTextLoadingIndicator animates a label over a
 * widget. Since the work holds the thread, the setters process events themselves to get painting
 * done and clicks on Cancel delivered, so other handlers can run inside such a call.
 */
#include "editors/widgets/VelProgress.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>

namespace {

// Splits the seconds by remainders and leaves out days, hours and minutes that are zero; the
// seconds are always written. 93784 is 1 day (86400), 2 hours (7200), 3 minutes (180) and 4
// seconds; 3600 gives "1 小时" followed by 0 seconds, and 0 gives just 0 seconds. The two words
// carry their own spaces, so the callers' texts differ in spacing as well.
QString DurationText(qint64 seconds, const char* minuteWord, const char* secondWord) {
  const qint64 days = seconds / 86400;
  const qint64 hours = seconds % 86400 / 3600;
  const qint64 minutes = seconds % 3600 / 60;
  const qint64 secs = seconds % 60;
  QString text;
  if (days > 0) text += QString::number(days) + QStringLiteral(" 天 ");
  if (hours > 0) text += QString::number(hours) + QStringLiteral(" 小时 ");
  if (minutes > 0) text += QString::number(minutes) + QString::fromUtf8(minuteWord);
  return text + QString::number(secs) + QString::fromUtf8(secondWord);
}

// The height is fixed because the windows add up panel heights to get their own.
QWidget* Panel(QWidget* parent, int height) {
  auto* p = new QWidget(parent);
  p->setFixedHeight(height);
  return p;
}

}  // namespace

QString VelIndicatorDurationText(qint64 Seconds) { return DurationText(Seconds, " 分钟 ", " 秒"); }
QString VelInfoDurationText(qint64 Seconds) { return DurationText(Seconds, " 分 ", " 秒 "); }

// ===========================================================================
// TVelProgressIndicator

TVelProgressIndicator::TVelProgressIndicator(QWidget* parent) : QDialog(parent) {
  // The title bar has no close button, so the cancel button is the visible way out.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  pnl_frm = Panel(this, 81);
  auto* frm = new QVBoxLayout(pnl_frm);
  lbl_text = new QLabel(pnl_frm);
  lbl_text->setWordWrap(true);
  FProgressBar = new QProgressBar(pnl_frm);
  FProgressBar->setTextVisible(false);
  lbl_time = new QLabel(QStringLiteral("正在估计用时"), pnl_frm);
  frm->addWidget(lbl_text);
  frm->addWidget(FProgressBar);
  frm->addWidget(lbl_time);
  layout->addWidget(pnl_frm);

  pnl_secondary = Panel(this, 22);
  prbSecondary = new QProgressBar(pnl_secondary);
  prbSecondary->setTextVisible(false);
  (new QHBoxLayout(pnl_secondary))->addWidget(prbSecondary);
  pnl_secondary->hide();
  layout->addWidget(pnl_secondary);

  pnl_marquee = Panel(this, 22);
  FMarquee = new QLabel(QStringLiteral("■■■■"), pnl_marquee);
  pnl_marquee->hide();
  layout->addWidget(pnl_marquee);

  pnl_button = Panel(this, 36);
  auto* buttons = new QHBoxLayout(pnl_button);
  buttons->addStretch();
  btn_cancel = new QPushButton(QStringLiteral("取消"), pnl_button);
  buttons->addWidget(btn_cancel);
  layout->addWidget(pnl_button);
  // FAbort is set before reject, so RunIndicator can tell this button from another way of closing
  // the dialog. The click does not stop a running action: that goes on until it returns of its own
  // accord.
  connect(btn_cancel, &QPushButton::clicked, this, [this] {
    FAbort = true;
    reject();
  });

  tm_delay = new QTimer(this);
  tm_delay->setInterval(500);
  tm_delay->setSingleShot(true);
  connect(tm_delay, &QTimer::timeout, this, &TVelProgressIndicator::RunAction);
  tm_calc = new QTimer(this);
  tm_calc->setInterval(1000);
  connect(tm_calc, &QTimer::timeout, this, &TVelProgressIndicator::TickElapsed);
  tm_marquee = new QTimer(this);
  tm_marquee->setInterval(50);
  // Moves 2 pixels every 50 ms, about 40 pixels a second, and starts again at the left once past
  // the panel's width. qMax keeps the remainder from dividing by zero.
  connect(tm_marquee, &QTimer::timeout, this, [this] {
    FMarquee->move((FMarquee->x() + 2) % qMax(1, pnl_marquee->width()), FMarquee->y());
  });
  resize(592, 172);
  Relayout();
}

TVelProgressIndicator::~TVelProgressIndicator() = default;

int TVelProgressIndicator::Max() const { return FProgressBar->maximum(); }
// A new maximum also starts the bar again from 0, so a position has to be set after it.
void TVelProgressIndicator::SetMax(int Value) {
  FProgressBar->setMaximum(Value);
  FProgressBar->setValue(0);
}
int TVelProgressIndicator::Position() const { return FProgressBar->value(); }
void TVelProgressIndicator::SetPosition(int Value) { FProgressBar->setValue(Value); }
int TVelProgressIndicator::SecondaryMax() const { return prbSecondary->maximum(); }
void TVelProgressIndicator::SetSecondaryMax(int Value) { prbSecondary->setMaximum(Value); }
int TVelProgressIndicator::SecondaryPosition() const { return prbSecondary->value(); }
void TVelProgressIndicator::SetSecondaryPosition(int Value) { prbSecondary->setValue(Value); }

// The panel's visibility changes before Relayout, which reads it to work out the height.
void TVelProgressIndicator::SetShowSecondary(bool Value) {
  if (Value == FShowSecondary) return;
  FShowSecondary = Value;
  pnl_secondary->setVisible(Value);
  Relayout();
}

void TVelProgressIndicator::SetShowMarquee(bool Value) {
  if (Value == FShowMarquee) return;
  FShowMarquee = Value;
  if (Value)
    tm_marquee->start();
  else
    tm_marquee->stop();
  pnl_marquee->setVisible(Value);
  Relayout();
}

QString TVelProgressIndicator::Text() const { return lbl_text->text(); }
// Events are processed here because a running action would otherwise keep the new text from being
// painted.
void TVelProgressIndicator::SetText(const QString& Value) {
  lbl_text->setText(Value);
  QApplication::processEvents();
}

// Steps beyond the maximum leave the bar full. The event processing lets a click on Cancel through
// between two steps of the action.
void TVelProgressIndicator::StepIt() {
  FProgressBar->setValue(qMin(FProgressBar->maximum(), FProgressBar->value() + 1));
  QApplication::processEvents();
}

void TVelProgressIndicator::StepSecondary() {
  prbSecondary->setValue(qMin(prbSecondary->maximum(), prbSecondary->value() + 1));
  QApplication::processEvents();
}

// Asks isHidden rather than isVisible, because the panels of a dialog not yet shown are not
// visible, though not hidden either. The plain dialog is 81 + 36 = 117 high; the secondary bar or
// the marquee adds 22, both together make 161.
void TVelProgressIndicator::Relayout() {
  int h = 0;
  for (QWidget* p : {pnl_frm, pnl_secondary, pnl_marquee, pnl_button})
    if (!p->isHidden()) h += p->height();
  setFixedSize(592, h);
}

QString TVelProgressIndicator::TimeText() const { return lbl_time->text(); }

// Called once a second by tm_calc; the used time is the number of ticks counted, not a clock
// reading.
void TVelProgressIndicator::TickElapsed() {
  // While a dialog over the window waits for the user (the raise dialog of
  // a flow, a question), the work waits too: the clock stands still.
  if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) return;
  ++FUsedSeconds;
  QString text = QStringLiteral("已用时间 ") + VelIndicatorDurationText(FUsedSeconds);
  // Assumes the rest goes at the average pace so far: with Max 200, Position 50 and 30 seconds
  // used, 150 * 30 / 50 leaves 90 seconds. At position 0 there is no pace yet, and the check also
  // avoids dividing by zero. The product is taken in 64 bits.
  if (Position() > 0)
    text += QStringLiteral("，剩余时间 ") +
            VelIndicatorDurationText(qint64(Max() - Position()) * FUsedSeconds / Position());
  lbl_time->setText(text);
  QApplication::processEvents();
}

// Can be reached from the timer and again from RunIndicator after the dialog has closed; FRan, set
// before the action starts, lets it run a single time.
void TVelProgressIndicator::RunAction() {
  if (FRan) return;
  FRan = true;
  tm_delay->stop();
  FUsedSeconds = 0;
  tm_calc->start();
  // The action processes events, so the window might be destroyed before it returns. After the
  // action, members are touched only if this pointer is still set.
  QPointer<TVelProgressIndicator> self(this);
  if (FAction) {
    try {
      FAction(this, FArgs);
    } catch (const EVelError& e) {
      if (self) tm_calc->stop();
      VelDialogs::ShowInfo(e.Message());
    }
  }
  if (self) {
    tm_calc->stop();
    // After a cancel the dialog is already hidden, and accept must not replace its rejected
    // result.
    if (isVisible()) accept();
  }
}

namespace {
// Blocks the caller until the dialog has closed. Everything is set before ExecModal, as the action
// runs from inside it.
void RunIndicator(const QString& Caption, int Max, bool ShowSecondary, QObject* Args, TVelIndicatedAction Action) {
  TVelProgressIndicator indicator(QApplication::activeWindow());
  indicator.setWindowTitle(Caption);
  indicator.SetMax(Max);
  indicator.SetText(QString());
  indicator.SetAction(std::move(Action));
  indicator.SetArgs(Args);
  indicator.SetShowSecondary(ShowSecondary);
  // The half second gives the dialog time to appear before the action takes over the thread.
  QTimer::singleShot(500, &indicator, &TVelProgressIndicator::RunAction);
  // A dialog dismissed without the cancel button, before the timer fired, must not lose the work:
  // the action then runs here. If it has already run, FRan turns this call into nothing.
  if (VelDialogs::ExecModal(&indicator) == mrCancel && !indicator.Abort()) indicator.RunAction();
}
}  // namespace

void ExecuteWithProgress(const QString& Caption, int Max, TVelIndicatedAction Action) {
  RunIndicator(Caption, Max, false, nullptr, std::move(Action));
}
void ExecuteWithProgressArgs(const QString& Caption, int Max, QObject* Args, TVelIndicatedAction Action) {
  RunIndicator(Caption, Max, false, Args, std::move(Action));
}
void ExecuteWithProgressSecondary(const QString& Caption, int Max, bool ShowSecondary, TVelIndicatedAction Action) {
  RunIndicator(Caption, Max, ShowSecondary, nullptr, std::move(Action));
}
void ExecuteWithProgressSecondaryArgs(const QString& Caption, int Max, bool ShowSecondary, QObject* Args,
                                      TVelIndicatedAction Action) {
  RunIndicator(Caption, Max, ShowSecondary, Args, std::move(Action));
}

// ===========================================================================
// The non-modal windows

class TVelProgressWindow : public QDialog {
public:
  // The style decides for good which controls exist. A query window gets a label and returns
  // early, so its panels, labels and Bar stay null, which is why the setters test them. A normal
  // window is 92 + 36 = 128 high and has the bar; a message window is 70 + 36 = 106 high and has
  // none.
  TVelProgressWindow(TVelProgressStyle style) : QDialog(QApplication::activeWindow()), FStyle(style) {
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (style == TVelProgressStyle::psQuery) {
      auto* l = new QLabel(QStringLiteral("正在查询，请稍候..."), this);
      layout->addWidget(l);
      setFixedSize(275, 41);
      return;
    }
    pnl_frm = Panel(this, style == TVelProgressStyle::psNormal ? 92 : 70);
    auto* frm = new QVBoxLayout(pnl_frm);
    lbl_text = new QLabel(pnl_frm);
    lbl_time = new QLabel(QStringLiteral("正在估计用时"), pnl_frm);
    frm->addWidget(lbl_text);
    if (style == TVelProgressStyle::psNormal) {
      Bar = new QProgressBar(pnl_frm);
      Bar->setTextVisible(false);
      frm->addWidget(Bar);
    }
    frm->addWidget(lbl_time);
    layout->addWidget(pnl_frm);
    pnl_button = Panel(this, 36);
    auto* b = new QHBoxLayout(pnl_button);
    b->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("取消"), pnl_button);
    cancel->setDefault(true);
    b->addWidget(cancel);
    layout->addWidget(pnl_button);
    // Cancel hides the window but does not destroy it, so TVelProgressInfo can still read Abort
    // from it.
    connect(cancel, &QPushButton::clicked, this, [this] {
      Abort = true;
      hide();
    });
    setFixedSize(433, pnl_frm->height() + pnl_button->height());
  }
  // Without the button the window shrinks by the button panel's height, from 128 to 92 in the
  // normal style.
  void SetCanCancel(bool value) {
    if (!pnl_button || value == CanCancel) return;
    CanCancel = value;
    pnl_button->setVisible(value);
    setFixedSize(width(), pnl_frm->height() + (value ? pnl_button->height() : 0));
  }
  void SetText(const QString& text) {
    if (!lbl_text) return;
    lbl_text->setText(text);
    QApplication::processEvents();
  }
  void SetTime(const QString& text) {
    if (!lbl_time) return;
    lbl_time->setText(text);
    QApplication::processEvents();
  }
  void SetShowTime(bool value) {
    if (lbl_time) lbl_time->setVisible(value);
  }
  QString Time() const { return lbl_time ? lbl_time->text() : QString(); }

  TVelProgressStyle FStyle;
  bool Abort = false;
  bool CanCancel = true;
  // Null except in the normal style.
  QProgressBar* Bar = nullptr;

private:
  QWidget* pnl_frm = nullptr;
  QWidget* pnl_button = nullptr;
  QLabel* lbl_text = nullptr;
  QLabel* lbl_time = nullptr;
};

// Constructor and destructor are defined here because the window class is complete only in this
// file, and the owning pointers need the complete type to delete it.
TVelProgressInfo::TVelProgressInfo() = default;

TVelProgressInfo::~TVelProgressInfo() { Hide(); }

// The window of the current style, or null before Show and after Hide; callers have to test it.
TVelProgressWindow* TVelProgressInfo::Current() const {
  switch (FStyle) {
    case TVelProgressStyle::psNormal: return FNormalStyleForm.get();
    case TVelProgressStyle::psQuery: return FQueryStyleForm.get();
    case TVelProgressStyle::psMessage: return FMessageStyleForm.get();
  }
  return nullptr;
}

QDialog* TVelProgressInfo::Window() const { return Current(); }

// Starts a fresh run: the invalid timers let the first text and position through at once, and the
// clock starts again at the next change of position. A window of this style that still exists is
// used again.
void TVelProgressInfo::Show() {
  FBeginCalcTime = false;
  FTextShown.invalidate();
  FBarShown.invalidate();
  FPendingText.reset();
  std::unique_ptr<TVelProgressWindow>* slot = nullptr;
  switch (FStyle) {
    case TVelProgressStyle::psNormal: slot = &FNormalStyleForm; break;
    case TVelProgressStyle::psQuery: slot = &FQueryStyleForm; break;
    case TVelProgressStyle::psMessage: slot = &FMessageStyleForm; break;
  }
  if (!slot) return;
  if (!*slot) *slot = std::make_unique<TVelProgressWindow>(FStyle);
  TVelProgressWindow* w = slot->get();
  w->setWindowTitle(FTitle);
  if (FStyle != TVelProgressStyle::psQuery) {
    w->SetText(QString());
    w->SetCanCancel(FCanCancel);
    w->SetShowTime(FEstimateTime);
  }
  // With FMax 0 the range is 0 to 0, which Qt draws as a busy bar without a position.
  if (w->Bar) {
    w->Bar->setRange(0, FMax);
    w->Bar->setValue(FPosition);
  }
  w->show();
}

// FStyle has to be set before SetMax, which ignores the call for styles other than normal.
// FPosition is set directly, since SetPosition could start the clock before the window is shown.
void TVelProgressInfo::Show(const QString& ATitle, int AMax, TVelProgressStyle AStyle, bool ACanCancel, bool AEstimateTime) {
  FStyle = AStyle;
  FTitle = ATitle;
  SetMax(AMax);
  FPosition = 0;
  FCanCancel = ACanCancel;
  FEstimateTime = AEstimateTime;
  Show();
}

// Destroys the window of the current style together with its Abort flag, so the caller must ask
// Abort before calling Hide.
void TVelProgressInfo::Hide() {
  switch (FStyle) {
    case TVelProgressStyle::psNormal: FNormalStyleForm.reset(); break;
    case TVelProgressStyle::psQuery: FQueryStyleForm.reset(); break;
    case TVelProgressStyle::psMessage: FMessageStyleForm.reset(); break;
  }
}

bool TVelProgressInfo::Abort() const {
  if (FStyle == TVelProgressStyle::psQuery) return false;
  const TVelProgressWindow* w = Current();
  return w && w->Abort;
}

void TVelProgressInfo::SetCanCancel(bool Value) {
  FCanCancel = Value;
  if (TVelProgressWindow* w = Current()) w->SetCanCancel(Value);
}

void TVelProgressInfo::SetEstimateTime(bool Value) {
  if (Value == FEstimateTime) return;
  FEstimateTime = Value;
  if (TVelProgressWindow* w = Current()) w->SetShowTime(Value);
}

// Negative values count as 0.
void TVelProgressInfo::SetMax(int Value) {
  if (FStyle != TVelProgressStyle::psNormal) return;
  FMax = qMax(0, Value);
  if (FNormalStyleForm && FNormalStyleForm->Bar) FNormalStyleForm->Bar->setMaximum(FMax);
}

// A repeated position returns at once and values above FMax are cut to it. The rest serves the
// normal style: it shows a held-back text at the end, moves the bar and, if wanted, estimates the
// time.
void TVelProgressInfo::SetPosition(int Value) {
  if (Value == FPosition) return;
  FPosition = qMin(Value, FMax);
  if (FStyle != TVelProgressStyle::psNormal) return;
  if (FPosition >= FMax && FPendingText && FNormalStyleForm) {
    FNormalStyleForm->SetText(*FPendingText);
    FPendingText.reset();
  }
  // The bar paints itself at once whenever it grows by a pixel: in a long
  // run of short steps that is hundreds of paints. It takes the position
  // a few tens of times a second, at the end and whenever it goes back.
  QProgressBar* bar = FNormalStyleForm ? FNormalStyleForm->Bar : nullptr;
  // Between the exceptions named above, 40 ms between updates means at most about 25 a second. An
  // invalid FBarShown marks the first update after Show.
  if (bar && (FPosition >= FMax || FPosition < bar->value() || !FBarShown.isValid() || FBarShown.elapsed() >= 40)) {
    FBarShown.start();
    bar->setValue(FPosition);
  }
  if (!FEstimateTime || !FNormalStyleForm) return;
  // The clock starts with the first change of position, not with Show, so preparation before it
  // does not count. FTimeTextAt at -1 means no estimate has been written yet, which lets the next
  // one through without the 250 ms wait.
  if (!FBeginCalcTime) {
    FBegin.start();
    FBeginCalcTime = true;
    FTimeTextAt = -1;
    FNormalStyleForm->SetTime(QStringLiteral("正在估计用时，请稍候"));
    return;
  }
  const qint64 elapsed = FBegin.elapsed();
  // Guards the division below.
  if (FPosition <= 0) return;
  // The text counts whole seconds: rewriting it at every step of a long run
  // only lays the label out again and again. A few times a second, and at
  // the end, is all the eye sees.
  if (FPosition < FMax && FTimeTextAt >= 0 && elapsed - FTimeTextAt < 250) return;
  FTimeTextAt = elapsed;
  // In milliseconds, at the average pace so far: position 25 of 100 after 10000 ms gives 75 *
  // 10000 / 25 = 30000, shown as 10 seconds used and 30 left.
  const qint64 remaining = qint64(FMax - FPosition) * elapsed / FPosition;
  FNormalStyleForm->SetTime(QStringLiteral("已用 %1, 剩余 %2")
                                .arg(VelInfoDurationText(qRound64(elapsed / 1000.0)),
                                     VelInfoDurationText(qRound64(remaining / 1000.0))));
}

void TVelProgressInfo::SetText(const QString& Value) {
  if (FStyle == TVelProgressStyle::psQuery) return;
  TVelProgressWindow* w = Current();
  if (!w) return;
  // A run that names every step ("正在更新(15/2000)") shows its text a few
  // times a second: laying the label out and painting it for each step
  // costs more than many a step. The last text is shown when the run ends.
  if (FTextShown.isValid() && FTextShown.elapsed() < 100) {
    FPendingText = Value;
    return;
  }
  // The timer starts before the window's SetText, which processes events: a text set during that
  // processing is then held back as well.
  FTextShown.start();
  // An older text still held would otherwise replace this newer one when SetPosition reaches the
  // end.
  FPendingText.reset();
  w->SetText(Value);
}

// Serves the message style, which has no positions to estimate from. The first call after Show
// starts the clock, and the shown time changes only when the caller calls again. Milliseconds are
// rounded: 1499 shows 1 second, 1500 shows 2.
void TVelProgressInfo::RefreshUsedTime() {
  if (FStyle != TVelProgressStyle::psMessage || !FMessageStyleForm) return;
  if (!FBeginCalcTime) {
    FBegin.start();
    FBeginCalcTime = true;
    FMessageStyleForm->SetTime(QStringLiteral("已用 0 秒"));
    return;
  }
  FMessageStyleForm->SetTime(QStringLiteral("已用 %1").arg(VelInfoDurationText(qRound64(FBegin.elapsed() / 1000.0))));
}

QString TVelProgressInfo::TimeText() const {
  const TVelProgressWindow* w = Current();
  return w ? w->Time() : QString();
}

// ===========================================================================
// TVelTextLoadingIndicator

TVelTextLoadingIndicator::TVelTextLoadingIndicator(QWidget* AOwner, const QString& Text) : FText(Text) {
  FTimer = new QTimer;
  FTimer->setInterval(500);
  // The lambda uses this without a context object, so the timer must not outlive the indicator;
  // the destructor deletes it.
  QObject::connect(FTimer, &QTimer::timeout, [this] { Animate(); });
  FLabel = new QLabel(Text, AOwner);
  QFont f = FLabel->font();
  f.setPointSize(12);
  FLabel->setFont(f);
  FLabel->setStyleSheet(QStringLiteral("color: blue;"));
  // Centre works from the label's size, so the size has to be fitted to the larger font first.
  FLabel->adjustSize();
  FLabel->hide();
  Centre();
}

TVelTextLoadingIndicator::~TVelTextLoadingIndicator() {
  delete FTimer;
  delete FLabel;
}

// In a parent of 400 by 300, a label of 100 by 20 goes to (150, 140). Without a parent it stays
// where it is.
void TVelTextLoadingIndicator::Centre() {
  if (QWidget* p = FLabel->parentWidget())
    FLabel->move((p->width() - FLabel->width()) / 2, (p->height() - FLabel->height()) / 2);
}

void TVelTextLoadingIndicator::SetLeft(int Value) {
  FLeft = Value;
  FLabel->move(Value, FLabel->y());
}

void TVelTextLoadingIndicator::SetTop(int Value) {
  FTop = Value;
  FLabel->move(FLabel->x(), Value);
}

// Centres again, as the parent may have changed size since the label was made, and processes
// events so the label is painted before the caller goes on working.
void TVelTextLoadingIndicator::Show() {
  FLabel->show();
  FLabel->raise();
  Centre();
  QApplication::processEvents();
}

// The dots go round from one to three: FCount 4 gives 4 % 3 + 1 = 2, 5 gives 3 and 6 gives 1. They
// are added to FText, not to the label's text, so they do not pile up. The label is resized but
// not centred again, so the words stay in place while the dots change.
void TVelTextLoadingIndicator::Animate() {
  ++FCount;
  FLabel->setText(FText + QString((FCount % 3) + 1, QLatin1Char('.')));
  FLabel->adjustSize();
  QApplication::processEvents();
}
