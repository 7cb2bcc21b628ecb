#pragma once
// The parts the two upgrade windows (产品升级, 系统升级) share: the check that
// the suite is reached without a server, the old database asked through
// the connection dialog, the upgrader holding both databases, the status
// line with its progress bar, and the worker thread a run goes on.
#include "dorvane/VelSuiteLocator.h"
#include "platform/ado/VelConnection.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QVariant>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

class QBoxLayout;
class QLabel;
class QProgressBar;
class QWidget;
class TVelDataUpgrader;
class TVelParameters;

namespace VelUpgradeWindows {

// The logged-on suite as installed on this machine; none when it is
// reached through a server location (or not found here).
std::optional<TVelSuiteInfo> ServedSuite(const TVelParameters& Global);

// Shows the connection dialog starting from ConnectionString; false when
// cancelled or empty. The typed password goes into Options only.
bool AskOldDatabase(QWidget* Parent, QString& ConnectionString, TVelOpenOptions& Options);

// An upgrader for the old database and the suite (not yet initialised).
std::unique_ptr<TVelDataUpgrader> MakeUpgrader(const QString& OldConnection, const TVelOpenOptions& OldOptions, const QVariant& GlobalParamstr,
                                               const TVelSuiteInfo& Suite);

// Adds the status text and the hidden 300-wide progress bar below Layout.
QProgressBar* AddStatusLine(QWidget* Owner, QBoxLayout* Layout, QLabel*& Status);

// Runs a window's upgrade work on a thread of its own. The work opens its
// own connections there (a connection belongs to the thread that opened
// it). What it sends reaches the window through the window's event queue,
// in the order sent, while the window goes on handling its events (取消
// among them); Run returns once the work has ended and everything it sent
// has been shown. While it runs the window does not close (closing and
// Esc are held back).
class TVelUpgradeWorker : public QObject {
public:
  explicit TVelUpgradeWorker(QWidget* Window);
  // Waits for a work still running.
  ~TVelUpgradeWorker() override;
  TVelUpgradeWorker(const TVelUpgradeWorker&) = delete;
  TVelUpgradeWorker& operator=(const TVelUpgradeWorker&) = delete;

  bool Running() const { return FRunning; }
  // Runs Work on a new thread; raises here what Work raised. Not nested.
  void Run(const std::function<void()>& Work);
  // From the work: Call runs on the window's thread after what was sent
  // before.
  void Send(std::function<void()> Call);
  // From the work: as Send, but a progress that is not Final is dropped
  // when the last one went less than 50 ms ago (a row's progress would
  // flood the window).
  void SendProgress(std::function<void()> Call, bool Final);
  // Run with Upgrader's connections opened on the work's thread before Work
  // and closed there after it.
  void RunConnected(TVelDataUpgrader& Upgrader, const std::function<void()>& Work);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  QWidget* FWindow;  // outlives this worker
  std::thread FThread;
  std::atomic<bool> FRunning{false};
  QElapsedTimer FProgressClock;  // the work's thread only
};

// Connects Upgrader on Worker's thread, where what may take long happens
// (staging an Access file, reaching a server that does not answer), while
// the window goes on handling its events (取消 among them), then connects
// it again on the window's thread (quick now: staged, answered). False,
// and Upgrader left unconnected, when Cancelled() holds once the attempt
// has ended; raises the reason the attempt failed otherwise.
bool ConnectInBackground(TVelUpgradeWorker& Worker, TVelDataUpgrader& Upgrader, const std::function<bool()>& Cancelled);

}  // namespace VelUpgradeWindows
