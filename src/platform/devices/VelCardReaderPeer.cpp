/*
 * Plays the reader's end of a serial line over a pseudo-terminal. A thread collects the bytes
 * arriving at the master side, cuts them into frames, turns each into a call on the simulated
 * reader and writes the reply back. The mode and the stop flag are atomic because other threads
 * set them while it runs.
 */
#include "platform/devices/VelCardReaderPeer.h"

#include "base/VelError.h"
#include "platform/devices/VelCardReaderFrame.h"
#include "platform/devices/VelSimulatedCardReader.h"

#include <QByteArray>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace VelCardFrame;

TVelCardReaderPeer::TVelCardReaderPeer(TVelSimulatedCardReader& Reader) : FReader(Reader) {
  char name[256] = {};
  if (openpty(&FMaster, &FSlave, name, nullptr, nullptr) != 0)
    throw EVelError(QStringLiteral("无法创建模拟串口。"));
  termios raw{};
  tcgetattr(FSlave, &raw);
  // Raw mode keeps the terminal from echoing or translating bytes; otherwise the frame's end byte
  // 0x03 would count as the interrupt character.
  cfmakeraw(&raw);
  tcsetattr(FSlave, TCSANOW, &raw);
  FSlaveName = QString::fromLocal8Bit(name);
  // Started last, since Run needs the open master descriptor.
  FThread = std::thread([this] { Run(); });
}

TVelCardReaderPeer::~TVelCardReaderPeer() {
  FStop = true;
  // Joined before the descriptors are closed, so Run never polls a closed one.
  if (FThread.joinable()) FThread.join();
  ::close(FMaster);
  ::close(FSlave);
}

void TVelCardReaderPeer::Run() {
  QByteArray buffer;
  while (!FStop) {
    pollfd p{FMaster, POLLIN, 0};
    // The 20 ms limit lets an idle thread notice FStop.
    if (::poll(&p, 1, 20) <= 0 || !(p.revents & POLLIN)) continue;
    char chunk[512];
    const ssize_t n = ::read(FMaster, chunk, sizeof chunk);
    if (n <= 0) continue;
    buffer.append(chunk, n);
    // One read may bring several frames or part of one; an unfinished frame stays in the buffer
    // for the next read.
    while (true) {
      std::uint8_t command = 0;
      QByteArray data;
      int used = 0;
      const TParse parsed = Decode(buffer, command, data, used);
      if (parsed == TParse::Incomplete) break;
      buffer.remove(0, used);
      if (parsed == TParse::Garbled) continue;
      const TMode mode = FMode;
      if (mode == TMode::Silent) continue;
      QByteArray reply = Answer(command, data);
      // The last byte but one is the XOR. Changing it spoils the checksum but keeps the frame's
      // length, and the command has already been carried out.
      if (mode == TMode::Garbled) reply[reply.size() - 2] = char(reply[reply.size() - 2] ^ 0x5A);
      const char* at = reply.constData();
      qsizetype left = reply.size();
      // A write may take only part of the reply.
      while (left > 0) {
        const ssize_t w = ::write(FMaster, at, size_t(left));
        if (w <= 0) break;
        at += w;
        left -= w;
      }
    }
  }
}

QByteArray TVelCardReaderPeer::Answer(std::uint8_t Command, const QByteArray& Data) {
  // A missing data byte reads as -1, which no real byte can give.
  auto byte = [&](int i) { return i < Data.size() ? int(std::uint8_t(Data[i])) : -1; };
  auto status = [](int s) { return Encode(std::uint8_t(s == 0 ? 0 : 1), {}); };
  switch (Command) {
    case cmdInit:
      // The handle is kept here for the later commands, as the frames carry none.
      FHandle = FReader.rf_init(0, 115200);
      return status(FHandle >= 1 ? 0 : 1);
    case cmdExit:
      FReader.rf_exit(FHandle);
      return status(0);
    case cmdGetStatus: {
      QString version;
      const int s = FReader.rf_get_status(FHandle, version);
      return s == 0 ? Encode(0, version.toLatin1()) : status(s);
    }
    case cmdCard: {
      std::uint32_t serial = 0;
      const int s = FReader.rf_card(FHandle, byte(0), serial);
      return s == 0 ? Encode(0, SerialBytes(serial)) : status(s);
    }
    case cmdLoadKey:
      // Mode, sector and 6 key bytes make 8.
      return status(Data.size() == 8 ? FReader.LoadKeyBytes(FHandle, byte(0), byte(1), Data.mid(2)) : 1);
    case cmdAuthentication:
      return status(FReader.rf_authentication(FHandle, byte(0), byte(1)));
    case cmdRead: {
      QByteArray block;
      const int s = FReader.ReadBytes(FHandle, byte(0), block);
      return s == 0 ? Encode(0, block) : status(s);
    }
    case cmdWrite:
      // One byte of block address and 16 of data make 17.
      return status(Data.size() == 17 ? FReader.WriteBytes(FHandle, byte(0), Data.mid(1)) : 1);
    case cmdWriteHex:
      return status(Data.size() == 17 ? FReader.rf_write_hex(FHandle, byte(0), QString::fromLatin1(Data.mid(1).toHex()))
                                      : 1);
    case cmdCheckWrite:
      // Serial (4), mode (1), block (1) and data (16) make 22; modes other than 0 are refused.
      return status(Data.size() == 22 && byte(4) == 0
                        ? FReader.CheckBytes(FHandle, SerialOf(Data.left(4)), byte(5), Data.mid(6))
                        : 1);
    case cmdHalt:
      FReader.rf_halt(FHandle);
      return status(0);
    case cmdReset:
      FReader.rf_reset(FHandle, byte(0));
      return status(0);
    case cmdBeep:
      FReader.rf_beep(FHandle, byte(0));
      return status(0);
    default:
      return status(1);
  }
}
