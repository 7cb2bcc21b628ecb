// VELMOR_DESKTOP: the desktop client.
#include "platform/dialogs/widgets/VelDialogsQt.h"
#include "shell/widgets/VelDesktop.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

int main(int argc, char** argv) {
  // Dates, times and numbers are written by the program's own formats,
  // never by the machine's locale.
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
  TVelQtDialogHandler::Install();
  return VelRunDesktop();
}
