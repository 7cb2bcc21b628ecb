// VELMOR_SERVER: relays remote method calls over TCP to the business server
// for the one local account suite it serves. With a display it shows its
// window; with --headless (or when no display can be reached) it runs as a
// service: log on stderr, SIGHUP reloads, SIGTERM stops.
#include "base/VelClock.h"
#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelDialogsQt.h"
#include "server/startup/VelServerStartup.h"
#include "server/widgets/VelServerAccountSelectForm.h"
#include "server/widgets/VelServerMainForm.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <csignal>
#include <cstdio>

using namespace VelServer;

namespace {

void Print(FILE* f, const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), f);
  std::fflush(f);
}

int RunWithWindow(TVelServerStartup& startup) {
  TfrmMain window(startup.Configuration());
  window.SetSaveHandler([&startup] { startup.SaveConfiguration(); });
  window.SetGlobalParamstr(startup.Global().Str());
  window.FormInit();
  // SIGTERM and SIGINT close the window as its close does after Yes;
  // SIGHUP re-reads the configuration and restarts the services.
  TVelSignalWatcher signalWatcher([&](int sig) {
    if (sig != SIGHUP) {
      window.CloseWithoutQuestion();
      QCoreApplication::exit(kExitOk);
      return;
    }
    startup.Reload();
    window.RestartServices();
    window.ShowServiceState();
  });
  window.show();
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  VelPinLocalTimeZone();
  QLocale::setDefault(QLocale::c());
  QStringList args;
  for (int i = 1; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
  TVelServerOptions options = ParseServerOptions(args);
  if (!options.Error.isEmpty()) {
    Print(stderr, options.Error + QLatin1Char('\n') + ServerUsage());
    return kExitChooseSuite;
  }
  if (options.Help) {
    Print(stdout, ServerUsage());
    return kExitOk;
  }
  if (!options.Headless && !DisplayReachable()) options.Headless = true;

  try {
    if (options.Headless) {
      QCoreApplication app(argc, argv);
      InstallStderrDialogs();
      TVelServerStartup startup(options, QCoreApplication::applicationDirPath());
      const int prepared = startup.Prepare(ListSuitesAndStop);
      if (prepared != kExitOk) return prepared;
      return RunHeadless(startup);
    }
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
    TVelQtDialogHandler::Install();
    TVelServerStartup startup(options, QCoreApplication::applicationDirPath());
    const int prepared = startup.Prepare(ChooseSuiteInDialog);
    if (prepared == kStartCancelled) return kExitOk;
    if (prepared != kExitOk) return prepared;
    return RunWithWindow(startup);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
    return kExitFailure;
  }
}
