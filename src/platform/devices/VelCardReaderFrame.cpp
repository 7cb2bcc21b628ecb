/*
 * Builds and recognises the reader's frames and packs serial numbers into bytes. A receiver
 * collects bytes in a buffer, calls Decode repeatedly and removes Used bytes after each result
 * until it says Incomplete.
 */
#include "platform/devices/VelCardReaderFrame.h"

namespace VelCardFrame {

QByteArray Encode(std::uint8_t CommandOrStatus, const QByteArray& Data) {
  QByteArray frame;
  frame.reserve(Data.size() + 5);
  frame.append(kStx);
  // The length field is one byte, so Data may hold at most 255 bytes.
  frame.append(char(Data.size()));
  frame.append(char(CommandOrStatus));
  frame.append(Data);
  // Command 1 without data gives 02 00 01 01 03.
  std::uint8_t x = std::uint8_t(Data.size()) ^ CommandOrStatus;
  for (char c : Data) x ^= std::uint8_t(c);
  frame.append(char(x));
  frame.append(kEtx);
  return frame;
}

TParse Decode(const QByteArray& Buffer, std::uint8_t& CommandOrStatus, QByteArray& Data, int& Used) {
  Used = 0;
  if (Buffer.isEmpty()) return TParse::Incomplete;
  if (Buffer[0] != kStx) {
    const qsizetype next = Buffer.indexOf(kStx);
    // Drops the noise before the next start byte, or everything when there is none.
    Used = int(next < 0 ? Buffer.size() : next);
    return TParse::Garbled;
  }
  if (Buffer.size() < 2) return TParse::Incomplete;
  const int length = std::uint8_t(Buffer[1]);
  const int total = length + 5;
  if (Buffer.size() < total) return TParse::Incomplete;
  std::uint8_t x = 0;
  for (int i = 1; i < 3 + length; ++i) x ^= std::uint8_t(Buffer[i]);
  // Set before the check, so a damaged frame is dropped whole.
  Used = total;
  if (std::uint8_t(Buffer[3 + length]) != x || Buffer[4 + length] != kEtx) return TParse::Garbled;
  CommandOrStatus = std::uint8_t(Buffer[2]);
  Data = Buffer.mid(3, length);
  return TParse::Complete;
}

QByteArray SerialBytes(std::uint32_t Serial) {
  QByteArray bytes(4, '\0');
  // High byte first: 0x01020304 becomes 01 02 03 04, as SerialOf expects.
  for (int i = 0; i < 4; ++i) bytes[i] = char((Serial >> (8 * (3 - i))) & 0xFF);
  return bytes;
}

std::uint32_t SerialOf(const QByteArray& Bytes) {
  std::uint32_t serial = 0;
  for (int i = 0; i < 4 && i < Bytes.size(); ++i) serial = (serial << 8) | std::uint8_t(Bytes[i]);
  return serial;
}

}  // namespace VelCardFrame
