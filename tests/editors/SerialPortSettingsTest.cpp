/*
 * Checks serial port settings held as texts: their XML form, their short device text and their
 * effect on a QSerialPort. The port tests open a pseudo-terminal pair, so they need no hardware;
 * the slave side is opened by name as the port, while the master side plays the connected device.
 * ApplyTo works on a closed port as well as an open one, and raises EVelError for a value it
 * cannot use.
 */
#include "base/VelError.h"
#include "editors/VelSerialPortSettings.h"

#include <QSerialPort>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace SerialPortSettingsTest {

// A valid starting point returned by value; tests change single fields of their own copy.
TVelSerialPortSettings Even9600() {
  TVelSerialPortSettings s;
  s.Rate = QStringLiteral("9600");
  s.Parity = QStringLiteral("偶数");
  s.DataBit = QStringLiteral("8");
  s.StopBit = QStringLiteral("1");
  return s;
}

TEST(SerialPortSettings, TextsRoundTrip) {
  const TVelSerialPortSettings s = Even9600();
  const QString xml = s.Settings();
  EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>")));
  EXPECT_TRUE(xml.contains(QStringLiteral("<config><rate>9600</rate><parity>偶数</parity><databit>8</databit>"
                                          "<stopbit>1</stopbit></config>")));
  TVelSerialPortSettings back;
  ASSERT_TRUE(back.SetSettings(xml));
  EXPECT_EQ(back.Settings(), xml);
  EXPECT_EQ(back.DeviceText(), QStringLiteral("9600,E,8,1"));
  // Any root name is read; a missing element stops the reading there.
  TVelSerialPortSettings part;
  // Elements are read in order, so the rate and parity found before the gap are kept although the
  // result is false.
  EXPECT_FALSE(part.SetSettings(QStringLiteral("<x><rate>4800</rate><parity>奇数</parity></x>")));
  EXPECT_EQ(part.Rate, QStringLiteral("4800"));
  EXPECT_EQ(part.Parity, QStringLiteral("奇数"));
  // Text that is no XML changes nothing: the rate of 4800 from the call before remains.
  EXPECT_FALSE(part.SetSettings(QStringLiteral("no xml")));
  EXPECT_EQ(part.Rate, QStringLiteral("4800"));
  // An unknown word falls back to N here, whereas ApplyTo refuses one.
  const struct {
    const char* Word;
    const char* Letter;
  } letters[] = {{"偶数", "E"}, {"标记", "M"}, {"缺省", "N"}, {"奇数", "O"}, {"空格", "S"}, {"别的", "N"}};
  for (const auto& l : letters)
    EXPECT_EQ(TVelSerialPortSettings::ParityLetter(QString::fromUtf8(l.Word)), QLatin1String(l.Letter)) << l.Word;
}

// A pseudo-terminal pair: the slave stands in for the serial device.
struct TPty {
  // -1 marks a descriptor that was not opened, so the destructor closes just what openpty
  // delivered.
  int Master = -1, Slave = -1;
  QString SlaveName;
  TPty() {
    char name[256] = {};
    // On failure SlaveName stays empty, which is what the tests check before going on.
    if (openpty(&Master, &Slave, name, nullptr, nullptr) == 0) SlaveName = QString::fromLocal8Bit(name);
  }
  ~TPty() {
    if (Master >= 0) ::close(Master);
    if (Slave >= 0) ::close(Slave);
  }
};

TEST(SerialPortSettings, ApplyToSetsThePort) {
  TPty pty;
  ASSERT_FALSE(pty.SlaveName.isEmpty());
  QSerialPort port(pty.SlaveName);
  // The port is still closed here; QSerialPort keeps the values and sets them on the device when
  // it opens.
  Even9600().ApplyTo(port);
  ASSERT_TRUE(port.open(QIODevice::ReadWrite)) << port.errorString().toStdString();
  // The Linux pty driver keeps speed and stop bits but always reports 8
  // data bits without parity; those two are read from the port.
  termios t{};
  // The slave descriptor and the port share one terminal, so its termios shows what the port has
  // set.
  ASSERT_EQ(tcgetattr(pty.Slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B9600));
  EXPECT_EQ(cfgetispeed(&t), speed_t(B9600));
  EXPECT_FALSE(t.c_cflag & CSTOPB);
  EXPECT_EQ(port.parity(), QSerialPort::EvenParity);
  EXPECT_EQ(port.dataBits(), QSerialPort::Data8);

  TVelSerialPortSettings other = Even9600();
  other.Parity = QStringLiteral("缺省");
  other.StopBit = QStringLiteral("2");
  other.Rate = QStringLiteral("2400");
  other.ApplyTo(port);  // an open port changes at once
  ASSERT_EQ(tcgetattr(pty.Slave, &t), 0);
  EXPECT_EQ(cfgetospeed(&t), speed_t(B2400));
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_FALSE(t.c_cflag & PARENB);
  EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));

  ASSERT_EQ(::write(pty.Master, "12.5\n", 5), 5);
  // The bytes may arrive in pieces, so they are gathered until all five are there or five seconds
  // pass without data.
  QByteArray got;
  while (got.size() < 5 && port.waitForReadyRead(5000)) got += port.readAll();
  EXPECT_EQ(got, QByteArray("12.5\n"));
}

TEST(SerialPortSettings, WhatThePortCannotDoIsRefused) {
  TPty pty;
  ASSERT_FALSE(pty.SlaveName.isEmpty());
  // QSerialPort knows 5 to 8 data bits, and one and a half stop bits exist on Windows only; the
  // other two values are no number and no known parity word.
  const struct {
    const char* Field;
    const char* Value;
  } cases[] = {{"databit", "4"}, {"stopbit", "1.5"}, {"rate", "fast"}, {"parity", "偶"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Field);
    TVelSerialPortSettings s = Even9600();
    const QString v = QString::fromUtf8(c.Value);
    if (QLatin1String(c.Field) == QLatin1String("databit")) s.DataBit = v;
    else if (QLatin1String(c.Field) == QLatin1String("stopbit")) s.StopBit = v;
    else if (QLatin1String(c.Field) == QLatin1String("rate")) s.Rate = v;
    else s.Parity = v;
    QSerialPort port(pty.SlaveName);
    try {
      s.ApplyTo(port);
      ADD_FAILURE() << "accepted";
    } catch (const EVelError& e) {
      // The message quotes the refused text, which ties the error to the field changed in this
      // row.
      EXPECT_TRUE(e.Message().contains(QStringLiteral("“%1”").arg(v))) << e.Message().toStdString();
    }
    EXPECT_FALSE(port.isOpen());
    EXPECT_EQ(port.baudRate(), qint32(QSerialPort::Baud9600));  // Qt's defaults, untouched
    EXPECT_EQ(port.dataBits(), QSerialPort::Data8);
  }
}

}  // namespace SerialPortSettingsTest
