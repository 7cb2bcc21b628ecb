/*
 * Turns the driver's status codes into a card reader with events and errors. Connect or TryConnect
 * gets a handle and starts the timer, whose Poll compares the serial found with FLastCardNo to
 * report arrivals and removals. Block operations select the card, load a key and authenticate the
 * sector before they read or write, and a guard halts and resets the reader on each way out.
 * FHandle is the shared state: 0 means closed, and Disconnect brings everything back to that.
 */
#include "platform/devices/VelRFM1Card.h"

#include "base/VelError.h"

#include <QTimer>

namespace VelRFM1CardImpl {

// Runs rf_halt and rf_reset(10) when a card operation leaves, by return or
// by an error.
class THaltGuard {
public:
  // Done must not throw: it runs in a destructor, possibly while an EVelError is already
  // unwinding.
  explicit THaltGuard(std::function<void()> Done) : FDone(std::move(Done)) {}
  ~THaltGuard() { FDone(); }
  THaltGuard(const THaltGuard&) = delete;
  THaltGuard& operator=(const THaltGuard&) = delete;

private:
  std::function<void()> FDone;
};

constexpr int kLastPort = 20;

}  // namespace VelRFM1CardImpl

using namespace VelRFM1CardImpl;

// The timer is a child of this object, which deletes it, and it stays idle until a connection
// succeeds.
TVelRFM1Card::TVelRFM1Card(const QString& CompanyPassword, std::shared_ptr<IVelCardReaderDriver> Driver)
    : FDriver(std::move(Driver)), FCompanyPassword(CompanyPassword), FTimer(new QTimer(this)) {
  FTimer->setInterval(500);
  connect(FTimer, &QTimer::timeout, this, &TVelRFM1Card::Poll);
}

// Runs while FDriver is still held, so an open handle can be given back.
TVelRFM1Card::~TVelRFM1Card() { Disconnect(); }

bool TVelRFM1Card::Opened(int Port, int BaudRate) {
  FHandle = FDriver->rf_init(Port, BaudRate);
  if (FHandle < 1) {
    // Any failure value is stored as 0, so a negative result cannot linger as a handle.
    FHandle = 0;
    return false;
  }
  FPort = Port;
  FBaudRate = BaudRate;
  return true;
}

void TVelRFM1Card::Connect(int Port, int BaudRate) {
  // Gives back the old handle first; Opened would overwrite it.
  Disconnect();
  if (!Opened(Port, BaudRate)) throw EVelError(QStringLiteral("连接读卡器失败。"));
  QString version;
  // A failed status query is tolerated here and the connection stands, whereas TryConnect moves on
  // to the next port.
  if (FDriver->rf_get_status(FHandle, version) == 0) FVersion = version.left(19);
  FLastCardNo = 0;
  FTimer->start();
  FConnected = true;
}

bool TVelRFM1Card::TryConnect(int BaudRate) {
  Disconnect();
  for (int port = 0; port <= kLastPort; ++port) {
    if (!Opened(port, BaudRate)) continue;
    QString version;
    if (FDriver->rf_get_status(FHandle, version) == 0) {
      FVersion = version.left(19);
      FLastCardNo = 0;
      FTimer->start();
      FConnected = true;
      return true;
    }
    FDriver->rf_exit(FHandle);
    FHandle = 0;
  }
  return false;
}

// May be called repeatedly, since rf_exit is sent only for an open handle.
void TVelRFM1Card::Disconnect() {
  if (FHandle >= 1) FDriver->rf_exit(FHandle);
  FHandle = 0;
  FConnected = false;
  FLastCardNo = 0;
  FTimer->stop();
}

void TVelRFM1Card::Beep() {
  if (FHandle >= 1) FDriver->rf_beep(FHandle, 10);
}

bool TVelRFM1Card::GetCardNo(std::uint32_t& CardNo) {
  return FHandle >= 1 && FDriver->rf_card(FHandle, 1, CardNo) == 0;
}

// Serials 5, 5, 7 and then none give new card, nothing, new card, removed. A swap between two
// polls therefore raises no removal for the first card.
void TVelRFM1Card::Poll() {
  std::uint32_t serial = 0;
  if (GetCardNo(serial) && serial != 0) {
    if (serial == FLastCardNo) return;
    // Stored before the handler runs, so a poll from within the handler does not report the same
    // card again.
    FLastCardNo = serial;
    if (FOnNewCard) FOnNewCard(this);
    return;
  }
  // Raised once when a card is taken away, not at every empty poll: the
  // windows clear the typed card number on it.
  const bool hadCard = FLastCardNo != 0;
  FLastCardNo = 0;
  if (hadCard && FOnCardRemoved) FOnCardRemoved(this);
}

void TVelRFM1Card::CheckSector(int SectorNo) const {
  if (SectorNo < FMinSectorNo || SectorNo > FMaxSectorNo)
    throw EVelError(QStringLiteral("扇区编号必须介于%1 ~ %2之间。").arg(FMinSectorNo).arg(FMaxSectorNo));
}

void TVelRFM1Card::CheckBlock(int BlockNo) const {
  if (BlockNo < FMinBlockNo || BlockNo > FMaxBlockNo)
    throw EVelError(QStringLiteral("区块号必须介于%1 ~ %2之间。").arg(FMinBlockNo).arg(FMaxBlockNo));
}

void TVelRFM1Card::HaltAndReset() {
  FDriver->rf_halt(FHandle);
  FDriver->rf_reset(FHandle, 10);
}

// The order matters: the card is selected, the key loaded into the reader, and only then can the
// sector be authenticated with it.
void TVelRFM1Card::SelectAndOpen(int SectorNo, const QString& Key, std::uint32_t& Serial) {
  if (FDriver->rf_card(FHandle, 1, Serial) != 0) throw EVelError(QStringLiteral("读取卡信息失败。"));
  if (FDriver->rf_load_key_hex(FHandle, 0, SectorNo, Key) != 0) throw EVelError(QStringLiteral("读取扇区信息失败。"));
  if (FDriver->rf_authentication(FHandle, 0, SectorNo) != 0)
    throw EVelError(QStringLiteral("会员卡验证失败，请确认该卡是否已经开通。"));
}

bool TVelRFM1Card::ReadString(int SectorNo, int BlockNo, QString& Value, std::uint32_t& CardNo) {
  return ReadString(FCompanyPassword, SectorNo, BlockNo, Value, CardNo);
}

bool TVelRFM1Card::ReadString(const QString& Password, int SectorNo, int BlockNo, QString& Value,
                              std::uint32_t& CardNo) {
  // Made before the range checks, so even a refused sector number ends with halt and reset.
  THaltGuard guard([this] { HaltAndReset(); });
  CheckSector(SectorNo);
  CheckBlock(BlockNo);
  SelectAndOpen(SectorNo, Password, CardNo);
  QString data;
  // Blocks are numbered across the whole card, four to a sector: sector 2, block 1 is block 9.
  if (FDriver->rf_read(FHandle, SectorNo * 4 + BlockNo, data) != 0) throw EVelError(QStringLiteral("读取扇区数据失败。"));
  // Text ends at the first NUL, so "AB" followed by NULs reads back as "AB"; a full block has
  // none.
  const qsizetype nul = data.indexOf(QChar(0));
  Value = (nul < 0 ? data : data.left(nul)).left(FBlockSize);
  return true;
}

bool TVelRFM1Card::WriteString(int SectorNo, int BlockNo, const QString& Value) {
  THaltGuard guard([this] { HaltAndReset(); });
  CheckSector(SectorNo);
  CheckBlock(BlockNo);
  // Raised rather than cut, so nothing is written when the value does not fit.
  if (Value.size() > FBlockSize) throw EVelError(QStringLiteral("每个区块最多值能容纳%1个字符").arg(FBlockSize));
  std::uint32_t serial = 0;
  SelectAndOpen(SectorNo, FCompanyPassword, serial);
  const int block = SectorNo * 4 + BlockNo;
  if (FDriver->rf_write(FHandle, block, Value) != 0) throw EVelError(QStringLiteral("写入扇区数据失败。"));
  // Uses the serial from the selection above to have the reader compare the block with the value.
  if (FDriver->rf_check_write(FHandle, serial, 0, block, Value) != 0)
    throw EVelError(QStringLiteral("数据写入校验失败。"));
  return true;
}

bool TVelRFM1Card::RequireChangePassword() {
  THaltGuard guard([this] { HaltAndReset(); });
  std::uint32_t serial = 0;
  if (FDriver->rf_card(FHandle, 1, serial) != 0) throw EVelError(QStringLiteral("读取卡信息失败。"));
  if (FDriver->rf_load_key_hex(FHandle, 0, 1, QString::fromLatin1(TransportKey)) != 0)
    throw EVelError(QStringLiteral("读取扇区信息失败。"));
  // Only this result becomes the answer; failing to select a card or load the key raises instead.
  return FDriver->rf_authentication(FHandle, 0, 1) == 0;
}

bool TVelRFM1Card::ChangePassword(int SectorNo, const QString& OriginPassword, const QString& NewPassword) {
  THaltGuard guard([this] { HaltAndReset(); });
  CheckSector(SectorNo);
  std::uint32_t serial = 0;
  if (FDriver->rf_card(FHandle, 1, serial) != 0) throw EVelError(QStringLiteral("读取卡信息失败。"));
  if (FDriver->rf_load_key_hex(FHandle, 0, SectorNo, OriginPassword) != 0)
    throw EVelError(QStringLiteral("读取扇区信息失败。"));
  if (FDriver->rf_authentication(FHandle, 0, SectorNo) == 0) {
    // 12 key digits, 8 access digits and the key again make 32 digits, the 16 bytes of one block.
    // It goes to the sector's fourth block, 7 for sector 1, which CheckBlock keeps out of reach of
    // ReadString and WriteString.
    const QString trailer = NewPassword + QString::fromLatin1(DefaultAccessBytes) + NewPassword;
    if (FDriver->rf_write_hex(FHandle, SectorNo * 4 + 3, trailer) != 0)
      throw EVelError(QStringLiteral("会员卡初始化失败。"));
    return true;
  }
  // The old key was refused, so the card is selected again and the new key tried. If that opens
  // the sector, it counts as changed already and nothing is written.
  if (FDriver->rf_card(FHandle, 1, serial) != 0) throw EVelError(QStringLiteral("读取卡信息失败。"));
  if (FDriver->rf_load_key_hex(FHandle, 0, SectorNo, NewPassword) != 0)
    throw EVelError(QStringLiteral("读取扇区信息失败。"));
  if (FDriver->rf_authentication(FHandle, 0, SectorNo) != 0)
    throw EVelError(QStringLiteral("会员卡验证失败，请确认该卡是否已经被使用。"));
  return true;
}
