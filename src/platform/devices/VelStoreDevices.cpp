/*
 * Talks to the till's display, drawer and scale through a TVelDevicePort, keeps their settings in
 * an INI file, and turns the card reader setting into a driver. Static functions build the bytes
 * or parse a line, and the methods beside them do the port work. The decoders at the end go the
 * other way, from sent bytes back to what a simulated device shows, so a change to the bytes built
 * here needs the same change there. Both simulated card reader settings share one reader per
 * process, and so the same cards.
 */
#include "platform/devices/VelStoreDevices.h"

#include "base/VelError.h"
#include "platform/devices/VelDevicePort.h"

#include "platform/devices/VelCardReaderPeer.h"
#include "platform/devices/VelLibraryCardReader.h"
#include "platform/devices/VelSerialCardReader.h"
#include "platform/devices/VelSimulatedCardReader.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>
#include <QStandardPaths>
#include <cmath>
#include <limits>

QByteArray TVelCustomerDisplay::InitializeBytes() { return QByteArray("\x1b\x40", 2); }

QByteArray TVelCustomerDisplay::ClearBytes() { return QByteArray(1, '\x0c'); }

// Show(dlTotal, 12.5) sends ESC s 2, then ESC Q A 12.50 and CR.
QByteArray TVelCustomerDisplay::ShowBytes(TLamp Lamp, double Value) {
  QByteArray bytes("\x1bs", 2);
  // The enum value itself is the digit sent, so lamp values have to stay within 0 to 9.
  bytes.append(char('0' + int(Lamp)));
  bytes.append("\x1bQA", 3);
  bytes.append(QByteArray::number(Value, 'f', 2));
  bytes.append('\r');
  return bytes;
}

void TVelCustomerDisplay::Initialize() { FPort.Write(InitializeBytes()); }

void TVelCustomerDisplay::Clear() { FPort.Write(ClearBytes()); }

void TVelCustomerDisplay::Show(TLamp Lamp, double Value) { FPort.Write(ShowBytes(Lamp, Value)); }

// The explicit length is needed because the third byte is zero; without it the array would end
// after two bytes.
QByteArray TVelCashDrawer::OpenBytes() { return QByteArray("\x1b\x70\x00\x19\xfa", 5); }

void TVelCashDrawer::Open() { FPort.Write(OpenBytes()); }

// Kg and Stable are written only when the whole line parses. "US,NT, 250 g" gives 0.25 kg and not
// stable.
bool TVelScale::ParseLine(const QByteArray& Line, double& Kg, bool& Stable) {
  const QList<QByteArray> parts = Line.trimmed().split(',');
  if (parts.size() != 3) return false;
  const QByteArray state = parts[0].trimmed().toUpper();
  const QByteArray kind = parts[1].trimmed().toUpper();
  if ((state != "ST" && state != "US") || (kind != "GS" && kind != "NT")) return false;
  QByteArray figure = parts[2].trimmed();
  double scale = 1;
  // Tested before the plain "g", which a figure in kg also ends with; the other order would leave
  // "1.250k", which is no number.
  if (figure.toLower().endsWith("kg")) {
    figure.chop(2);
  } else if (figure.toLower().endsWith('g')) {
    figure.chop(1);
    scale = 0.001;
  } else {
    return false;
  }
  bool ok = false;
  const double value = figure.trimmed().toDouble(&ok);
  if (!ok || !std::isfinite(value)) return false;
  Kg = value * scale;
  Stable = state == "ST";
  return true;
}

// Unstable and unreadable lines are passed over until the time runs out. With Msec 0 no line is
// read and the result is NaN.
double TVelScale::ReadStableWeight(int Msec) {
  const QDeadlineTimer deadline(Msec);
  while (!deadline.hasExpired()) {
    // Each read gets only the time still left, so the waits don't add up beyond Msec. The time may
    // run out after the loop's test, hence the minimum of 1 ms.
    const QByteArray line = FPort.ReadLine(int(std::max<qint64>(1, deadline.remainingTime())));
    double kg = 0;
    bool stable = false;
    if (ParseLine(line, kg, stable) && stable) return kg;
    // On a simulated port an empty line ends the wait at once instead of at the deadline.
    if (line.isEmpty() && FPort.IsSimulated()) break;
  }
  return std::numeric_limits<double>::quiet_NaN();
}

QString TVelDeviceSettings::DefaultFileName() {
  const QString file = qEnvironmentVariable("VELMOR_DEVICES_FILE");
  if (!file.isEmpty()) return file;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/Velmor/devices.ini");
}

QString TVelDeviceSettings::StagedFileName() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/devices.ini");
}

TVelDeviceSettings TVelDeviceSettings::Load(const QString& FileName) {
  // The staged file is read only when FileName is missing and the staged one exists. With neither,
  // the missing FileName is opened and the defaults below apply.
  QSettings file(QFile::exists(FileName) || !QFile::exists(StagedFileName()) ? FileName : StagedFileName(),
                 QSettings::IniFormat);
  file.beginGroup(QStringLiteral("Devices"));
  TVelDeviceSettings s;
  s.CardReader = file.value(QStringLiteral("CardReader")).toString();
  s.ReceiptPrinter = file.value(QStringLiteral("ReceiptPrinter")).toString();
  // Any width other than 80 falls back to 58, here and in Save.
  s.PaperWidth = file.value(QStringLiteral("PaperWidth"), 58).toInt() == 80 ? 80 : 58;
  s.CustomerDisplay = file.value(QStringLiteral("CustomerDisplay")).toString();
  s.CashDrawer = file.value(QStringLiteral("CashDrawer")).toString();
  s.Scale = file.value(QStringLiteral("Scale")).toString();
  // QSettings has already split the value at its unquoted commas, and each item is split again at
  // ";": a,"b;c" gives the three folders a, b and c.
  for (const QString& item : file.value(QStringLiteral("TerminalRoots")).toStringList())
    for (const QString& root : item.split(QLatin1Char(';')))
      if (!root.trimmed().isEmpty()) s.TerminalRoots << root.trimmed();
  return s;
}

void TVelDeviceSettings::Save(const QString& FileName) const {
  QDir().mkpath(QFileInfo(FileName).absolutePath());
  QSettings file(FileName, QSettings::IniFormat);
  file.beginGroup(QStringLiteral("Devices"));
  file.setValue(QStringLiteral("CardReader"), CardReader);
  file.setValue(QStringLiteral("ReceiptPrinter"), ReceiptPrinter);
  file.setValue(QStringLiteral("PaperWidth"), PaperWidth == 80 ? 80 : 58);
  file.setValue(QStringLiteral("CustomerDisplay"), CustomerDisplay);
  file.setValue(QStringLiteral("CashDrawer"), CashDrawer);
  file.setValue(QStringLiteral("Scale"), Scale);
  file.setValue(QStringLiteral("TerminalRoots"), TerminalRoots);
  file.endGroup();
  // Writes now, so that a failure shows in status() and can be thrown instead of passing unseen
  // when the object is destroyed.
  file.sync();
  if (file.status() != QSettings::NoError) throw EVelError(QStringLiteral("无法写入文件 %1。").arg(FileName));
}

std::shared_ptr<TVelSimulatedCardReader> VelSimulatedCardReader() {
  static std::shared_ptr<TVelSimulatedCardReader> reader;
  if (!reader) {
    reader = std::make_shared<TVelSimulatedCardReader>();
    QString file = qEnvironmentVariable("VELMOR_SIMULATED_CARDS_FILE");
    if (file.isEmpty()) file = TVelSimulatedCardReader::DefaultCardsFile();
    try {
      reader->LoadCards(file);
    } catch (const EVelError&) {
      // An unreadable file starts with no cards; the next change rewrites it.
    }
    TVelSimulatedCardReader* raw = reader.get();
    // Set after LoadCards, whose own change notice would otherwise write the file straight back.
    // The handler captures a plain pointer because it is stored in the reader: a shared one would
    // make the reader own itself. Errors are caught here since they would otherwise leave through
    // the driver call that changed a card.
    reader->SetOnChanged([raw, file] {
      try {
        raw->SaveCards(file);
      } catch (const EVelError&) {
        // The cards stay in memory; keeping them is a convenience.
      }
    });
  }
  return reader;
}

namespace VelStoreDevicesImpl {

// The simulated reader behind a pseudo-terminal, answered by its peer.
class TSimulatedSerialReader : public TVelSerialCardReader {
public:
  // The base class is constructed before FPeer, so SlaveName() is read before Peer is moved from.
  explicit TSimulatedSerialReader(std::shared_ptr<TVelCardReaderPeer> Peer)
      : TVelSerialCardReader({Peer->SlaveName()}), FPeer(std::move(Peer)) {}

private:
  // Held so that the peer goes on answering for as long as this reader exists.
  std::shared_ptr<TVelCardReaderPeer> FPeer;
};

}  // namespace VelStoreDevicesImpl

std::shared_ptr<IVelCardReaderDriver> VelCardReaderDriver(const QString& Setting) {
  const QString s = Setting.trimmed();
  if (s.compare(QLatin1String("simulated"), Qt::CaseInsensitive) == 0) return VelSimulatedCardReader();
  if (s.compare(QLatin1String("simulated-serial"), Qt::CaseInsensitive) == 0) {
    // Weak, so drivers alive at the same time share one peer, and the peer goes with the last of
    // them. A later call then builds a new one on the same simulated reader.
    static std::weak_ptr<TVelCardReaderPeer> shared;
    std::shared_ptr<TVelCardReaderPeer> peer = shared.lock();
    if (!peer) {
      auto reader = VelSimulatedCardReader();
      peer = std::shared_ptr<TVelCardReaderPeer>(new TVelCardReaderPeer(*reader), [reader](TVelCardReaderPeer* p) {
        delete p;  // the reader outlives its peer
      });
      shared = peer;
    }
    return std::make_shared<VelStoreDevicesImpl::TSimulatedSerialReader>(peer);
  }
  if (s.startsWith(QLatin1String("library:"), Qt::CaseInsensitive))
    return std::make_shared<TVelLibraryCardReader>(s.mid(8).trimmed());
  // The colon is part of the match. "serial:/dev/ttyS0, /dev/ttyS1" gives two devices, with the
  // blanks trimmed.
  if (s.startsWith(QLatin1String("serial:"), Qt::CaseInsensitive)) {
    QStringList devices;
    for (const QString& d : s.mid(7).split(QLatin1Char(','), Qt::SkipEmptyParts)) devices.append(d.trimmed());
    return std::make_shared<TVelSerialCardReader>(devices);
  }
  // Besides the empty text and plain "serial", any setting not matched above ends up here.
  return std::make_shared<TVelSerialCardReader>();
}

// Text bytes are collected and decoded a run at a time, because a GB18030 character may take
// several bytes. Runs end only at LF, ESC, FS or GS, values that don't occur inside such a
// character.
QString VelDecodeReceipt(const QByteArray& Bytes) {
  QByteArray text;
  QString out;
  QStringDecoder gb18030("GB18030");
  auto flush = [&] {
    // Qt may be built without a GB18030 decoder; Latin-1 then stands in, which keeps ASCII
    // readable.
    out += gb18030.isValid() ? gb18030.decode(text) : QString::fromLatin1(text);
    text.clear();
  };
  // The number of argument bytes of the commands a receipt uses.
  auto argsOf = [](char prefix, char command) -> int {
    if (prefix == '\x1b') {
      switch (command) {
        case '@': return 0;
        case '!': case 'E': case 'a': case 'd': case '-': case 'M': case '2': return command == '2' ? 0 : 1;
        case '3': case 'J': return 1;
        case 'p': return 3;
        // An unlisted command counts as having no arguments, so its argument bytes would show up
        // as text. A command newly used on receipts needs its count here.
        default: return 0;
      }
    }
    if (prefix == '\x1c') return (command == '&' || command == '.') ? 0 : 1;
    switch (command) {  // GS
      case '!': case 'h': case 'w': case 'H': case 'f': return 1;
      default: return 0;
    }
  };
  for (qsizetype i = 0; i < Bytes.size(); ++i) {
    const char c = Bytes[i];
    if (c == '\n') {
      flush();
      out += QLatin1Char('\n');
    } else if (c == '\x1b' || c == '\x1c' || c == '\x1d') {
      flush();
      if (i + 1 >= Bytes.size()) break;
      const char command = Bytes[++i];
      if (c == '\x1d' && command == 'V') {  // cut: GS V m [n]
        // With m 65 or 66 one more byte follows and is skipped too: after GS V, the bytes 66 and 0
        // are both consumed.
        const char m = i + 1 < Bytes.size() ? Bytes[++i] : 0;
        if ((m == 65 || m == 66) && i + 1 < Bytes.size()) ++i;
        if (!out.isEmpty() && !out.endsWith(QLatin1Char('\n'))) out += QLatin1Char('\n');
        out += QStringLiteral("✂--------------------------------\n");
      } else if (c == '\x1d' && command == 'k') {  // barcode: GS k m n d1..dn
        if (i + 2 < Bytes.size()) {
          const int n = std::uint8_t(Bytes[i + 2]);
          out += QStringLiteral("[条码 %1]").arg(QString::fromLatin1(Bytes.mid(i + 3, n)));
          // Stops on the last data byte, and the loop's own step moves past it: with n = 12 the
          // data are at i+3 to i+14, and i advances by 14.
          i += 2 + n;
        }
      } else if (c == '\x1d' && (command == '(' || command == 'v')) {  // QR or picture: skip its block
        if (command == '(' && i + 3 < Bytes.size()) {
          // The length is two bytes, low one first: 3 and 0 mean three more bytes, so i advances
          // by 6. Nothing is shown for this block.
          const int n = std::uint8_t(Bytes[i + 2]) | (std::uint8_t(Bytes[i + 3]) << 8);
          i += 3 + n;
        } else if (command == 'v' && i + 6 < Bytes.size()) {
          const int w = std::uint8_t(Bytes[i + 3]) | (std::uint8_t(Bytes[i + 4]) << 8);
          const int h = std::uint8_t(Bytes[i + 5]) | (std::uint8_t(Bytes[i + 6]) << 8);
          // The picture holds w bytes in each of h rows: 48 by 100 skips 6 + 4800 bytes.
          i += 6 + w * h;
          out += QStringLiteral("[图片]");
        }
      } else {
        i += argsOf(c, command);
      }
    } else if (std::uint8_t(c) >= 0x20 || c == '\t') {
      text.append(c);
    }
  }
  // Text after the last LF is still waiting here.
  flush();
  return out;
}

// Undoes ShowBytes: ESC s 2 ESC Q A 12.50 CR gives lamp 2 and figure "12.50". Later commands
// overwrite earlier ones.
void VelDecodeDisplay(const QByteArray& Bytes, int& Lamp, QString& Figure) {
  Lamp = 0;
  Figure.clear();
  for (qsizetype i = 0; i + 1 < Bytes.size(); ++i) {
    if (Bytes[i] == '\x0c') Figure.clear();
    if (Bytes[i] != '\x1b') continue;
    if (Bytes[i + 1] == 's' && i + 2 < Bytes.size()) {
      Lamp = Bytes[i + 2] - '0';
      i += 2;
    } else if (Bytes[i + 1] == 'Q' && i + 2 < Bytes.size() && Bytes[i + 2] == 'A') {
      const qsizetype end = Bytes.indexOf('\r', i + 3);
      // A figure whose CR has not come yet is ignored, and the one before it stays.
      if (end < 0) break;
      Figure = QString::fromLatin1(Bytes.mid(i + 3, end - i - 3));
      i = end;
    } else if (Bytes[i + 1] == '@') {
      Lamp = 0;
      Figure.clear();
      ++i;
    }
  }
}

// Matches the full five bytes, so a pulse with another pin or other timings is not counted.
int VelCountDrawerPulses(const QByteArray& Bytes) { return int(Bytes.count(TVelCashDrawer::OpenBytes())); }
