#pragma once
// Progress displays: the modal indicator that runs an operation inside
// itself (TVelProgressIndicator), the controller of non-modal progress
// windows (TVelProgressInfo) and the waiting label of a window that is
// initialising (TVelTextLoadingIndicator).
#include "core/VelProgressSink.h"

#include <QDialog>
#include <QElapsedTimer>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;
class QWidget;
class QObject;

// "1 小时 2 分钟 5 秒": days, hours and minutes when above 0, seconds always.
QString VelIndicatorDurationText(qint64 Seconds);
// "1 小时 2 分 5 秒 ": the words of the non-modal windows.
QString VelInfoDurationText(qint64 Seconds);

class TVelProgressIndicator;
// The operation an indicator runs; Args is handed through unowned.
using TVelIndicatedAction = std::function<void(TVelProgressIndicator* Indicator, QObject* Args)>;

class TVelProgressIndicator : public QDialog, public IVelProgressSink {
  Q_OBJECT

public:
  explicit TVelProgressIndicator(QWidget* parent = nullptr);
  ~TVelProgressIndicator() override;

  bool Abort() const override { return FAbort; }
  void SetAction(TVelIndicatedAction Action) { FAction = std::move(Action); }
  void SetArgs(QObject* Args) { FArgs = Args; }
  int Max() const;
  void SetMax(int Value) override;
  int Position() const;
  void SetPosition(int Value) override;
  int SecondaryMax() const;
  void SetSecondaryMax(int Value) override;
  int SecondaryPosition() const;
  void SetSecondaryPosition(int Value) override;
  bool ShowSecondary() const { return FShowSecondary; }
  void SetShowSecondary(bool Value);
  bool ShowMarquee() const { return FShowMarquee; }
  void SetShowMarquee(bool Value);
  QString Text() const;
  void SetText(const QString& Value) override;
  void StepIt();
  void StepSecondary();

  // Starts the operation (what the delay timer does half a second after
  // the window shows); public so tests can run it at once.
  void RunAction();
  // One tick of the elapsed-time clock.
  void TickElapsed();
  QString TimeText() const;
  int UsedSeconds() const { return FUsedSeconds; }

private:
  void Relayout();

  QLabel* lbl_text;
  QProgressBar* FProgressBar;
  QLabel* lbl_time;
  QWidget* pnl_frm;
  QWidget* pnl_secondary;
  QProgressBar* prbSecondary;
  QWidget* pnl_marquee;
  QLabel* FMarquee;
  QWidget* pnl_button;
  QPushButton* btn_cancel;
  QTimer* tm_delay;
  QTimer* tm_calc;
  QTimer* tm_marquee;
  int FUsedSeconds = 0;
  bool FAbort = false;
  bool FShowSecondary = false;
  bool FShowMarquee = false;
  bool FRan = false;
  TVelIndicatedAction FAction;
  QObject* FArgs = nullptr;
};

// The run routines: a modal indicator around one operation.
void ExecuteWithProgress(const QString& Caption, int Max, TVelIndicatedAction Action);
void ExecuteWithProgressArgs(const QString& Caption, int Max, QObject* Args, TVelIndicatedAction Action);
void ExecuteWithProgressSecondary(const QString& Caption, int Max, bool ShowSecondary, TVelIndicatedAction Action);
void ExecuteWithProgressSecondaryArgs(const QString& Caption, int Max, bool ShowSecondary, QObject* Args,
                                      TVelIndicatedAction Action);

enum class TVelProgressStyle { psNormal, psQuery, psMessage };

class TVelProgressWindow;

class TVelProgressInfo {
public:
  TVelProgressInfo();
  ~TVelProgressInfo();

  void Show();
  void Show(const QString& ATitle, int AMax, TVelProgressStyle AStyle, bool ACanCancel, bool AEstimateTime);
  void Hide();
  void StepIt() { SetPosition(FPosition + 1); }
  void Increase(int Count) { SetPosition(FPosition + Count); }

  bool Abort() const;
  bool CanCancel() const { return FCanCancel; }
  void SetCanCancel(bool Value);
  bool EstimateTime() const { return FEstimateTime; }
  void SetEstimateTime(bool Value);
  int Max() const { return FMax; }
  void SetMax(int Value);
  int Position() const { return FPosition; }
  void SetPosition(int Value);
  TVelProgressStyle Style() const { return FStyle; }
  void SetStyle(TVelProgressStyle Value) { FStyle = Value; }
  QString Title() const { return FTitle; }
  void SetTitle(const QString& Value) { FTitle = Value; }
  void SetText(const QString& Value);
  void RefreshUsedTime();

  // The window of the current style, or nullptr.
  QDialog* Window() const;
  QString TimeText() const;

private:
  TVelProgressWindow* Current() const;

  bool FBeginCalcTime = false;
  QElapsedTimer FBegin;
  qint64 FTimeTextAt = -1;  // elapsed ms when the time text was last written
  QElapsedTimer FTextShown;  // since the step text was last shown
  QElapsedTimer FBarShown;   // since the bar last took the position
  std::optional<QString> FPendingText;
  bool FEstimateTime = true;
  TVelProgressStyle FStyle = TVelProgressStyle::psNormal;
  int FMax = 0;
  bool FCanCancel = true;
  QString FTitle;
  int FPosition = 0;
  std::unique_ptr<TVelProgressWindow> FNormalStyleForm;
  std::unique_ptr<TVelProgressWindow> FQueryStyleForm;
  std::unique_ptr<TVelProgressWindow> FMessageStyleForm;
};

class TVelLoadingIndicator {
public:
  virtual ~TVelLoadingIndicator() = default;
  virtual void SetLeft(int Value) { FLeft = Value; }
  virtual void SetTop(int Value) { FTop = Value; }
  virtual void Show() {}

protected:
  int FLeft = 0;
  int FTop = 0;
};

// A blue waiting text centred on a panel while a window initialises.
class TVelTextLoadingIndicator : public TVelLoadingIndicator {
public:
  TVelTextLoadingIndicator(QWidget* AOwner, const QString& Text);
  ~TVelTextLoadingIndicator() override;
  void SetLeft(int Value) override;
  void SetTop(int Value) override;
  void Show() override;
  QLabel* Label() const { return FLabel; }
  // One step of the dots animation.
  void Animate();

private:
  void Centre();
  QTimer* FTimer;
  QLabel* FLabel;
  QString FText;
  int FCount = 1;
};
