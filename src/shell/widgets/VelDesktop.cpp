/*
 * Runs the desktop program as a loop of rounds: log on, open the main window, and start again only
 * when the relog-on handler has fired. Each round builds its own parameter set from the run
 * information, merges in what the log-on dialog gathered and hands it to the main window. The
 * result is the event loop's exit code, 0 after a cancelled log-on, or 1 when an EVelError ends
 * the run.
 */
#include "shell/widgets/VelDesktop.h"

#include "core/VelConfiguration.h"
#include "base/VelError.h"
#include "core/VelParameters.h"
#include "core/VelRelogon.h"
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

    // The main window closes and the log-on dialog comes back when the
    // business server ends the session (after a restore, say).
    bool again = false;
    VelSetRelogonHandler([&again] {
      again = true;
      QCoreApplication::exit(0);
    });
    for (;;) {
      // The main window keeps the settings it was given; a new round reads them anew.
      if (!config) config = std::make_unique<TVelConfigurationManager>();
      std::unique_ptr<Tfrm_App_login> login = std::make_unique<Tfrm_App_login>(nullptr, false);
      login->SetConfiguration(config.get());
      TVelParameters session;
      session.AddParamstr(global.Str());
      login->SetGlobalParamstr(session.Str());
      login->FormInit();
      if (login->ShowModal() != mrOk) break;
      session.AddParamstr(login->GlobalParamstr());
      // The dialog only borrows config, so it is freed before the main window takes that over.
      login.reset();
      QApplication::processEvents();
      WriteInstallPath(session.GetValue(QStringLiteral("产品信息.产品代码")).toString(),
                       session.GetValue(QStringLiteral("产品信息.产品版本")).toString(), programFolder);
      VelSelectDatabaseContext(session);
      again = false;
      int code = 0;
      {
        // The move leaves config null, which the top of the next round tests. The inner block
        // destroys this window before another log-on dialog appears.
        Tfrm_App_Main main(std::move(config));
        main.SetGlobalParamstr(session.Str());
        main.FormInit();
        main.showMaximized();
        code = QApplication::exec();
      }
      if (!again) {
        VelSetRelogonHandler({});
        return code;
      }
    }
    VelSetRelogonHandler({});
    // Reached only after a cancelled log-on, when config has not been moved away in this round.
    config->Save();
    return 0;
  } catch (const EVelError& e) {
    VelDialogs::MessageBox(e.Message(), QString(), TVelMsgIcon::None, mbOK);
    return 1;
  }
}
