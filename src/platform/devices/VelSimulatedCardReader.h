#pragma once
// A simulated membership-card reader holding MIFARE Classic 1K cards (16
// sectors of 4 blocks; block 3 of a sector is its trailer: key A, four
// access bytes, key B). New cards carry the transport key. A card is placed
// on the reader, removed or swapped; errors can be injected; every call is
// logged. All members are safe to call from any thread (the serial peer
// answers from a thread of its own).
#include "platform/devices/VelCardReaderDriver.h"

#include <QByteArray>
#include <QStringList>
#include <array>
#include <functional>
#include <mutex>
#include <vector>

struct TVelSimulatedCard {
  std::uint32_t Serial = 0;
  std::array<QByteArray, 64> Blocks;  // 16 bytes each
};

class TVelSimulatedCardReader : public IVelCardReaderDriver {
public:
  TVelSimulatedCardReader();

  // ---- the cards ----
  // A blank card with the transport key and a serial of its own (or the one
  // given); returns the serial.
  std::uint32_t NewCard(std::uint32_t Serial = 0);
  // A blank card with that serial (0 included), not yet on the reader.
  static TVelSimulatedCard BlankCard(std::uint32_t Serial);
  void AddCard(const TVelSimulatedCard& Card);
  std::vector<TVelSimulatedCard> Cards() const;
  // Places the card with that serial (taking away any other); false when
  // there is no such card.
  bool Place(std::uint32_t Serial);
  void Remove();
  // 0 when no card lies on the reader.
  std::uint32_t PlacedSerial() const;
  // A copy of a block of a card (empty when there is none).
  QByteArray Block(std::uint32_t Serial, int Block) const;
  // Whether a reader is attached: without one rf_init gives no handle.
  void SetAttached(bool Attached);

  // ---- injected errors ----
  void SetFailAuthentication(bool Fail);
  // After k more successful rf_write calls, the next one fails (once); -1
  // turns it off.
  void SetFailWriteAfter(int Writes);
  void SetFailCheckWrite(bool Fail);

  // ---- the call log ----
  QStringList Log() const;
  void ClearLog();

  // Called (outside the lock) after every change of cards or placement.
  void SetOnChanged(std::function<void()> Handler);

  // ---- keeping the cards ----
  // ~/.config/Velmor/simulated-cards.json
  static QString DefaultCardsFile();
  void LoadCards(const QString& FileName);
  void SaveCards(const QString& FileName) const;

  // ---- the driver ----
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

  // The byte forms the serial peer uses.
  int ReadBytes(int Handle, int Block, QByteArray& Data);
  int WriteBytes(int Handle, int Block, const QByteArray& Data);
  int CheckBytes(int Handle, std::uint32_t Serial, int Block, const QByteArray& Data);
  int LoadKeyBytes(int Handle, int Mode, int SectorNo, const QByteArray& Key);

private:
  TVelSimulatedCard* PlacedCard();
  bool Authenticated(int Block) const;
  void Note(const QString& Call);
  void Changed();

  mutable std::recursive_mutex FLock;
  std::vector<TVelSimulatedCard> FCards;
  int FPlaced = -1;
  bool FAttached = true;
  bool FOpen = false;
  bool FSelected = false;
  QByteArray FLoadedKey;
  int FLoadedSector = -1;
  int FAuthSector = -1;
  bool FFailAuth = false;
  int FFailWriteAfter = -1;
  bool FFailCheckWrite = false;
  std::uint32_t FNextSerial = 0x1A2B3C01;
  QStringList FLog;
  std::function<void()> FOnChanged;
};
