/*
 * Forwards the rf_* card calls to a shared library found at run time. The constructor does all the
 * loading: it vets the file name, loads the library and resolves every export into one table, and
 * FLoaded turns true only if none is missing. Each rf_* method tests FLoaded before it touches the
 * table, then narrows its integers to the C types and converts texts between QString and UTF-16.
 * Without a library, rf_init gives 0, the other calls with a result give -1 and the void ones do
 * nothing.
 */
#include "platform/devices/VelLibraryCardReader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>

namespace VelLibraryCardReaderImpl {

using TInit = int (*)(short, int);
using THandleOnly = void (*)(int);
using TGetStatus = short (*)(int, char16_t*);
using TCard = short (*)(int, unsigned char, std::uint32_t*);
using TLoadKeyHex = short (*)(int, unsigned char, short, const char16_t*);
using TAuthentication = short (*)(int, unsigned char, short);
using TRead = short (*)(int, short, char16_t*);
using TWrite = short (*)(int, short, const char16_t*);
using TCheckWrite = short (*)(int, std::uint32_t, unsigned char, short, const char16_t*);
using THandleAndTime = void (*)(int, short);

// Returns a copy by value, so a c_str() taken inside a call expression stays valid until that call
// returns and no longer.
std::u16string Text16(const QString& Text) { return Text.toStdU16String(); }

}  // namespace VelLibraryCardReaderImpl

using namespace VelLibraryCardReaderImpl;

// Entry points filled in by the constructor. After a failed load some may still be null, so
// FLoaded, not a single pointer, decides whether they may be called.
struct TVelLibraryCardReader::TCalls {
  TInit Init = nullptr;
  THandleOnly Exit = nullptr;
  TGetStatus GetStatus = nullptr;
  TCard Card = nullptr;
  TLoadKeyHex LoadKeyHex = nullptr;
  TAuthentication Authentication = nullptr;
  TRead Read = nullptr;
  TWrite Write = nullptr;
  TWrite WriteHex = nullptr;
  TCheckWrite CheckWrite = nullptr;
  THandleOnly Halt = nullptr;
  THandleAndTime Reset = nullptr;
  THandleAndTime Beep = nullptr;
};

QString TVelLibraryCardReader::PluginsFolder() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/Plugins");
}

TVelLibraryCardReader::TVelLibraryCardReader(const QString& FileName) : FCalls(std::make_unique<TCalls>()) {
  // Set before the checks so that each early return leaves the message in place; it is cleared
  // only once all exports are resolved.
  FLoadError = QStringLiteral("连接读卡器失败。");
  // Only a bare name: a path could load code from anywhere.
  if (FileName.isEmpty() || FileName.contains(QLatin1Char('/')) || FileName.contains(QLatin1Char('\\')) ||
      FileName.startsWith(QLatin1Char('.')))
    return;
  const QString path = PluginsFolder() + QLatin1Char('/') + FileName;
  // A missing file or a folder of that name ends here, before QLibrary is asked to load anything.
  if (!QFileInfo(path).isFile()) return;
  FLibrary = std::make_unique<QLibrary>(path);
  if (!FLibrary->load()) return;
  auto& c = *FCalls;
  // Takes the function type from the target field, so the cast follows the declaration in TCalls.
  // A field given the wrong type would still compile and fail only when called.
  auto get = [&](auto& target, const char* name) {
    target = reinterpret_cast<std::remove_reference_t<decltype(target)>>(FLibrary->resolve(name));
    return target != nullptr;
  };
  // The chain stops at the first export that is missing and leaves the later fields null.
  FLoaded = get(c.Init, "rf_init") && get(c.Exit, "rf_exit") && get(c.GetStatus, "rf_get_status") &&
            get(c.Card, "rf_card") && get(c.LoadKeyHex, "rf_load_key_hex") &&
            get(c.Authentication, "rf_authentication") && get(c.Read, "rf_read") && get(c.Write, "rf_write") &&
            get(c.WriteHex, "rf_write_hex") && get(c.CheckWrite, "rf_check_write") && get(c.Halt, "rf_halt") &&
            get(c.Reset, "rf_reset") && get(c.Beep, "rf_beep");
  if (FLoaded) FLoadError.clear();
}

// Defaulted here because TCalls and QLibrary are complete types only in this source. QLibrary's
// destructor does not unload, so the library stays in the process.
TVelLibraryCardReader::~TVelLibraryCardReader() = default;

// 0 is no handle for TVelRFM1Card, which accepts 1 and up, so an unloaded library looks like a
// reader that did not open.
int TVelLibraryCardReader::rf_init(int Port, int BaudRate) {
  return FLoaded ? FCalls->Init(short(Port), BaudRate) : 0;
}

void TVelLibraryCardReader::rf_exit(int Handle) {
  if (FLoaded) FCalls->Exit(Handle);
}

int TVelLibraryCardReader::rf_get_status(int Handle, QString& Version) {
  if (!FLoaded) return -1;
  char16_t buffer[64] = {};
  const int status = FCalls->GetStatus(Handle, buffer);
  // Ends the text at 63 characters at the latest, because fromUtf16 without a length reads up to a
  // zero.
  buffer[63] = 0;
  // The caller's text changes only on status 0.
  if (status == 0) Version = QString::fromUtf16(buffer);
  return status;
}

int TVelLibraryCardReader::rf_card(int Handle, int Mode, std::uint32_t& Serial) {
  return FLoaded ? FCalls->Card(Handle, static_cast<unsigned char>(Mode), &Serial) : -1;
}

int TVelLibraryCardReader::rf_load_key_hex(int Handle, int Mode, int SectorNo, const QString& Key) {
  return FLoaded ? FCalls->LoadKeyHex(Handle, static_cast<unsigned char>(Mode), short(SectorNo), Text16(Key).c_str()) : -1;
}

int TVelLibraryCardReader::rf_authentication(int Handle, int Mode, int SectorNo) {
  return FLoaded ? FCalls->Authentication(Handle, static_cast<unsigned char>(Mode), short(SectorNo)) : -1;
}

int TVelLibraryCardReader::rf_read(int Handle, int Block, QString& Data) {
  if (!FLoaded) return -1;
  char16_t buffer[33] = {};
  const int status = FCalls->Read(Handle, short(Block), buffer);
  // A block holds 16 characters, so the text is ended there even if the library wrote no
  // terminator or filled more of the buffer.
  buffer[16] = 0;
  if (status == 0) Data = QString::fromUtf16(buffer);
  return status;
}

// Cuts the text to one block. rf_check_write makes the same cut, so both calls pass the library
// the same text.
int TVelLibraryCardReader::rf_write(int Handle, int Block, const QString& Data) {
  return FLoaded ? FCalls->Write(Handle, short(Block), Text16(Data.left(16)).c_str()) : -1;
}

// The digits go through uncut, since 16 bytes need 32 of them.
int TVelLibraryCardReader::rf_write_hex(int Handle, int Block, const QString& Hex) {
  return FLoaded ? FCalls->WriteHex(Handle, short(Block), Text16(Hex).c_str()) : -1;
}

int TVelLibraryCardReader::rf_check_write(int Handle, std::uint32_t Serial, int Mode, int Block, const QString& Data) {
  return FLoaded ? FCalls->CheckWrite(Handle, Serial, static_cast<unsigned char>(Mode), short(Block), Text16(Data.left(16)).c_str())
                 : -1;
}

void TVelLibraryCardReader::rf_halt(int Handle) {
  if (FLoaded) FCalls->Halt(Handle);
}

void TVelLibraryCardReader::rf_reset(int Handle, int Msec) {
  if (FLoaded) FCalls->Reset(Handle, short(Msec));
}

void TVelLibraryCardReader::rf_beep(int Handle, int Msec) {
  if (FLoaded) FCalls->Beep(Handle, short(Msec));
}
