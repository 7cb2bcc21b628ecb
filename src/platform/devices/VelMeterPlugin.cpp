/*
 * Takes one reading from a measuring device by loading a plug-in, calling its export and unloading
 * it again, so no library handle is kept between readings.
 */
#include "platform/devices/VelMeterPlugin.h"

#include "base/VelError.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <cmath>
#include <limits>
#include <string>

QString TVelMeterPlugin::FileName() { return QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins/libwexmeter.so"); }

double TVelMeterPlugin::Read(int Port, const QString& Settings) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  const QString file = FileName();
  if (!QFileInfo(file).isFile()) throw EVelError(QStringLiteral("找不到文件“%1”").arg(file));
  QLibrary library(file);
  if (!library.load()) return none;
  double reading = none;
  if (auto getData = reinterpret_cast<TVelMeterGetData>(library.resolve("GetData"))) {
    const std::u16string text = Settings.toStdU16String();
    try {
      reading = getData(Port, text.c_str());
    } catch (...) {
      reading = none;
    }
  }
  // Comes after the call because getData must not be used once its library is unloaded.
  library.unload();
  // An infinite result becomes NaN too, leaving callers one value to test for.
  return std::isfinite(reading) ? reading : none;
}
