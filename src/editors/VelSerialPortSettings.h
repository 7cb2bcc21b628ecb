#pragma once
// Settings of a serial port as the suite stores them: a small XML text
//   <config><rate>9600</rate><parity>偶数</parity><databit>8</databit><stopbit>1</stopbit></config>
// (any root name is read), the device text "9600,E,8,1" handed to
// measuring devices, and the settings applied to a QSerialPort.
#include <QString>
#include <QStringList>

class QSerialPort;

class TVelSerialPortSettings {
public:
  // The choices, in the order the settings dialog lists them.
  static const QStringList& Rates();
  static const QStringList& Parities();  // 偶数, 标记, 缺省, 奇数, 空格
  static const QStringList& DataBits();
  static const QStringList& StopBits();

  QString Rate, Parity, DataBit, StopBit;

  // The XML text, declared "GB2312" as stored files expect.
  QString Settings() const;
  // Reads the four elements of an XML text. False when the text is no XML
  // or lacks an element; the elements read before the failure are kept.
  bool SetSettings(const QString& Text);

  // "9600,E,8,1": rate, parity letter (E, M, N, O, S; N for an unknown
  // word), data bits, stop bits.
  QString DeviceText() const;
  static QString ParityLetter(const QString& Parity);

  // Sets speed, parity, data and stop bits on Port (open or not). Every
  // value is checked first: one the port cannot do raises EVelError naming
  // it and Port is left as it was.
  void ApplyTo(QSerialPort& Port) const;
};
