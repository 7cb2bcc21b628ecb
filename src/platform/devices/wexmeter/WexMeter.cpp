// The project's own measuring-device plug-in (Plugins/libwexmeter.so): one
// reading of a scale on a serial port. "COM<n>" is mapped through
// Plugins/wexmeter.ini beside the program ([Ports] COM<n>=<device>; without
// an entry /dev/ttyS<n-1>); the device "simulated" answers 12.35, for the
// demo. A reading sends "R\r\n" and takes one line holding a signed decimal
// within 2 s; anything else answers NaN.
#include "platform/devices/VelDevicePort.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSettings>
#include <cstdint>
#include <limits>

namespace {

constexpr double kSimulatedReading = 12.35;
constexpr int kReadTimeout = 2000;

QString DeviceOf(int Port) {
  const QSettings ini(QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins/wexmeter.ini"), QSettings::IniFormat);
  const QString mapped = ini.value(QStringLiteral("Ports/COM%1").arg(Port)).toString().trimmed();
  return mapped.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(Port - 1) : mapped;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) double GetData(int32_t Port, const char16_t* Settings) {
  const double none = std::numeric_limits<double>::quiet_NaN();
  if (Port <= 0 || !Settings) return none;
  try {
    const QString device = DeviceOf(Port);
    if (device == QStringLiteral("simulated")) return kSimulatedReading;
    TVelDevicePort port(QStringLiteral("COM%1").arg(Port), QStringLiteral("serial:%1,%2").arg(device, QString::fromUtf16(Settings)));
    port.Open();
    port.Write(QByteArrayLiteral("R\r\n"));
    const QString line = QString::fromLatin1(port.ReadLine(kReadTimeout)).trimmed();
    static const QRegularExpression decimal(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    if (!decimal.match(line).hasMatch()) return none;
    return line.toDouble();
  } catch (...) {
    return none;
  }
}
