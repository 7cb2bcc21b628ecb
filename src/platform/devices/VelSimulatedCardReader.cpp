/*
 * Keeps 64-block cards in memory and answers the reader driver's calls from them, returning 0 for
 * success and 1 for failure, except rf_init, which returns a handle. Reading or writing a block
 * needs an order of calls: rf_init opens, Place puts a card down, rf_card selects it, a key is
 * loaded, and rf_authentication opens one sector; each step sets a field that a later one tests.
 * FLock guards this state, and the private helpers Note, PlacedCard and Authenticated count on
 * their caller to hold it. Methods that alter cards or placement release it before calling
 * Changed.
 */
#include "platform/devices/VelSimulatedCardReader.h"

#include "base/VelError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace VelSimulatedCardReaderImpl {

// rf_authentication compares the first six bytes, so every sector of a blank card opens with a key
// of six FF bytes.
const QByteArray kTransportTrailer = QByteArray::fromHex("ffffffffffffff078069ffffffffffff");
// Must not be 0, which rf_init returns when no reader is attached.
constexpr int kHandle = 1;

}  // namespace VelSimulatedCardReaderImpl

using namespace VelSimulatedCardReaderImpl;

TVelSimulatedCardReader::TVelSimulatedCardReader() = default;

// The serial goes into block 0 with its high byte first: 0x1A2B3C01 becomes 1A 2B 3C 01, and the
// other twelve bytes stay zero.
TVelSimulatedCard TVelSimulatedCardReader::BlankCard(std::uint32_t Serial) {
  TVelSimulatedCard card;
  card.Serial = Serial;
  // The trailers are blocks 3, 7, 11 and so on up to 63.
  for (int b = 0; b < 64; ++b) card.Blocks[size_t(b)] = (b % 4 == 3) ? kTransportTrailer : QByteArray(16, '\0');
  // Block 0: the maker's block, serial first.
  for (int i = 0; i < 4; ++i) card.Blocks[0][i] = char((Serial >> (8 * (3 - i))) & 0xFF);
  return card;
}

void TVelSimulatedCardReader::AddCard(const TVelSimulatedCard& Card) {
  {
    std::lock_guard lock(FLock);
    FCards.push_back(Card);
  }
  Changed();
}

std::uint32_t TVelSimulatedCardReader::NewCard(std::uint32_t Serial) {
  {
    std::lock_guard lock(FLock);
    // Zero asks for a generated serial. The lock is held just for the counter, since AddCard takes
    // it again and then runs the handler.
    if (!Serial) Serial = FNextSerial++;
  }
  AddCard(BlankCard(Serial));
  return Serial;
}

std::vector<TVelSimulatedCard> TVelSimulatedCardReader::Cards() const {
  std::lock_guard lock(FLock);
  return FCards;
}

// An unknown serial returns false before anything changes, so the card already on the reader keeps
// its selection. A successful placement drops selection and authentication, and the driver has to
// start again from rf_card. Where several cards share a serial, the last one in the list is
// placed.
bool TVelSimulatedCardReader::Place(std::uint32_t Serial) {
  {
    std::lock_guard lock(FLock);
    int found = -1;
    for (size_t i = 0; i < FCards.size(); ++i)
      if (FCards[i].Serial == Serial) found = int(i);
    if (found < 0) return false;
    FPlaced = found;
    FSelected = false;
    FAuthSector = -1;
  }
  Changed();
  return true;
}

void TVelSimulatedCardReader::Remove() {
  {
    std::lock_guard lock(FLock);
    FPlaced = -1;
    FSelected = false;
    FAuthSector = -1;
  }
  Changed();
}

std::uint32_t TVelSimulatedCardReader::PlacedSerial() const {
  std::lock_guard lock(FLock);
  return FPlaced < 0 ? 0 : FCards[size_t(FPlaced)].Serial;
}

QByteArray TVelSimulatedCardReader::Block(std::uint32_t Serial, int Block) const {
  std::lock_guard lock(FLock);
  for (const auto& card : FCards)
    if (card.Serial == Serial && Block >= 0 && Block < 64) return card.Blocks[size_t(Block)];
  return {};
}

// Only rf_init looks at this flag, so a handle opened earlier goes on working after the reader is
// detached.
void TVelSimulatedCardReader::SetAttached(bool Attached) {
  std::lock_guard lock(FLock);
  FAttached = Attached;
}

void TVelSimulatedCardReader::SetFailAuthentication(bool Fail) {
  std::lock_guard lock(FLock);
  FFailAuth = Fail;
}

void TVelSimulatedCardReader::SetFailWriteAfter(int Writes) {
  std::lock_guard lock(FLock);
  FFailWriteAfter = Writes;
}

void TVelSimulatedCardReader::SetFailCheckWrite(bool Fail) {
  std::lock_guard lock(FLock);
  FFailCheckWrite = Fail;
}

QStringList TVelSimulatedCardReader::Log() const {
  std::lock_guard lock(FLock);
  return FLog;
}

void TVelSimulatedCardReader::ClearLog() {
  std::lock_guard lock(FLock);
  FLog.clear();
}

void TVelSimulatedCardReader::SetOnChanged(std::function<void()> Handler) {
  std::lock_guard lock(FLock);
  FOnChanged = std::move(Handler);
}

// The handler is copied under the lock and run without it, so a slow handler, such as one that
// saves the cards, doesn't block other threads' calls. The copy also stays valid if SetOnChanged
// replaces the handler meanwhile.
void TVelSimulatedCardReader::Changed() {
  std::function<void()> handler;
  {
    std::lock_guard lock(FLock);
    handler = FOnChanged;
  }
  if (handler) handler();
}

QString TVelSimulatedCardReader::DefaultCardsFile() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Velmor/simulated-cards.json");
}

// A missing file leaves the present cards alone and doesn't call the handler. Text that is not
// valid JSON yields an empty array, which replaces the cards with none.
void TVelSimulatedCardReader::LoadCards(const QString& FileName) {
  QFile file(FileName);
  if (!file.exists()) return;
  if (!file.open(QIODevice::ReadOnly)) throw EVelError(QStringLiteral("无法读取文件 %1。").arg(FileName));
  const QJsonArray cards = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("cards")).toArray();
  std::vector<TVelSimulatedCard> loaded;
  for (const auto& value : cards) {
    const QJsonObject o = value.toObject();
    TVelSimulatedCard card;
    card.Serial = std::uint32_t(o.value(QStringLiteral("serial")).toInteger());
    const QJsonArray blocks = o.value(QStringLiteral("blocks")).toArray();
    // A missing or non-numeric serial reads as 0, so such an entry is skipped too. One block of
    // the wrong size likewise drops its whole card.
    if (card.Serial == 0 || blocks.size() != 64) continue;
    bool ok = true;
    for (int b = 0; b < 64; ++b) {
      card.Blocks[size_t(b)] = QByteArray::fromHex(blocks[b].toString().toLatin1());
      ok = ok && card.Blocks[size_t(b)].size() == 16;
    }
    if (ok) loaded.push_back(card);
  }
  {
    std::lock_guard lock(FLock);
    FCards = std::move(loaded);
    // FPlaced is an index into the list just replaced, so it can't be kept.
    FPlaced = -1;
    // The counter only rises, so that NewCard doesn't hand out a loaded serial: after loading
    // 0x1A2B3C05 the next one is 0x1A2B3C06.
    for (const auto& card : FCards) FNextSerial = std::max(FNextSerial, card.Serial + 1);
  }
  Changed();
}

void TVelSimulatedCardReader::SaveCards(const QString& FileName) const {
  QJsonArray cards;
  // Cards() returns a copy, so the lock is not held while the file is written.
  for (const auto& card : Cards()) {
    QJsonArray blocks;
    for (const auto& block : card.Blocks) blocks.append(QString::fromLatin1(block.toHex()));
    cards.append(QJsonObject{{QStringLiteral("serial"), qint64(card.Serial)}, {QStringLiteral("blocks"), blocks}});
  }
  QDir().mkpath(QFileInfo(FileName).absolutePath());
  // QSaveFile replaces the target only on commit, so a failed write leaves the earlier file as it
  // was.
  QSaveFile file(FileName);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(QJsonDocument(QJsonObject{{QStringLiteral("cards"), cards}}).toJson()) < 0 || !file.commit())
    throw EVelError(QStringLiteral("无法写入文件 %1。").arg(FileName));
}

// The driver calls note themselves before testing their arguments, so refused calls appear in the
// log as well.
void TVelSimulatedCardReader::Note(const QString& Call) { FLog.append(Call); }

// The pointer leads into FCards and holds only under the lock, because adding a card may move the
// elements.
TVelSimulatedCard* TVelSimulatedCardReader::PlacedCard() {
  return FPlaced < 0 ? nullptr : &FCards[size_t(FPlaced)];
}

// Integer division gives the sector: with FAuthSector 2, block 11 passes and block 12 does not.
bool TVelSimulatedCardReader::Authenticated(int Block) const {
  return FSelected && FAuthSector >= 0 && Block / 4 == FAuthSector;
}

int TVelSimulatedCardReader::rf_init(int Port, int BaudRate) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_init %1 %2").arg(Port).arg(BaudRate));
  FOpen = FAttached;
  return FAttached ? kHandle : 0;
}

void TVelSimulatedCardReader::rf_exit(int Handle) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_exit %1").arg(Handle));
  FOpen = false;
}

int TVelSimulatedCardReader::rf_get_status(int Handle, QString& Version) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_get_status"));
  if (!FOpen || Handle != kHandle) return 1;
  Version = QStringLiteral("VELMOR-SIM-RF 1.0");
  return 0;
}

int TVelSimulatedCardReader::rf_card(int Handle, int Mode, std::uint32_t& Serial) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_card"));
  // Cleared before the tests, so a failed rf_card also ends the earlier selection. Serial is
  // written only on success.
  FSelected = false;
  FAuthSector = -1;
  const TVelSimulatedCard* card = PlacedCard();
  if (!FOpen || Handle != kHandle || Mode != 1 || !card) return 1;
  FSelected = true;
  Serial = card->Serial;
  return 0;
}

int TVelSimulatedCardReader::rf_load_key_hex(int Handle, int Mode, int SectorNo, const QString& Key) {
  const QByteArray bytes = QByteArray::fromHex(Key.toLatin1());
  // fromHex passes over characters that are not hex digits, so a key written as spaced pairs still
  // gives six bytes; its length of 17 refuses it here. This branch logs for itself because
  // LoadKeyBytes, which logs otherwise, is not reached.
  if (bytes.size() != 6 || Key.size() != 12) {
    std::lock_guard lock(FLock);
    Note(QStringLiteral("rf_load_key_hex %1").arg(SectorNo));
    return 1;
  }
  return LoadKeyBytes(Handle, Mode, SectorNo, bytes);
}

int TVelSimulatedCardReader::LoadKeyBytes(int Handle, int Mode, int SectorNo, const QByteArray& Key) {
  std::lock_guard lock(FLock);
  // The log gets the sector number but not the key.
  Note(QStringLiteral("rf_load_key_hex %1").arg(SectorNo));
  if (!FOpen || Handle != kHandle || Mode != 0 || SectorNo < 0 || SectorNo > 15 || Key.size() != 6) return 1;
  // There is one key slot: a new load replaces the earlier key, while a refused load keeps it.
  FLoadedKey = Key;
  FLoadedSector = SectorNo;
  return 0;
}

int TVelSimulatedCardReader::rf_authentication(int Handle, int Mode, int SectorNo) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_authentication %1").arg(SectorNo));
  // A failed attempt also closes the sector that was open before.
  FAuthSector = -1;
  const TVelSimulatedCard* card = PlacedCard();
  if (!FOpen || Handle != kHandle || Mode != 0 || !card || !FSelected || FFailAuth) return 1;
  // The range test also refuses -1, which would otherwise equal FLoadedSector before any key has
  // been loaded.
  if (SectorNo != FLoadedSector || SectorNo < 0 || SectorNo > 15) return 1;
  // Sector 2 is checked against block 11. The key comes from the card's present contents, so a
  // rewritten trailer needs its new key at the next authentication.
  if (card->Blocks[size_t(SectorNo * 4 + 3)].left(6) != FLoadedKey) return 1;
  FAuthSector = SectorNo;
  return 0;
}

int TVelSimulatedCardReader::rf_read(int Handle, int Block, QString& Data) {
  QByteArray bytes;
  const int status = ReadBytes(Handle, Block, bytes);
  if (status == 0) Data = VelCardBlockText(bytes);
  return status;
}

int TVelSimulatedCardReader::ReadBytes(int Handle, int Block, QByteArray& Data) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_read %1").arg(Block));
  TVelSimulatedCard* card = PlacedCard();
  if (!FOpen || Handle != kHandle || !card || !Authenticated(Block)) return 1;
  Data = card->Blocks[size_t(Block)];
  return 0;
}

int TVelSimulatedCardReader::rf_write(int Handle, int Block, const QString& Data) {
  return WriteBytes(Handle, Block, VelCardBlockBytes(Data));
}

int TVelSimulatedCardReader::WriteBytes(int Handle, int Block, const QByteArray& Data) {
  {
    std::lock_guard lock(FLock);
    Note(QStringLiteral("rf_write %1").arg(Block));
    TVelSimulatedCard* card = PlacedCard();
    // Block 0 carries the serial and can't be written; trailers can.
    if (!FOpen || Handle != kHandle || !card || !Authenticated(Block) || Block == 0 || Data.size() != 16) return 1;
    // Reached only by writes that passed the tests above, so refused ones don't use up the count.
    // Set to 2, two writes succeed and bring it to 0, the third fails and sets -1, and the fourth
    // succeeds.
    if (FFailWriteAfter == 0) {
      FFailWriteAfter = -1;
      return 1;
    }
    if (FFailWriteAfter > 0) --FFailWriteAfter;
    card->Blocks[size_t(Block)] = Data;
  }
  Changed();
  return 0;
}

// Stores the block itself instead of going through WriteBytes, so the injected write failure
// neither counts nor stops it.
int TVelSimulatedCardReader::rf_write_hex(int Handle, int Block, const QString& Hex) {
  const QByteArray bytes = QByteArray::fromHex(Hex.toLatin1());
  if (Hex.size() != 32 || bytes.size() != 16) {
    std::lock_guard lock(FLock);
    Note(QStringLiteral("rf_write_hex %1").arg(Block));
    return 1;
  }
  {
    std::lock_guard lock(FLock);
    Note(QStringLiteral("rf_write_hex %1").arg(Block));
    TVelSimulatedCard* card = PlacedCard();
    if (!FOpen || Handle != kHandle || !card || !Authenticated(Block) || Block == 0) return 1;
    card->Blocks[size_t(Block)] = bytes;
  }
  Changed();
  return 0;
}

int TVelSimulatedCardReader::rf_check_write(int Handle, std::uint32_t Serial, int Mode, int Block, const QString& Data) {
  // Any mode but 0 is turned into block -1, which CheckBytes logs and refuses.
  return CheckBytes(Handle, Serial, Mode == 0 ? Block : -1, VelCardBlockBytes(Data));
}

// Needs an open handle and the expected card on the reader, but no selection or authentication, so
// a check still works after rf_halt.
int TVelSimulatedCardReader::CheckBytes(int Handle, std::uint32_t Serial, int Block, const QByteArray& Data) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_check_write %1").arg(Block));
  const TVelSimulatedCard* card = PlacedCard();
  if (!FOpen || Handle != kHandle || !card || card->Serial != Serial || Block < 0 || Block > 63 || FFailCheckWrite)
    return 1;
  return card->Blocks[size_t(Block)] == Data ? 0 : 1;
}

// The card stays on the reader and the handle stays open, but rf_card and rf_authentication are
// needed before the next block access. The handle is only logged, not tested.
void TVelSimulatedCardReader::rf_halt(int Handle) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_halt %1").arg(Handle));
  FSelected = false;
  FAuthSector = -1;
}

void TVelSimulatedCardReader::rf_reset(int Handle, int Msec) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_reset %1 %2").arg(Handle).arg(Msec));
  FSelected = false;
  FAuthSector = -1;
}

void TVelSimulatedCardReader::rf_beep(int Handle, int Msec) {
  std::lock_guard lock(FLock);
  Note(QStringLiteral("rf_beep %1 %2").arg(Handle).arg(Msec));
}
