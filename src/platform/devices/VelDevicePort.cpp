/*
 * Gives a named device one port for writing bytes and reading lines, whether its setting means a
 * simulated device, a serial port, a TCP connection or a file. Write and ReadLine open the port
 * when needed, and a failed write closes it, so the next call starts with a fresh connection.
 * Simulated traffic goes to a device shared by name, where other code can inspect it or supply
 * lines.
 */
#include "platform/devices/VelDevicePort.h"

#include "base/VelError.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QSerialPort>
#include <QTcpSocket>
#include <map>

void TVelSimulatedDevice::Append(const QByteArray& Bytes) {
  // Stored before the handler runs, so the handler already finds the bytes in Sent.
  FSent.append(Bytes);
  if (FOnSent) FOnSent();
}

QByteArray TVelSimulatedDevice::Sent() const { return FSent; }

void TVelSimulatedDevice::ClearSent() { FSent.clear(); }

void TVelSimulatedDevice::SetLineSource(std::function<QByteArray()> Source) { FLineSource = std::move(Source); }

QByteArray TVelSimulatedDevice::NextLine() { return FLineSource ? FLineSource() : QByteArray(); }

void TVelSimulatedDevice::SetOnSent(std::function<void()> Handler) { FOnSent = std::move(Handler); }

TVelSimulatedDevice& VelSimulatedDevice(const QString& Name) {
  // Devices are made on first use and kept until the program ends, so a returned reference stays
  // valid and equal names share one device.
  static std::map<QString, std::unique_ptr<TVelSimulatedDevice>> devices;
  auto& device = devices[Name];
  if (!device) device = std::make_unique<TVelSimulatedDevice>();
  return *device;
}

TVelDevicePort::TVelDevicePort(QString Name, QString Setting)
    : FName(std::move(Name)), FSetting(Setting.trimmed()) {}

TVelDevicePort::~TVelDevicePort() = default;

bool TVelDevicePort::IsSimulated() const { return FSetting.compare(QLatin1String("simulated"), Qt::CaseInsensitive) == 0; }

bool TVelDevicePort::IsOpen() const { return FOpen; }

void TVelDevicePort::Close() {
  if (FDevice) FDevice->close();
  FDevice.reset();
  // Half a line from the old connection must not be joined to the next one's data.
  FPending.clear();
  FOpen = false;
}

void TVelDevicePort::Open() {
  // FOpen is set again only once a device is ready, so an exception on the way leaves the port
  // closed.
  Close();
  const QString noAnswer = QStringLiteral("设备“%1”没有响应。").arg(FName);
  auto badSetting = [&] { return EVelError(QStringLiteral("设备“%1”设置有误：%2").arg(FName, FSetting)); };
  if (IsSimulated()) {
    FSimulated = true;
    FOpen = true;
    return;
  }
  const qsizetype colon = FSetting.indexOf(QLatin1Char(':'));
  // Refuses a setting without a colon as well as one with nothing before it.
  if (colon <= 0) throw badSetting();
  const QString kind = FSetting.left(colon).toLower();
  const QString rest = FSetting.mid(colon + 1);
  if (kind == QLatin1String("serial")) {
    // Parts left out take defaults: "serial:ttyS0,19200" means 19200 baud, no parity, 8 data bits
    // and 1 stop bit.
    const QStringList parts = rest.split(QLatin1Char(','));
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(parts.value(0));
    bool ok = !parts.value(0).isEmpty();
    const int baud = parts.size() > 1 ? parts[1].toInt(&ok) : 9600;
    if (!ok || baud <= 0) throw badSetting();
    const QString parity = parts.value(2, QStringLiteral("N")).toUpper();
    // Unreadable text becomes 0, which the range check below refuses.
    const int bits = parts.value(3, QStringLiteral("8")).toInt();
    const QString stop = parts.value(4, QStringLiteral("1"));
    if ((parity != QLatin1String("N") && parity != QLatin1String("E") && parity != QLatin1String("O")) || bits < 5 ||
        bits > 8 || (stop != QLatin1String("1") && stop != QLatin1String("2")))
      throw badSetting();
    if (!port->open(QIODevice::ReadWrite)) throw EVelError(noAnswer);
    port->setBaudRate(baud);
    port->setParity(parity == QLatin1String("N")   ? QSerialPort::NoParity
                    : parity == QLatin1String("E") ? QSerialPort::EvenParity
                                                   : QSerialPort::OddParity);
    // The cast works because Qt's DataBits values equal the bit counts 5 to 8.
    port->setDataBits(QSerialPort::DataBits(bits));
    port->setStopBits(stop == QLatin1String("2") ? QSerialPort::TwoStop : QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    FDevice = std::move(port);
  } else if (kind == QLatin1String("tcp")) {
    // The last colon separates the port, so a host may contain colons itself: "::1:9100" gives
    // host "::1" and port 9100.
    const qsizetype at = rest.lastIndexOf(QLatin1Char(':'));
    bool ok = at > 0;
    const int tcpPort = ok ? rest.mid(at + 1).toInt(&ok) : 0;
    if (!ok || tcpPort <= 0 || tcpPort > 65535) throw badSetting();
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(rest.left(at), quint16(tcpPort));
    if (!socket->waitForConnected(WriteTimeout)) throw EVelError(noAnswer);
    FDevice = std::move(socket);
  } else if (kind == QLatin1String("file")) {
    if (rest.isEmpty()) throw badSetting();
    auto file = std::make_unique<QFile>(rest);
    // Append keeps what the file already holds, and Unbuffered passes each write straight on to
    // the system.
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) throw EVelError(noAnswer);
    FDevice = std::move(file);
  } else {
    throw badSetting();
  }
  FSimulated = false;
  FOpen = true;
}

void TVelDevicePort::Write(const QByteArray& Bytes) {
  if (!FOpen) Open();
  if (FSimulated) {
    VelSimulatedDevice(FName).Append(Bytes);
    return;
  }
  const QString noAnswer = QStringLiteral("设备“%1”没有响应。").arg(FName);
  // One deadline covers the whole write; each wait below gets only the time still left.
  const QDeadlineTimer deadline(WriteTimeout);
  if (FDevice->write(Bytes) != Bytes.size()) {
    Close();
    throw EVelError(noAnswer);
  }
  // Sockets and serial ports first take the bytes into a buffer, so write returning the full size
  // does not mean they have left.
  while (FDevice->bytesToWrite() > 0) {
    if (deadline.hasExpired() || !FDevice->waitForBytesWritten(int(std::max<qint64>(1, deadline.remainingTime())))) {
      Close();
      throw EVelError(noAnswer);
    }
  }
}

QByteArray TVelDevicePort::ReadLine(int Msec) {
  if (!FOpen) Open();
  if (FSimulated) return VelSimulatedDevice(FName).NextLine();
  const QDeadlineTimer deadline(Msec);
  while (true) {
    // Looked at before the deadline, so a line already received is returned even with Msec 0.
    // "12.5\r\nab" yields "12.5" and leaves "ab" pending.
    const qsizetype end = FPending.indexOf('\n');
    if (end >= 0) {
      QByteArray line = FPending.left(end);
      FPending.remove(0, end + 1);
      if (line.endsWith('\r')) line.chop(1);
      return line;
    }
    // On timeout a partial line stays in FPending for the next call. The caller gets an empty
    // array, just as for an empty line.
    if (deadline.hasExpired()) return {};
    if (FDevice->bytesAvailable() == 0 &&
        !FDevice->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
      return {};
    FPending.append(FDevice->readAll());
  }
}
