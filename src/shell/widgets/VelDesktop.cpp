#include "shell/widgets/VelDesktop.h"

#include "core/VelConfiguration.h"
#include "core/VelError.h"
#include "core/VelParameters.h"
#include "core/utl_public.h"
#include "dorvane/VelDorvane.h"
#include "platform/dialogs/VelDialogs.h"
#include "shell/VelStartup.h"
#include "shell/widgets/App_login_frm.h"

#include <QApplication>
#include <QLabel>
#include <memory>

namespace {

// Stands in for the main window until the function tree is in place: shows
// who is logged on to which suite.
int RunSessionWindow(TVelConfigurationManager& config, const TVelParameters& global) {
  QLabel window;
  window.setWindowTitle(global.GetValue(QStringLiteral("产品信息.产品名称")).toString() + QStringLiteral(" - ") +
                        global.GetValue(QStringLiteral("用户单位.中文名称")).toString());
  window.setText(QStringLiteral("帐套：%1\n用户：%2")
                     .arg(global.GetValue(QStringLiteral("帐套信息.帐套名称")).toString(),
                          global.GetValue(QStringLiteral("用户信息.用户姓名")).toString()));
  window.setAlignment(Qt::AlignCenter);
  window.resize(800, 600);
  window.show();
  const int rc = QApplication::exec();
  config.Save();
  return rc;
}

}  // namespace

int VelRunDesktop() {
  try {
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    auto config = std::make_unique<TVelConfigurationManager>();
    TVelParameters global;
    VelFillRunInformation(global, programFolder, config->AppSettings().DebugMode());
    VelDorvane::InstallLocal(programFolder);

    std::unique_ptr<Tfrm_App_login> login = std::make_unique<Tfrm_App_login>(nullptr, false);
    login->SetConfiguration(config.get());
    login->SetGlobalParamstr(global.Str());
    login->FormInit();
    if (login->ShowModal() == mrOk) {
      global.AddParamstr(login->GlobalParamstr());
      login.reset();
      QApplication::processEvents();
      WriteInstallPath(global.GetValue(QStringLiteral("产品信息.产品代码")).toString(),
                       global.GetValue(QStringLiteral("产品信息.产品版本")).toString(), programFolder);
      VelSelectDatabaseContext(global);
      return RunSessionWindow(*config, global);
    }
    config->Save();
    return 0;
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QString(), TVelMsgIcon::None, mbOK);
    return 1;
  }
}
