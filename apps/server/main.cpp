// VELMOR_SERVER: relays remote method calls to the business server.
#include <QApplication>
#include <QLabel>
#include <QLocale>

int main(int argc, char** argv) {
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  QLabel window(QStringLiteral("Velmor Server"));
  window.setWindowTitle(QStringLiteral("Velmor Server"));
  window.show();
  return app.exec();
}
