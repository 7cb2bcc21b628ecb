#pragma once
// The port of a store device (receipt printer, cash drawer, customer
// display, scale), opened from the till's setting text:
//   "serial:/dev/ttyUSB0,9600,N,8,1"   a serial port (baud, parity N/E/O,
//                                       data bits, stop bits)
//   "tcp:host:9100"                     a network device
//   "file:/dev/usb/lp0"                 a device file
//   "simulated"                         the simulated device of that name
// A write waits at most 2 s; a device that takes no data in that time
// raises "设备“%1”没有响应。" with the device's name.
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

// A simulated device: what it was sent, and the lines it answers (a scale's
// readings). Kept per device name for the whole process, so the simulator
// window shows what the till sent. User-interface thread only.
class TVelSimulatedDevice {
public:
  QByteArray Sent() const;
  void ClearSent();
  void Append(const QByteArray& Bytes);
  // Gives the next line the device sends; an empty line is none.
  void SetLineSource(std::function<QByteArray()> Source);
  QByteArray NextLine();
  // Called after every write.
  void SetOnSent(std::function<void()> Handler);

private:
  QByteArray FSent;
  std::function<QByteArray()> FLineSource;
  std::function<void()> FOnSent;
};

// The simulated device of that name (made on first use).
TVelSimulatedDevice& VelSimulatedDevice(const QString& Name);

class TVelDevicePort {
public:
  // Name is the device's caption, used in messages and as the simulated
  // device's name.
  TVelDevicePort(QString Name, QString Setting);
  ~TVelDevicePort();
  TVelDevicePort(const TVelDevicePort&) = delete;
  TVelDevicePort& operator=(const TVelDevicePort&) = delete;

  // Raises "设备“%1”设置有误：%2" for a setting text it cannot read and
  // "设备“%1”没有响应。" when the device cannot be opened.
  void Open();
  bool IsOpen() const;
  void Close();
  // Opens first when needed; raises "设备“%1”没有响应。" after 2 s.
  void Write(const QByteArray& Bytes);
  // One line (without its end) from the device, or empty when none came in
  // Msec.
  QByteArray ReadLine(int Msec);

  const QString& Name() const { return FName; }
  const QString& Setting() const { return FSetting; }
  bool IsSimulated() const;
  static constexpr int WriteTimeout = 2000;

private:
  QString FName;
  QString FSetting;
  std::unique_ptr<QIODevice> FDevice;
  QByteArray FPending;
  bool FSimulated = false;
  bool FOpen = false;
};
