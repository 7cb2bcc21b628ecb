#pragma once
// velmor-server's start-up: the options of the command line, the choice of
// the served account suite, the server's global values and the system
// check, and the headless run (no window: QCoreApplication, signals,
// readiness for the system's service manager).
//
// With a display and without --headless the steps are those of the window;
// what would be a message box goes through the dialogs seam, which a
// headless run points at stderr.
#include "core/VelParameters.h"
#include "server/VelServerConfiguration.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TVelAccountSuiteManager;
class TVelLog;
class TVelServiceManager;

class TVelServeLock;

namespace VelServer {

// Exit statuses of the program, and what Prepare answers when the user
// ended the start-up by not choosing a suite (the program then ends
// without a message).
enum : int {
  kStartCancelled = -1,
  kExitOk = 0,
  kExitFailure = 1,   // no suite, a failed system check, the port taken
  kExitChooseSuite = 2,  // several suites and none named; a bad option
};

struct TVelServerOptions {
  bool Headless = false;   // --headless or --no-gui
  bool Help = false;       // --help
  QString DataDir;         // --data DIR (default: the program folder)
  QString ConfigFile;      // --config FILE (default: DataDir/VelmorServer.txt)
  QString Account;         // --account NAME (this run's suite)
  std::optional<qint64> Port;  // --port N (this run only, not written back)
  QString Error;           // an option that could not be read
};

TVelServerOptions ParseServerOptions(const QStringList& Arguments);
QString ServerUsage();
// Whether a display server can be reached: an X display whose socket
// answers, or a Wayland socket. QT_QPA_PLATFORM set counts as reachable.
bool DisplayReachable();

// Lets the user pick one of several local suites; the chosen name, or
// nothing to end the start-up, with ExitStatus the status to end with
// (kStartCancelled when the user declined).
using TVelChooseSuite = std::function<std::optional<QString>(const QStringList& Names, int& ExitStatus)>;

class TVelServerStartup {
public:
  TVelServerStartup(const TVelServerOptions& Options, const QString& ProgramFolder);
  ~TVelServerStartup();

  // Reads the configuration, chooses the suite, fills the global values,
  // installs the business server for the suite and runs the system check.
  // 0 (kExitOk) when the server can serve; otherwise the exit status, the
  // reason shown through the dialogs seam (nothing for a cancelled choice).
  int Prepare(const TVelChooseSuite& Choose);

  TVelConfigurationManager& Configuration() { return *FConfiguration; }
  TVelParameters& Global() { return FGlobal; }
  QString SuiteName() const { return FSuiteName; }
  const TVelServerOptions& Options() const { return FOptions; }

  // Re-reads the configuration file (SIGHUP); the --port of this run
  // stays unless the file's port changed.
  void Reload();
  // AccountName := the served suite; then the file is written. Raises
  // EVelError when it cannot be written.
  void SaveConfiguration();

private:
  void ApplyPortOption();

  TVelServerOptions FOptions;
  QString FProgramFolder;
  std::unique_ptr<TVelConfigurationManager> FConfiguration;
  TVelParameters FGlobal;
  QString FSuiteName;
  // Held while the suite is served, so the suite manager will not clear it.
  std::shared_ptr<::TVelServeLock> FServing;
  qint64 FFilePort = 0;
};

// The first log lines of a run: "账套名称：" (ordinary) and "服务器路径："
// (important).
void WriteStartLines(TVelLog& Log, const TVelParameters& Global, const QString& Folder);

// Turns SIGTERM, SIGINT and SIGHUP into calls of Handler on the thread
// that made the watcher (through a self-pipe, so the signal handler itself
// only writes one byte); the earlier handlers come back with the object.
// One watcher at a time.
class TVelSignalWatcher {
public:
  explicit TVelSignalWatcher(std::function<void(int Signal)> Handler);
  ~TVelSignalWatcher();
  TVelSignalWatcher(const TVelSignalWatcher&) = delete;
  TVelSignalWatcher& operator=(const TVelSignalWatcher&) = delete;
  // False when the pipe could not be made (the reason went to stderr).
  bool IsValid() const;

private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};

// Runs the server without a window until SIGTERM or SIGINT: the log goes
// to stderr, SIGHUP re-reads the configuration and restarts the services,
// and readiness and stopping are told to $NOTIFY_SOCKET when it is set.
// Needs a QCoreApplication. Returns the exit status.
int RunHeadless(TVelServerStartup& Startup);

// Sends one datagram to $NOTIFY_SOCKET ("READY=1", "STOPPING=1", ...);
// false when the variable is unset or the send fails.
bool NotifyServiceManager(const QByteArray& State);

// The chooser of a headless run: lists the suites on stderr and ends with
// kExitChooseSuite.
std::optional<QString> ListSuitesAndStop(const QStringList& Names, int& ExitStatus);

// Points the dialogs seam at stderr (headless runs): every box prints its
// text and answers as if its default button were pressed.
void InstallStderrDialogs();

}  // namespace VelServer
