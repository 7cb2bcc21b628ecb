#pragma once
// The frame protocol of a card reader on a serial port. A request is
//   0x02, length, command, data…, XOR, 0x03
// where length counts the data bytes and XOR is the exclusive or of length,
// command and data. The reply has the same form with the status (0 =
// success) in place of the command.
#include <QByteArray>
#include <cstdint>

namespace VelCardFrame {

enum TCommand : std::uint8_t {
  cmdInit = 0x01, cmdExit, cmdGetStatus, cmdCard, cmdLoadKey, cmdAuthentication, cmdRead, cmdWrite, cmdWriteHex,
  cmdCheckWrite, cmdHalt, cmdReset, cmdBeep
};

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

QByteArray Encode(std::uint8_t CommandOrStatus, const QByteArray& Data);

enum class TParse { Incomplete, Garbled, Complete };
// Looks for one frame at the front of Buffer. On Complete, CommandOrStatus
// and Data are filled and Used is the frame's length; on Garbled, Used is
// how many bytes to drop.
TParse Decode(const QByteArray& Buffer, std::uint8_t& CommandOrStatus, QByteArray& Data, int& Used);

QByteArray SerialBytes(std::uint32_t Serial);
std::uint32_t SerialOf(const QByteArray& Bytes);

}  // namespace VelCardFrame
