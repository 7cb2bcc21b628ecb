// VELMOR_DESKTOP: the desktop client.
#include "platform/dialogs/widgets/VelDialogsQt.h"

#include <QApplication>
#include <QLabel>
#include <QLocale>

int main(int argc, char** argv) {
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  TVelQtDialogHandler::Install();
  QLabel window(QStringLiteral("Velmor"));
  window.setWindowTitle(QStringLiteral("Velmor"));
  window.resize(640, 400);
  window.show();
  return app.exec();
}
