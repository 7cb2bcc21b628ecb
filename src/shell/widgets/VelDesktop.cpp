#include "shell/widgets/VelDesktop.h"

#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/widgets/VelConfigurationForms.h"
#include "core/utl_public.h"
#include "dorvane/VelDorvane.h"
#include "platform/dialogs/VelDialogs.h"
#include "suites/VelStartup.h"
#include "shell/widgets/App_Main_frm.h"
#include "shell/widgets/App_login_frm.h"

#include <QApplication>
#include <QFileInfo>
#include <QIcon>
#include <memory>

int VelRunDesktop() {
  try {
    const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    VelUseScreenSize();
    auto config = std::make_unique<TVelConfigurationManager>();
    TVelParameters global;
    VelFillRunInformation(global, programFolder, config->AppSettings().DebugMode());
    VelDorvane::InstallLocal(programFolder);
    const QString logo = programFolder + QStringLiteral("Image/logo.svg");
    if (QFileInfo::exists(logo)) QApplication::setWindowIcon(QIcon(logo));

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
      Tfrm_App_Main main(std::move(config));
      main.SetGlobalParamstr(global.Str());
      main.FormInit();
      main.showMaximized();
      return QApplication::exec();
    }
    config->Save();
    return 0;
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QString(), TVelMsgIcon::None, mbOK);
    return 1;
  }
}
