// VELMOR_SERVER: relays remote method calls over TCP to the business server
// for the one local account suite it serves. With a display it shows its
// window; with --headless (or when no display can be reached) it runs as a
// service: log on stderr, SIGHUP reloads, SIGTERM stops.
#include "base/VelError.h"
#include "core/utl_public.h"
#include "core/widgets/VelInputDialogs.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelDialogsQt.h"
#include "server/VelRemoteService.h"
#include "server/VelServerLog.h"
#include "server/VelService.h"
#include "server/startup/VelServerStartup.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QLocale>
#include <QPlainTextEdit>
#include <cstdio>

using namespace VelServer;

namespace {

void Print(FILE* f, const QString& text) {
  const QByteArray b = text.toUtf8();
  std::fwrite(b.constData(), 1, size_t(b.size()), f);
  std::fflush(f);
}

int RunWithWindow(TVelServerStartup& startup) {
  RegisterProxyClasses();
  TVelConfigurationManager& config = startup.Configuration();
  TVelLog log(&config.ApplicationSettings());
  QPlainTextEdit view;
  view.setReadOnly(true);
  view.setMaximumBlockCount(TVelLog::kMaxLines);
  QObject::connect(&log, &TVelLog::LinesAdded, &view, [&view](const QStringList& lines) {
    for (const QString& l : lines) view.appendPlainText(l);
  });
  if (!config.ReadError().isEmpty())
    log.Write(QStringLiteral("配置文件无法读取，关闭时将写入新的配置文件：") + config.ReadError(), true);
  WriteStartLines(log, startup.Global(), config.ApplicationPath());
  TVelServiceManager manager(&config, &log);
  manager.SetGlobalParamstr(ExpandConnectionString(startup.Global().Str()));
  manager.Initialize();
  manager.Refresh();
  view.setWindowTitle(startup.Global().GetValue(QStringLiteral("产品信息.产品名称")).toString() +
                      QStringLiteral("服务器 - ") + manager.RemoteService()->Description());
  view.resize(640, 400);
  view.show();
  const int rc = QApplication::exec();
  manager.Stop();
  try {
    startup.SaveConfiguration();
  } catch (const EVelError& e) {
    log.Write(e.Message(), true);
    VelDialogs::ShowWarning(e.Message());
  }
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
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
    const int prepared = startup.Prepare([](const QStringList& names, int& status) -> std::optional<QString> {
      QString chosen;
      status = kExitOk;
      if (!SelectSingleItem(QStringLiteral("帐套选择"), QStringLiteral("请选择当前服务器监控的帐套"), names, chosen))
        return std::nullopt;
      return chosen;
    });
    if (prepared != kExitOk) return prepared;
    return RunWithWindow(startup);
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
    return kExitFailure;
  }
}
