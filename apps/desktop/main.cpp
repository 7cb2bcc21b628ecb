// VELMOR_DESKTOP: the desktop client.
#include "base/VelClock.h"
#include "controls/VelWindowBehaviour.h"
#include "platform/dialogs/widgets/VelDialogsQt.h"
#include "shell/widgets/VelDesktop.h"
#include "shell/widgets/VelDesktopLocale.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv) {
  VelPinLocalTimeZone();
  QApplication app(argc, argv);
  // Qt's own texts in Simplified Chinese; dates, times and numbers are
  // still written by the program's own formats, never by the machine's
  // locale.
  VelInstallChineseLocale(&app);
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
  TVelQtDialogHandler::Install();
  VelInstallWindowBehaviour();
  return VelRunDesktop();
}
