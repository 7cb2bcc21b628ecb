#include "platform/devices/VelStoreDevices.h"

#include "base/VelError.h"
#include "platform/devices/VelDevicePort.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>
#include <limits>

QByteArray TVelCustomerDisplay::InitializeBytes() { return QByteArray("\x1b\x40", 2); }

QByteArray TVelCustomerDisplay::ClearBytes() { return QByteArray(1, '\x0c'); }

QByteArray TVelCustomerDisplay::ShowBytes(TLamp Lamp, double Value) {
  QByteArray bytes("\x1bs", 2);
  bytes.append(char('0' + int(Lamp)));
  bytes.append("\x1bQA", 3);
  bytes.append(QByteArray::number(Value, 'f', 2));
  bytes.append('\r');
  return bytes;
}

void TVelCustomerDisplay::Initialize() { FPort.Write(InitializeBytes()); }

void TVelCustomerDisplay::Clear() { FPort.Write(ClearBytes()); }

void TVelCustomerDisplay::Show(TLamp Lamp, double Value) { FPort.Write(ShowBytes(Lamp, Value)); }

QByteArray TVelCashDrawer::OpenBytes() { return QByteArray("\x1b\x70\x00\x19\xfa", 5); }

void TVelCashDrawer::Open() { FPort.Write(OpenBytes()); }

bool TVelScale::ParseLine(const QByteArray& Line, double& Kg, bool& Stable) {
  const QList<QByteArray> parts = Line.trimmed().split(',');
  if (parts.size() != 3) return false;
  const QByteArray state = parts[0].trimmed().toUpper();
  const QByteArray kind = parts[1].trimmed().toUpper();
  if ((state != "ST" && state != "US") || (kind != "GS" && kind != "NT")) return false;
  QByteArray figure = parts[2].trimmed();
  double scale = 1;
  if (figure.toLower().endsWith("kg")) {
    figure.chop(2);
  } else if (figure.toLower().endsWith('g')) {
    figure.chop(1);
    scale = 0.001;
  } else {
    return false;
  }
  bool ok = false;
  const double value = figure.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return false;
  Kg = value * scale;
  Stable = state == "ST";
  return true;
}

double TVelScale::ReadStableWeight(int Msec) {
  const QDeadlineTimer deadline(Msec);
  while (!deadline.hasExpired()) {
    const QByteArray line = FPort.ReadLine(int(std::max<qint64>(1, deadline.remainingTime())));
    double kg = 0;
    bool stable = false;
    if (ParseLine(line, kg, stable) && stable) return kg;
    if (line.isEmpty() && FPort.IsSimulated()) break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

QString TVelDeviceSettings::DefaultFileName() {
  const QString file = qEnvironmentVariable("VELMOR_DEVICES_FILE");
  if (!file.isEmpty()) return file;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmor/devices.ini");
}

TVelDeviceSettings TVelDeviceSettings::Load(const QString& FileName) {
  QSettings file(FileName, QSettings::IniFormat);
  file.beginGroup(QStringLiteral("Devices"));
  TVelDeviceSettings s;
  s.CardReader = file.value(QStringLiteral("CardReader")).toString();
  s.ReceiptPrinter = file.value(QStringLiteral("ReceiptPrinter")).toString();
  s.PaperWidth = file.value(QStringLiteral("PaperWidth"), 58).toInt() == 80 ? 80 : 58;
  s.CustomerDisplay = file.value(QStringLiteral("CustomerDisplay")).toString();
  s.CashDrawer = file.value(QStringLiteral("CashDrawer")).toString();
  s.Scale = file.value(QStringLiteral("Scale")).toString();
  return s;
}

void TVelDeviceSettings::Save(const QString& FileName) const {
  QDir().mkpath(QFileInfo(FileName).absolutePath());
  QSettings file(FileName, QSettings::IniFormat);
  file.beginGroup(QStringLiteral("Devices"));
  file.setValue(QStringLiteral("CardReader"), CardReader);
  file.setValue(QStringLiteral("ReceiptPrinter"), ReceiptPrinter);
  file.setValue(QStringLiteral("PaperWidth"), PaperWidth == 80 ? 80 : 58);
  file.setValue(QStringLiteral("CustomerDisplay"), CustomerDisplay);
  file.setValue(QStringLiteral("CashDrawer"), CashDrawer);
  file.setValue(QStringLiteral("Scale"), Scale);
  file.endGroup();
  file.sync();
  if (file.status() != QSettings::NoError) throw EVelError(QStringLiteral("无法写入文件 %1。").arg(FileName));
}
