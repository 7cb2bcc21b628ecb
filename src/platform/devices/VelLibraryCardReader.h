#pragma once
// A card reader driven by a reader library exporting the rf_* calls with C
// linkage (texts as NUL-terminated 16-bit characters, as in the reader
// vendors' libraries). The library is loaded only from the Plugins folder
// beside the program; a missing library or export makes every call fail,
// and Connect then reports "连接读卡器失败。".
#include "platform/devices/VelCardReaderDriver.h"

#include <memory>

class QLibrary;

class TVelLibraryCardReader : public IVelCardReaderDriver {
public:
  // FileName is a bare file name (no folder); it is looked up in
  // <program folder>/Plugins only.
  explicit TVelLibraryCardReader(const QString& FileName);
  ~TVelLibraryCardReader() override;

  // True when the library and all thirteen calls were found.
  bool Loaded() const { return FLoaded; }
  // Why it is not loaded; empty when it is.
  QString LoadError() const { return FLoadError; }
  static QString PluginsFolder();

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
  struct TCalls;
  std::unique_ptr<QLibrary> FLibrary;
  std::unique_ptr<TCalls> FCalls;
  bool FLoaded = false;
  QString FLoadError;
};
