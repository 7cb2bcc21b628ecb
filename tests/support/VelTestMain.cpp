// main() of every test executable: an offscreen application with a fixed
// font, then GoogleTest.
#include "VelTestDb.h"
#include "base/VelClock.h"
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLocale>

int main(int argc, char** argv) {
  VelPinLocalTimeZone();
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
  QLocale::setDefault(QLocale::c());
  QApplication app(argc, argv);
  QApplication::setFont(QFont(QStringLiteral("WenQuanYi Zen Hei"), 9));
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  VelTestReleaseSharedDbs();
  return result;
}
