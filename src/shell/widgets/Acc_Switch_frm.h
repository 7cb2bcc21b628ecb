#pragma once
// "数据库切换": copies a suite into another database with progress and a
// log (TVelSuiteCopier). The copy starts one second after the window is
// created; "退出" closes with OK once the copy has finished, and Result()
// tells the caller whether every table and row arrived.
#include "core/VelParameters.h"
#include "platform/ado/VelConnection.h"
#include "runtime/VelFunction.h"
#include "suites/VelSuiteSwitch.h"

#include <QDialog>

class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress part of the link and switch windows: total and current
// label and bar, the log and "保存日志" (saves the log as a text file).
class TVelAccProgressPanel : public QWidget {
  Q_OBJECT

public:
  // LogCaption: a label above the log, none when empty.
  TVelAccProgressPanel(QWidget* parent, const QString& TotalText, const QString& LogCaption);

  QLabel* lbl_Total;
  QProgressBar* pb_Total;
  QLabel* lbl_Current;
  QProgressBar* pb_Current;
  QPlainTextEdit* mmo_Log;
  QPushButton* btn_SaveLog;
  // The row that holds "保存日志"; windows add their own buttons to it.
  QHBoxLayout* ButtonRow;
};

class TVelAccountSuite;
class TVelAccountSuiteManager;

// Moves a local suite to the database the user chooses: the target dialog
// ("数据库切换"), the copy, and the suite's config.ini when the target kept
// the copy. From/FromOptions: the suite's database as it is opened now
// (placeholders filled in). True when the suite moved.
bool VelSwitchSuiteDatabase(QWidget* Parent, TVelAccountSuiteManager& Manager, TVelAccountSuite& Suite, const QVariant& Global,
                            const QString& From, const TVelOpenOptions& FromOptions);

class Tfrm_acc_switch : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_acc_switch(QWidget* parent = nullptr);
  ~Tfrm_acc_switch() override;

  QVariant GlobalParamstr() const { return FParams.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FParams.SetStr(Value); }
  QString FromConnectionString;
  TVelOpenOptions FromOpenOptions;
  QString ToConnectionString;
  // Opening the target (a server database's password, for this copy only).
  TVelOpenOptions ToOpenOptions;

  // Runs the copy once (the timer calls it).
  void Execute();
  bool Finished() const { return FFinished; }
  const TVelSuiteCopyResult& Result() const { return FResult; }

  TVelAccProgressPanel* Progress;
  QPushButton* btn_Exit;

  void reject() override;

private:
  void Log(const QString& line);

  TVelParameters FParams;
  QTimer* FTimer;
  bool FStarted = false;
  bool FRunning = false;
  bool FFinished = false;
  TVelSuiteCopyResult FResult;
};

// 系统管理 → 数据库切换: moves the logged-on suite (a suite of this machine)
// to another database, as the account-suite window does before log-on;
// refused while others use the suite.
class Tsys_database_switch : public TVelFunction {
  VEL_CLASS(Tsys_database_switch, TVelFunction)
public:
  void Execute() override;
};

void RegisterDatabaseSwitchClass();
