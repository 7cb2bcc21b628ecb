#pragma once
// A card reader on a serial port (115200 baud, 8N1), one frame a call (see
// VelCardReaderFrame.h). "Port n" is the n-th device of the list given (the
// till's setting), else of the system's serial ports sorted by name. A
// reply later than 500 ms or garbled gives a non-zero status; no call waits
// longer.
#include "platform/devices/VelCardReaderDriver.h"

#include <QStringList>
#include <map>
#include <memory>

class QSerialPort;

class TVelSerialCardReader : public IVelCardReaderDriver {
public:
  explicit TVelSerialCardReader(QStringList Devices = {});
  ~TVelSerialCardReader() override;

  // The devices "port n" counts through.
  QStringList Devices() const;
  // The longest wait for a reply, in ms (500).
  static constexpr int ReplyTimeout = 500;

  int rf_init(int Port, int BaudRate) override;
  void rf_exit(int Handle) override;
  int rf_get_status(int Handle, QString& Version) override;
  int rf_card(int Handle, int Mode, std::uint32_t& Serial) override;
  int rf_load_key_hex(int Handle, int Mode, int SectorNo, const QString& Key) override;
  int rf_authentication(int Handle, int Mode, int SectorNo) override;
  int rf_read(int Handle, int Block, QString& Data) override;
  int rf_write(int Handle, int Block, const QString& Data) override;
  int rf_write_hex(int Handle, int Block, const QString& Hex) override;
  int rf_check_write(int Handle, std::uint32_t Serial, int Mode, int Block, const QString& Data) override;
  void rf_halt(int Handle) override;
  void rf_reset(int Handle, int Msec) override;
  void rf_beep(int Handle, int Msec) override;

private:
  // The reply's status, or -1 (no answer in time), -2 (garbled), -3 (no such
  // handle).
  int Transact(int Handle, std::uint8_t Command, const QByteArray& Data, QByteArray* Reply = nullptr);
  static int Transact(QSerialPort& Port, std::uint8_t Command, const QByteArray& Data, QByteArray* Reply);

  QStringList FDevices;
  std::map<int, std::unique_ptr<QSerialPort>> FPorts;
  int FNextHandle = 1;
};
