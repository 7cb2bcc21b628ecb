// VELMOR_SERVER: relays remote method calls over TCP to the business server
// for the one local account suite it serves. Runs headless under
// QT_QPA_PLATFORM=offscreen.
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/cio_sys_system.h"
#include "dorvane/VelDorvane.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelDialogsQt.h"
#include "server/VelRemoteService.h"
#include "shell/VelAccountSuiteManager.h"
#include "shell/VelStartup.h"

#include <QApplication>
#include <QDateTime>
#include <QFont>
#include <QLocale>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSettings>

namespace {

// The served suite: the one named by the setting "Server/AccountName" when
// it is a local suite, else the only local suite.
const TVelAccountSuite* ChooseSuite(const TVelAccountSuiteManager& manager, const QString& wanted) {
  const TVelAccountSuite* only = nullptr;
  int locals = 0;
  for (int i = 0; i < manager.Count(); ++i) {
    const TVelAccountSuite& s = manager.Item(i);
    if (!s.ServerName.isEmpty()) continue;
    if (!wanted.isEmpty() && s.Name.compare(wanted, Qt::CaseInsensitive) == 0) return &s;
    ++locals;
    only = &s;
  }
  return locals == 1 ? only : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
  TVelQtDialogHandler::Install();
  const QString folder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
  QSettings settings(QStringLiteral("Velmor"), QStringLiteral("VelmorServer"));
  try {
    TVelAccountSuiteManager manager(folder);
    const TVelAccountSuite* suite = ChooseSuite(manager, settings.value(QStringLiteral("Server/AccountName")).toString());
    if (!suite) {
      VelDialogs::ShowInfo(QStringLiteral("没有可用的本地帐套。"));
      return 1;
    }
    TVelSuiteInfo info;
    info.Name = suite->Name;
    info.DatabaseKind = suite->DatabaseKind;
    info.ConnectionString = suite->ConnectionString;
    info.Folder = suite->Path;
    info.Shared = suite->Shared;
    VelDorvane::InstallServing(info, folder);

    TVelParameters global;
    VelFillRunInformation(global, folder, true);
    global.SetValue(QStringLiteral("帐套信息.帐套位置"), QString());
    global.SetValue(QStringLiteral("帐套信息.帐套名称"), suite->Name);
    global.SetValue(QStringLiteral("运行信息.服务目录"), folder);
    Tcio_sys_system proxy{QString()};
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    if (proxy.CheckSystem(global.Str(), QVariant(), QVariant(), rstno, rststr, rstrs) == 0) return 1;
    global.AddParamstr(rstrs);

    QPlainTextEdit log;
    log.setReadOnly(true);
    log.setMaximumBlockCount(100);  // the last 100 lines
    log.setWindowTitle(global.GetValue(QStringLiteral("产品信息.产品名称")).toString() + QStringLiteral(" 服务器 - ") + suite->Name);
    log.resize(640, 400);
    QPointer<QPlainTextEdit> logView(&log);
    auto writeLog = [logView](const QString& line) {
      const QString stamped = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + line;
      QMetaObject::invokeMethod(qApp, [logView, stamped] {
        if (logView) logView->appendPlainText(stamped);
      });
    };

    RegisterProxyClasses();
    TVelRemoteService service;
    service.SetPort(settings.value(QStringLiteral("RemoteService/Port"), 8801).toInt());
    service.SetLogger(writeLog);
    if (!service.Start()) {
      VelDialogs::ShowWarning(QStringLiteral("无法启动服务：%1").arg(service.Description()));
      return 1;
    }
    writeLog(service.Description());
    log.show();
    const int rc = QApplication::exec();
    service.Stop();
    return rc;
  } catch (const EVelError& e) {
    VelDialogs::ShowError(e.Message());
    return 1;
  }
}
