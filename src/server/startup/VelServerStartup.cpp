/*
 * Takes the server from its command line to a running service and through its orderly stop.
 * ParseServerOptions fills the options, TVelServerStartup::Prepare turns them into a chosen,
 * locked suite and the global values, and RunHeadless serves with these until a signal ends its
 * event loop. Prepare has to succeed first, because RunHeadless reads the configuration and
 * globals it filled. The port is held twice: the settings have the one in use, FFilePort the one
 * from the file, and ApplyPortOption, Reload and SaveConfiguration keep the two apart. Signals
 * reach ordinary code through one process-wide pipe.
 */
#include "server/startup/VelServerStartup.h"

#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "core/utl_public.h"
#include "dorvane/VelDorvane.h"
#include "dorvane/VelServeLock.h"
#include "platform/dialogs/VelDialogs.h"
#include "server/VelRemoteService.h"
#include "server/VelServerLog.h"
#include "server/VelService.h"
#include "server/VelMailService.h"
#include "server/VelSmsService.h"
#include "server/VelChatService.h"
#include "suites/VelAccountSuiteManager.h"
#include "suites/VelStartup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace VelServer {

namespace {

void PrintError(const QString& Text) {
  const QByteArray bytes = Text.toUtf8() + '\n';
  std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
  std::fflush(stderr);
}

// Probes a stream socket by connecting and closing at once; no data is sent. An abstract name
// starts with a zero byte instead of naming a file, hence the offset of 1.
bool ConnectUnix(const QByteArray& Path, bool Abstract) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t offset = Abstract ? 1 : 0;
  // Room must remain for the zero byte, which stands before an abstract name or after a file path.
  // A longer path is refused rather than cut, since a cut one would name another socket.
  if (size_t(Path.size()) + offset >= sizeof(addr.sun_path)) {
    ::close(fd);
    return false;
  }
  std::memcpy(addr.sun_path + offset, Path.constData(), size_t(Path.size()));
  // An abstract name counts over its exact length, so a trailing zero would become part of it,
  // while a file path includes its terminator. "/tmp/.X11-unix/X0" has 17 bytes, and both forms
  // add 18 to the offset of sun_path.
  const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(Path.size()) + (Abstract ? 0 : 1));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// ---- options ---------------------------------------------------------------------

TVelServerOptions ParseServerOptions(const QStringList& Arguments) {
  // Arguments must come without the program name: the loop starts at 0 and an unknown word is an
  // error. The first error ends the parsing with Error set and the earlier options kept; a
  // repeated option takes its last value.
  TVelServerOptions o;
  for (int i = 0; i < Arguments.size(); ++i) {
    QString arg = Arguments[i];
    QString value;
    bool hasValue = false;
    const int eq = arg.indexOf(QLatin1Char('='));
    if (arg.startsWith(QLatin1String("--")) && eq > 0) {
      value = arg.mid(eq + 1);
      arg = arg.left(eq);
      hasValue = true;
    }
    // Uses the part after "=" if there was one ("--port=8080" was split into "--port" and "8080"),
    // else the next argument. Because i is captured by reference, the loop then steps past that
    // argument instead of reading it as an option.
    auto takeValue = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= Arguments.size()) {
        o.Error = QStringLiteral("选项 %1 后面缺少值。").arg(arg);
        return false;
      }
      value = Arguments[++i];
      return true;
    };
    if (arg == QLatin1String("--headless") || arg == QLatin1String("--no-gui")) {
      o.Headless = true;
    } else if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      o.Help = true;
    } else if (arg == QLatin1String("--data")) {
      if (!takeValue()) return o;
      o.DataDir = value;
    } else if (arg == QLatin1String("--config")) {
      if (!takeValue()) return o;
      o.ConfigFile = value;
    } else if (arg == QLatin1String("--account")) {
      if (!takeValue()) return o;
      o.Account = value;
    } else if (arg == QLatin1String("--port")) {
      if (!takeValue()) return o;
      bool ok = false;
      // Base 10 is fixed, so "0x50" is refused; blanks around the number are accepted.
      const qint64 p = value.trimmed().toLongLong(&ok, 10);
      if (!ok) {
        o.Error = QStringLiteral("端口号“%1”不是整数。").arg(value);
        return o;
      }
      o.Port = p;
    } else {
      o.Error = QStringLiteral("不认识的选项：%1").arg(Arguments[i]);
      return o;
    }
  }
  return o;
}

QString ServerUsage() {
  return QStringLiteral(
      "用法：velmor-server [选项]\n"
      "  --headless, --no-gui  不显示窗口运行（没有可用的显示时自动如此）\n"
      "  --data DIR            数据目录（Account、Temp 和 VelmorServer.txt 所在），默认为程序目录\n"
      "  --config FILE         配置文件，默认为数据目录下的 VelmorServer.txt\n"
      "  --account NAME        本次运行服务的帐套\n"
      "  --port N              本次运行的远程服务端口（不写回配置文件）\n"
      "  --help                显示本说明\n");
}

bool DisplayReachable() {
  if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
  // A relative name such as "wayland-0" is looked up in XDG_RUNTIME_DIR. If nothing answers there,
  // the X display still gets its turn.
  const QString wayland = qEnvironmentVariable("WAYLAND_DISPLAY");
  if (!wayland.isEmpty()) {
    const QString path = QDir::isAbsolutePath(wayland) ? wayland
                                                       : qEnvironmentVariable("XDG_RUNTIME_DIR") + QLatin1Char('/') + wayland;
    if (ConnectUnix(QFile::encodeName(path), false)) return true;
  }
  const QString display = qEnvironmentVariable("DISPLAY");
  if (display.isEmpty()) return false;
  // The last colon ends the host, and a screen suffix is dropped: ":0.1" gives an empty host and
  // number "0", "box:10.0" gives "box" and "10".
  const int colon = display.lastIndexOf(QLatin1Char(':'));
  if (colon < 0) return false;
  const QString host = display.left(colon);
  const QString number = display.mid(colon + 1).section(QLatin1Char('.'), 0, 0);
  if (!host.isEmpty() && host != QLatin1String("unix")) {
    // A display on another host (an SSH forward, say): Qt finds out.
    return true;
  }
  if (host.isEmpty() && display.startsWith(QLatin1Char('/'))) return ConnectUnix(QFile::encodeName(display.left(colon)), false);
  // An X server may listen on the socket file, on the abstract socket of the same name, or on
  // both, so one answer is enough.
  const QByteArray path = "/tmp/.X11-unix/X" + number.toLatin1();
  return ConnectUnix(path, false) || ConnectUnix(path, true);
}

// ---- start-up -----------------------------------------------------------------------

TVelServerStartup::TVelServerStartup(const TVelServerOptions& Options, const QString& ProgramFolder)
    : FOptions(Options), FProgramFolder(ProgramFolder) {
  const QString data = FOptions.DataDir.isEmpty() ? FProgramFolder : FOptions.DataDir;
  FConfiguration = std::make_unique<TVelConfigurationManager>(data, FOptions.ConfigFile);
  // In a headless run the system's service manager starts the server.
  FConfiguration->SetUseAutoRun(!FOptions.Headless);
}

TVelServerStartup::~TVelServerStartup() = default;

void TVelServerStartup::ApplyPortOption() {
  // Runs after Load and reads the port before overriding it. The other way round, FFilePort would
  // hold the --port value and SaveConfiguration would write that to the file.
  FFilePort = FConfiguration->RemoteServiceSettings().Port();
  if (FOptions.Port) FConfiguration->RemoteServiceSettings().SetPort(*FOptions.Port);
}

int TVelServerStartup::Prepare(const TVelChooseSuite& Choose) {
  FConfiguration->Load();
  ApplyPortOption();
  const QString path = FConfiguration->ApplicationPath();
  TVelAccountSuiteManager manager(path);

  // A name given with --account must exist, or the start ends here. A configured name that is not
  // found falls back to the local suites instead: a single one is taken without asking, several go
  // to Choose.
  QString name = FOptions.Account.isEmpty() ? FConfiguration->ApplicationSettings().AccountName() : FOptions.Account;
  if (!manager.Exists(name, QString())) {
    if (!FOptions.Account.isEmpty()) {
      VelDialogs::ShowInfo(QStringLiteral("没有名为“%1”的本地帐套。").arg(FOptions.Account));
      return kExitFailure;
    }
    QStringList locals;
    for (int i = 0; i < manager.Count(); ++i)
      if (manager.Item(i).ServerName.isEmpty()) locals << manager.Item(i).Name;
    if (locals.isEmpty()) {
      VelDialogs::ShowInfo(QStringLiteral("没有可用的本地帐套。"));
      return kExitFailure;
    }
    if (locals.size() == 1) {
      name = locals.first();
    } else {
      int status = kExitOk;
      const std::optional<QString> chosen = Choose ? Choose(locals, status) : std::nullopt;
      // A chooser may return nothing and leave status at kExitOk. That becomes kStartCancelled,
      // because 0 would tell the caller that the server can serve. Without a chooser the result is
      // kExitChooseSuite.
      if (!chosen) return !Choose ? kExitChooseSuite : status == kExitOk ? kStartCancelled : status;
      if (!manager.Exists(*chosen, QString())) {
        VelDialogs::ShowInfo(QStringLiteral("没有名为“%1”的本地帐套。").arg(*chosen));
        return kExitFailure;
      }
      name = *chosen;
    }
  }
  // Fetches the entry itself, ignoring case, so that "demo" is served under its stored spelling
  // "Demo". The lines below rely on a match, which the checks above are there to ensure. The
  // pointer refers to an item of the local manager and must not be kept after Prepare.
  const TVelAccountSuite* suite = nullptr;
  for (int i = 0; i < manager.Count() && !suite; ++i)
    if (manager.Item(i).ServerName.isEmpty() && manager.Item(i).Name.compare(name, Qt::CaseInsensitive) == 0)
      suite = &manager.Item(i);
  FSuiteName = suite->Name;
  FGlobal.AddParamstr(manager.GetAccountParamStr(suite->Name, QString()));

  FGlobal.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
  FGlobal.SetValue(QStringLiteral("运行信息.调试模式"), QStringLiteral("是"));
  FGlobal.SetValue(QStringLiteral("系统管理.是否记录操作日志"), QStringLiteral("否"));
  FGlobal.SetValue(QStringLiteral("运行信息.服务目录"), path);
  FGlobal.SetValue(QStringLiteral("运行信息.运行机器"), GetLocalHostName());
  FGlobal.SetValue(QStringLiteral("运行信息.IP地址"), GetLocalIPAddresses());
  FGlobal.SetValue(QStringLiteral("运行信息.OS版本"), GetWindowsProductName());
  FGlobal.SetValue(QStringLiteral("运行信息.MAC地址"), GetMacAddresses());
  FGlobal.SetValue(QStringLiteral("运行信息.接口版本"), QString::fromLatin1(kVelInterfaceVersion));

  TVelSuiteInfo info;
  info.Name = suite->Name;
  info.DatabaseKind = suite->DatabaseKind;
  info.ConnectionString = suite->ConnectionString;
  info.Folder = suite->Path;
  info.Shared = suite->Shared;
  // The lock comes before the business server is installed, so a suite that is being cleared stops
  // the start first. It is a member because it has to last beyond Prepare.
  FServing = std::make_shared<TVelServeLock>(suite->Path, TVelServeLock::lmServe);
  if (FServing->Busy()) {
    VelDialogs::ShowWarning(QStringLiteral("帐套“%1”正在被清除，无法启动服务。").arg(suite->Name));
    return kExitFailure;
  }
  VelDorvane::InstallServing(info, path);

  Tcio_sys_system proxy(FGlobal.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // A result of 0 ends the start. Otherwise the returned values join FGlobal before the database
  // context is selected from it, so that step has to stay last.
  if (proxy.CheckSystem(FGlobal.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) return kExitFailure;
  FGlobal.AddParamstr(rstrs);
  VelSelectDatabaseContext(FGlobal);
  return kExitOk;
}

void TVelServerStartup::Reload() {
  // With 8000 in the file and --port 9000, a file still saying 8000 leaves 9000 in use, while one
  // changed to 8100 switches to 8100. The file's old port is put back before reading, so that a
  // read which leaves the port alone is not taken for a change to 9000.
  TVelRemoteServiceSettings& remote = FConfiguration->RemoteServiceSettings();
  const qint64 runPort = remote.Port();
  remote.SetPort(FFilePort);
  FConfiguration->ReadConfigFile();
  const qint64 filePort = remote.Port();
  // The port of --port stays until the file names another one.
  if (FOptions.Port && filePort == FFilePort) remote.SetPort(runPort);
  FFilePort = filePort;
}

void TVelServerStartup::SaveConfiguration() {
  FConfiguration->ApplicationSettings().SetAccountName(FSuiteName);
  TVelRemoteServiceSettings& remote = FConfiguration->RemoteServiceSettings();
  const qint64 runPort = remote.Port();
  // The settings carry the file's port just for the write: with 8000 in the file and --port 9000,
  // 8000 is written and 9000 is in use again afterwards. Both the normal and the throwing path
  // must restore it.
  if (FOptions.Port) remote.SetPort(FFilePort);
  try {
    FConfiguration->Save();
  } catch (...) {
    remote.SetPort(runPort);
    throw;
  }
  remote.SetPort(runPort);
}

void WriteStartLines(TVelLog& Log, const TVelParameters& Global, const QString& Folder) {
  Log.Write(QStringLiteral("账套名称：") + Global.GetValue(QStringLiteral("帐套信息.帐套名称")).toString());
  Log.Write(QStringLiteral("服务器路径：") + Folder, true);
}

// ---- the headless run -----------------------------------------------------------------

namespace {

class TVelStderrDialogs : public IVelDialogHandler {
public:
  int MessageBox(const TVelMessageRequest& request) override {
    PrintError(request.Text);
    // Without a default button the whole button set is tested, in the order OK, Yes, No. A Yes/No
    // box without a default is therefore answered Yes, one with No as its default is answered No.
    const int b = request.DefaultButton ? request.DefaultButton : request.Buttons;
    if (b & mbOK) return mrOk;
    if (b & mbYes) return mrYes;
    if (b & mbNo) return mrNo;
    return mrCancel;
  }
  // Forms are not run at all; their callers see a cancel.
  int ExecModal(QObject*) override { return mrCancel; }
};

}  // namespace

void InstallStderrDialogs() {
  // Static, so the address handed to the seam stays valid after this function returns.
  static TVelStderrDialogs handler;
  VelDialogs::SetHandler(&handler);
}

std::optional<QString> ListSuitesAndStop(const QStringList& Names, int& ExitStatus) {
  QString text = QStringLiteral("有多个本地帐套，请用 --account 或配置文件中的 AccountName 指定要服务的帐套：");
  for (const QString& n : Names) text += QStringLiteral("\n  ") + n;
  PrintError(text);
  // A status other than kExitOk makes Prepare return it as it is, instead of turning it into
  // kStartCancelled.
  ExitStatus = kExitChooseSuite;
  return std::nullopt;
}

bool NotifyServiceManager(const QByteArray& State) {
  QByteArray path = qgetenv("NOTIFY_SOCKET");
  if (path.isEmpty()) return false;
  // A leading "@" marks an abstract socket and is replaced by the zero byte; any other value must
  // be an absolute path. The address is complete before the socket is opened, so the early returns
  // have nothing to close.
  const bool abstract = path.startsWith('@');
  if (abstract) path.remove(0, 1);
  else if (!path.startsWith('/')) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const size_t offset = abstract ? 1 : 0;
  if (size_t(path.size()) + offset >= sizeof(addr.sun_path)) return false;
  std::memcpy(addr.sun_path + offset, path.constData(), size_t(path.size()));
  const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + offset + size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool ok = ::sendto(fd, State.constData(), size_t(State.size()), MSG_NOSIGNAL,
                           reinterpret_cast<sockaddr*>(&addr), len) == State.size();
  ::close(fd);
  return ok;
}

// The pipe is static because a signal handler receives just the signal number and has no object to
// work with. This is what limits the process to one watcher.
struct TVelSignalWatcher::TImpl {
  static inline int Pipe[2] = {-1, -1};
  struct sigaction OldTerm {}, OldInt {}, OldHup {};
  std::unique_ptr<QSocketNotifier> Notifier;

  // Runs in signal context, so it does no more than write(), which is allowed there. errno is put
  // back because the interrupted code may be about to read it. The number fits in one byte
  // (SIGTERM is 15).
  static void OnSignal(int sig) {
    const int saved = errno;
    const unsigned char b = static_cast<unsigned char>(sig);
    if (Pipe[1] >= 0) {
      const ssize_t n = ::write(Pipe[1], &b, 1);
      (void)n;
    }
    errno = saved;
  }
};

TVelSignalWatcher::TVelSignalWatcher(std::function<void(int Signal)> Handler) : FImpl(std::make_unique<TImpl>()) {
  // O_NONBLOCK matters at both ends: a full pipe must not hang the signal handler, and the read
  // loop below has to end once the pipe is empty.
  if (TImpl::Pipe[0] >= 0 || ::pipe2(TImpl::Pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    PrintError(QStringLiteral("无法建立信号管道：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return;
  }
  struct sigaction sa {};
  sa.sa_handler = TImpl::OnSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, &FImpl->OldTerm);
  sigaction(SIGINT, &sa, &FImpl->OldInt);
  sigaction(SIGHUP, &sa, &FImpl->OldHup);
  // The notifier is made last and doubles as the mark of success: without it IsValid is false and
  // the destructor touches neither the signal handlers nor the pipe. Handler needs a running event
  // loop; signals that come earlier wait in the pipe.
  FImpl->Notifier = std::make_unique<QSocketNotifier>(TImpl::Pipe[0], QSocketNotifier::Read);
  QObject::connect(FImpl->Notifier.get(), &QSocketNotifier::activated, [Handler] {
    unsigned char b = 0;
    while (::read(TImpl::Pipe[0], &b, 1) == 1) Handler(int(b));
  });
}

TVelSignalWatcher::~TVelSignalWatcher() {
  if (!FImpl->Notifier) return;
  // The old handlers return first, so that no new signal is sent to a closed pipe. The notifier
  // goes before the descriptor it watches, and the -1 values let a later watcher be made.
  sigaction(SIGTERM, &FImpl->OldTerm, nullptr);
  sigaction(SIGINT, &FImpl->OldInt, nullptr);
  sigaction(SIGHUP, &FImpl->OldHup, nullptr);
  FImpl->Notifier.reset();
  ::close(TImpl::Pipe[0]);
  ::close(TImpl::Pipe[1]);
  TImpl::Pipe[0] = TImpl::Pipe[1] = -1;
}

bool TVelSignalWatcher::IsValid() const { return bool(FImpl->Notifier); }

int RunHeadless(TVelServerStartup& Startup) {
  RegisterProxyClasses();
  TVelConfigurationManager& config = Startup.Configuration();
  TVelLog log(&config.ApplicationSettings());
  log.SetEchoToStderr(true);
  if (!config.ReadError().isEmpty())
    log.Write(QStringLiteral("配置文件无法读取，关闭时将写入新的配置文件：") + config.ReadError(), true);
  WriteStartLines(log, Startup.Global(), config.ApplicationPath());

  TVelServiceManager manager(&config, &log);
  // The journal records every start of the services, log switch or not.
  manager.SetStartResultsImportant(true);
  manager.SetGlobalParamstr(ExpandConnectionString(Startup.Global().Str()));
  manager.Initialize();
  manager.AddService<TVelSmsService>();
  manager.AddService<TVelChatService>();
  manager.AddService<TVelMailService>();
  manager.Start();
  TVelRemoteService* remote = manager.RemoteService();
  // A remote service that is switched on but not enabled after Start ends the run with a failure.
  // One that is switched off does not, and the server goes on with the other services.
  if (remote->SwitchedOn() && !remote->Enabled()) {
    manager.Stop();
    return kExitFailure;
  }

  // The lambda refers to log, manager and remote. The watcher is declared after them and so
  // destroyed before them, which keeps these references valid on every return.
  TVelSignalWatcher signalWatcher([&](int sig) {
    if (sig != SIGHUP) {
      QCoreApplication::exit(kExitOk);
      return;
    }
    // The service manager expects RELOADING=1 to be followed by READY=1, so the second message
    // waits until the services are refreshed. An unreadable file is logged and does not end the
    // run.
    NotifyServiceManager("RELOADING=1");
    Startup.Reload();
    if (!config.ReadError().isEmpty()) log.Write(QStringLiteral("配置文件无法读取：") + config.ReadError(), true);
    log.Write(QStringLiteral("已重新读取配置文件"), true);
    manager.Refresh();
    NotifyServiceManager("READY=1\nSTATUS=" + remote->Description().toUtf8());
  });
  if (!signalWatcher.IsValid()) {
    manager.Stop();
    return kExitFailure;
  }

  // Readiness is announced after the start check and the signal set-up, so a service manager that
  // waits for it does not see a failed start as ready.
  NotifyServiceManager("READY=1\nSTATUS=" + remote->Description().toUtf8());
  QCoreApplication::exec();

  NotifyServiceManager("STOPPING=1");
  manager.Stop();
  log.Write(QStringLiteral("服务已停止"), true);
  // Saving comes after the services have stopped. An EVelError is logged and the exit status stays
  // kExitOk.
  try {
    Startup.SaveConfiguration();
  } catch (const EVelError& e) {
    log.Write(e.Message(), true);
  }
  return kExitOk;
}

}  // namespace VelServer
