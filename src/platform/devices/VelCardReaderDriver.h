#pragma once
// The membership-card reader's call set. Every card operation of the system
// goes through these thirteen calls; the back-ends are a simulated reader, a
// reader on a serial port speaking our frame protocol, and a reader library
// loaded from the program's Plugins folder.
//
// Conventions of every back-end: a status of 0 is success, any other value a
// failure; rf_init answers a handle of 1 or more for an open reader and 0
// when the port does not answer. Block texts are at most 16 characters; a
// shorter text is padded with NULs on the card and read back up to the first
// NUL.
#include <QString>
#include <cstdint>

class IVelCardReaderDriver {
public:
  virtual ~IVelCardReaderDriver() = default;

  virtual int rf_init(int Port, int BaudRate) = 0;
  virtual void rf_exit(int Handle) = 0;
  // On 0, Version holds the reader's version text.
  virtual int rf_get_status(int Handle, QString& Version) = 0;
  // Mode 1 selects the card on the reader; on 0, Serial is its serial number.
  virtual int rf_card(int Handle, int Mode, std::uint32_t& Serial) = 0;
  // Key is 12 hexadecimal digits (key A with mode 0).
  virtual int rf_load_key_hex(int Handle, int Mode, int SectorNo, const QString& Key) = 0;
  virtual int rf_authentication(int Handle, int Mode, int SectorNo) = 0;
  // Block is the absolute address, sector × 4 + block of the sector.
  virtual int rf_read(int Handle, int Block, QString& Data) = 0;
  virtual int rf_write(int Handle, int Block, const QString& Data) = 0;
  // Hex is 32 hexadecimal digits, the 16 bytes of the block.
  virtual int rf_write_hex(int Handle, int Block, const QString& Hex) = 0;
  // 0 when the block holds Data on the card with that serial number.
  virtual int rf_check_write(int Handle, std::uint32_t Serial, int Mode, int Block, const QString& Data) = 0;
  virtual void rf_halt(int Handle) = 0;
  virtual void rf_reset(int Handle, int Msec) = 0;
  virtual void rf_beep(int Handle, int Msec) = 0;
};

// The 16 bytes of a block from its text: Latin-1, NUL-padded, cut at 16.
QByteArray VelCardBlockBytes(const QString& Data);
// The text of a block's bytes: up to the first NUL.
QString VelCardBlockText(const QByteArray& Bytes);
