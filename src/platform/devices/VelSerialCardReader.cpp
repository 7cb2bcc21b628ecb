/*
 * Speaks to a card reader over a serial port, one request frame and one reply frame for each call.
 * rf_init opens a port, sends the init command and files the port in FPorts under a new handle;
 * the other calls find it there through Transact. Statuses from the device are 0 to 255, while
 * failures found on this side are negative, so the two cannot be confused.
 */
#include "platform/devices/VelSerialCardReader.h"

#include "platform/devices/VelCardReaderFrame.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <algorithm>

using namespace VelCardFrame;

TVelSerialCardReader::TVelSerialCardReader(QStringList Devices) : FDevices(std::move(Devices)) {}

TVelSerialCardReader::~TVelSerialCardReader() = default;

// The system's list is read afresh on each call, so port numbers can shift when a device is
// plugged in. Sorting is by character: ttyS10 comes before ttyS2.
QStringList TVelSerialCardReader::Devices() const {
  if (!FDevices.isEmpty()) return FDevices;
  QStringList names;
  for (const auto& info : QSerialPortInfo::availablePorts()) names.append(info.systemLocation());
  std::sort(names.begin(), names.end());
  return names;
}

int TVelSerialCardReader::Transact(QSerialPort& Port, std::uint8_t Command, const QByteArray& Data, QByteArray* Reply) {
  // One deadline covers both sending and receiving, so a slow write leaves less time for the
  // reply.
  const QDeadlineTimer deadline(ReplyTimeout);
  Port.readAll();  // a late reply of an earlier call
  Port.write(Encode(Command, Data));
  if (!Port.waitForBytesWritten(int(deadline.remainingTime()))) return -1;
  QByteArray buffer;
  while (true) {
    std::uint8_t status = 0;
    QByteArray data;
    int used = 0;
    // Decoding is tried again from the start of the buffer after each chunk, because a frame may
    // arrive in pieces.
    switch (Decode(buffer, status, data, used)) {
      case TParse::Complete:
        if (Reply) *Reply = data;
        return status;
      case TParse::Garbled:
        return -2;
      case TParse::Incomplete:
        break;
    }
    // Tested after decoding, so a reply completed by the last chunk still counts.
    if (deadline.hasExpired()) return -1;
    // Bytes may have arrived already while the request was being written, and waiting for new ones
    // would then miss them. The wait is kept to at least 1 ms in case the deadline passes just
    // before it.
    if (Port.bytesAvailable() == 0 && !Port.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
      return -1;
    buffer.append(Port.readAll());
  }
}

int TVelSerialCardReader::Transact(int Handle, std::uint8_t Command, const QByteArray& Data, QByteArray* Reply) {
  const auto it = FPorts.find(Handle);
  if (it == FPorts.end()) return -3;
  return Transact(*it->second, Command, Data, Reply);
}

int TVelSerialCardReader::rf_init(int Port, int BaudRate) {
  const QStringList devices = Devices();
  // Ports count from 0. With two devices, TryConnect's ports 2 to 20 end here without opening
  // anything.
  if (Port < 0 || Port >= devices.size()) return 0;
  auto port = std::make_unique<QSerialPort>();
  port->setPortName(devices[Port]);
  if (!port->open(QIODevice::ReadWrite)) return 0;
  port->setBaudRate(BaudRate);
  port->setDataBits(QSerialPort::Data8);
  port->setParity(QSerialPort::NoParity);
  port->setStopBits(QSerialPort::OneStop);
  port->setFlowControl(QSerialPort::NoFlowControl);
  // A port that opens but does not acknowledge the init command is no reader; leaving here
  // destroys the object, which closes the port.
  if (Transact(*port, cmdInit, {}, nullptr) != 0) return 0;
  // Numbers start at 1 and count up, so a handle already closed gives -3 instead of reaching a
  // port opened later.
  const int handle = FNextHandle++;
  FPorts[handle] = std::move(port);
  return handle;
}

void TVelSerialCardReader::rf_exit(int Handle) {
  Transact(Handle, cmdExit, {});
  // The port is dropped whatever the device answered; destroying it closes it.
  FPorts.erase(Handle);
}

int TVelSerialCardReader::rf_get_status(int Handle, QString& Version) {
  QByteArray reply;
  const int status = Transact(Handle, cmdGetStatus, {}, &reply);
  if (status == 0) Version = QString::fromLatin1(reply);
  return status;
}

int TVelSerialCardReader::rf_card(int Handle, int Mode, std::uint32_t& Serial) {
  QByteArray reply;
  const int status = Transact(Handle, cmdCard, QByteArray(1, char(Mode)), &reply);
  if (status != 0) return status;
  // A serial is exactly four bytes; another length counts as garbled and leaves Serial untouched.
  if (reply.size() != 4) return -2;
  Serial = SerialOf(reply);
  return 0;
}

int TVelSerialCardReader::rf_load_key_hex(int Handle, int Mode, int SectorNo, const QString& Key) {
  const QByteArray key = QByteArray::fromHex(Key.toLatin1());
  // Both lengths are tested because fromHex skips characters that are not digits: "FF FF FF FF FF
  // FF" gives 6 bytes but has 17 characters. -4 means nothing was sent.
  if (Key.size() != 12 || key.size() != 6) return -4;
  return Transact(Handle, cmdLoadKey, QByteArray(1, char(Mode)) + char(SectorNo) + key);
}

int TVelSerialCardReader::rf_authentication(int Handle, int Mode, int SectorNo) {
  return Transact(Handle, cmdAuthentication, QByteArray(1, char(Mode)) + char(SectorNo));
}

int TVelSerialCardReader::rf_read(int Handle, int Block, QString& Data) {
  QByteArray reply;
  const int status = Transact(Handle, cmdRead, QByteArray(1, char(Block)), &reply);
  if (status != 0) return status;
  if (reply.size() != 16) return -2;
  Data = VelCardBlockText(reply);
  return 0;
}

int TVelSerialCardReader::rf_write(int Handle, int Block, const QString& Data) {
  return Transact(Handle, cmdWrite, QByteArray(1, char(Block)) + VelCardBlockBytes(Data));
}

int TVelSerialCardReader::rf_write_hex(int Handle, int Block, const QString& Hex) {
  const QByteArray bytes = QByteArray::fromHex(Hex.toLatin1());
  // A whole block is required, such as the 32 digits ChangePassword builds.
  if (Hex.size() != 32 || bytes.size() != 16) return -4;
  return Transact(Handle, cmdWriteHex, QByteArray(1, char(Block)) + bytes);
}

int TVelSerialCardReader::rf_check_write(int Handle, std::uint32_t Serial, int Mode, int Block, const QString& Data) {
  // Serial, mode and block precede the 16-character text, which is converted as in rf_write so
  // that the comparison matches.
  return Transact(Handle, cmdCheckWrite, SerialBytes(Serial) + char(Mode) + char(Block) + VelCardBlockBytes(Data));
}

void TVelSerialCardReader::rf_halt(int Handle) { Transact(Handle, cmdHalt, {}); }

// The time travels as one byte, which the 10 passed by TVelRFM1Card fits.
void TVelSerialCardReader::rf_reset(int Handle, int Msec) { Transact(Handle, cmdReset, QByteArray(1, char(Msec))); }

void TVelSerialCardReader::rf_beep(int Handle, int Msec) { Transact(Handle, cmdBeep, QByteArray(1, char(Msec))); }
