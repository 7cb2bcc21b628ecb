/*
 * Converts membership data to and from a scrambled text and moves that text between memory and a
 * card. TVelMekVipCardInfo joins its fields with TABs in Text and splits them again in SetText, so
 * both must agree on order and count. TVelMekVipCard treats the text as opaque: it spreads it over
 * blocks, checks the serial before changing a card and reads back what it wrote. Reading needs the
 * suite's key on the sectors, which ReadValue itself puts on a card that was written before it was
 * keyed.
 */
#include "modules/trade/VelMekVipCard.h"

#include "base/VelError.h"
#include "core/VelCrypto.h"
#include "core/utl_public.h"
#include "platform/devices/VelCardReaderDriver.h"
#include "platform/devices/VelRFM1Card.h"

#include <QRandomGenerator>
#include <QStringList>

namespace VelMekVipCardImpl {

const QString kPasswordPrefix = QStringLiteral("H1$");
constexpr int kPasswordRounds = 20000;
constexpr int kSaltBytes = 6;
constexpr int kHashBytes = 12;
// Must equal the number of entries in the list that Text builds.
constexpr int kFieldCount = 10;

// The salt is stored in front of the hash so that CheckPassword can repeat the calculation: 6 + 12
// = 18 bytes make 24 base64 characters after the prefix.
QString PasswordHash(const QString& Plain, const QByteArray& Salt) {
  return kPasswordPrefix +
         QString::fromLatin1((Salt + VelPbkdf2Sha256(Plain, Salt, kPasswordRounds, kHashBytes)).toBase64());
}

// Numbers on the card: fixed notation with "." whatever the locale, no
// trailing zeros.
QString NumberText(double Value) {
  // The point stops the removal of zeros, so 100.000000 shrinks to "100." and then "100", never to
  // "1"; 12.500000 becomes "12.5".
  QString text = QString::number(Value, 'f', 6);
  while (text.endsWith(QLatin1Char('0'))) text.chop(1);
  if (text.endsWith(QLatin1Char('.'))) text.chop(1);
  // A tiny negative value rounds to "-0.000000" and would otherwise be left as "-0".
  return text == QLatin1String("-0") ? QStringLiteral("0") : text;
}

// A field as the card holds it: no TAB inside, blanks and control
// characters trimmed.
QString CleanField(QString Value) {
  // TAB separates the fields, so one inside a value would change the field count and make SetText
  // refuse the card.
  Value.replace(QLatin1Char('\t'), QLatin1Char(' '));
  qsizetype b = 0, e = Value.size();
  while (b < e && (Value[b].isSpace() || Value[b].unicode() < 0x20)) ++b;
  while (e > b && (Value[e - 1].isSpace() || Value[e - 1].unicode() < 0x20)) --e;
  return Value.mid(b, e - b);
}

EVelError ReadError() { return EVelError(QStringLiteral("会员卡信息读取错误。")); }

double ParseNumber(const QString& Text) {
  bool ok = false;
  const double value = Text.toDouble(&ok);
  // An empty field does not convert either, so it raises the error instead of counting as 0.
  if (!ok) throw ReadError();
  return value;
}

}  // namespace VelMekVipCardImpl

using namespace VelMekVipCardImpl;

// ---- TVelMekVipCardInfo ----------------------------------------------------

void TVelMekVipCardInfo::SetPassword(const QString& Plain) {
  // Each call draws a new salt, so the same password gives a different stored text every time.
  FPassword = Plain.isEmpty() ? QString() : PasswordHash(Plain, VelRandomBytes(kSaltBytes));
}

bool TVelMekVipCardInfo::CheckPassword(const QString& Plain) const {
  if (FPassword.isEmpty()) return true;
  if (!FPassword.startsWith(kPasswordPrefix)) return false;
  const QByteArray stored = QByteArray::fromBase64(FPassword.mid(kPasswordPrefix.size()).toLatin1());
  // Only a text of exactly salt plus hash can be split at the sixth byte below.
  if (stored.size() != kSaltBytes + kHashBytes) return false;
  return PasswordHash(Plain, stored.left(kSaltBytes)) == FPassword;
}

QString TVelMekVipCardInfo::Text() const {
  // SetText reads these by position, so the order is part of the card format.
  const QStringList fields{QString::number(FVersion),
                           CleanField(FCardNo),
                           CleanField(FPassword),
                           CleanField(FUserCode),
                           CleanField(FUserName),
                           FBeginDate.isValid() ? FBeginDate.toString(QStringLiteral("yyyy-MM-dd")) : QString(),
                           CleanField(FCardType),
                           NumberText(FBalance),
                           NumberText(FCredits),
                           QString::number(QRandomGenerator::global()->bounded(1000))};
  return ScrambleText(fields.join(QLatin1Char('\t')), ScrambleKeyCard);
}

void TVelMekVipCardInfo::SetText(const QString& Value) {
  const QStringList raw = UnscrambleText(Value, ScrambleKeyCard).split(QLatin1Char('\t'));
  if (raw.size() != kFieldCount) throw ReadError();
  QStringList f;
  for (const auto& field : raw) f.append(CleanField(field));
  // Everything that can fail is converted before the first member is assigned, so a bad card text
  // leaves the object as it was.
  QDate date;
  if (!f[5].isEmpty()) {
    date = QDate::fromString(f[5], QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid()) throw ReadError();
  }
  const double balance = ParseNumber(f[7]);
  const double credits = ParseNumber(f[8]);
  FCardNo = f[1];
  // This is already the hash; going through SetPassword would hash it a second time.
  FPassword = f[2];
  FUserCode = f[3];
  FUserName = f[4];
  FBeginDate = date;
  FCardType = f[6];
  FBalance = balance;
  FCredits = credits;
}

// ---- TVelMekVipCard --------------------------------------------------------

TVelMekVipCard::TVelMekVipCard(const QString& CompanyPassword, std::shared_ptr<IVelCardReaderDriver> Driver)
    : FCompanyPassword(CompanyPassword), FCard(std::make_unique<TVelRFM1Card>(CompanyPassword, std::move(Driver))) {}

// Defined here because unique_ptr needs the complete TVelRFM1Card to delete it.
TVelMekVipCard::~TVelMekVipCard() = default;

void TVelMekVipCard::Initialize() {
  if (!FCard->TryConnect(115200)) throw EVelError(QStringLiteral("连接读卡器失败。"));
}

void TVelMekVipCard::Beep() { FCard->Beep(); }

bool TVelMekVipCard::GetCardNo(std::uint32_t& CardNo) { return FCard->GetCardNo(CardNo); }

bool TVelMekVipCard::Connected() const { return FCard->Connected(); }

bool TVelMekVipCard::HasCard() {
  std::uint32_t serial = 0;
  return FCard->GetCardNo(serial);
}

void TVelMekVipCard::SetOnNewCard(TNotifyEvent Handler) { FCard->SetOnNewCard(std::move(Handler)); }

void TVelMekVipCard::SetOnCardRemoved(TNotifyEvent Handler) { FCard->SetOnCardRemoved(std::move(Handler)); }

// Catches a card that was exchanged after the caller learned its number, before anything on it is
// changed.
void TVelMekVipCard::CheckSerial(std::uint32_t CardNo) {
  std::uint32_t serial = 0;
  if (!FCard->GetCardNo(serial)) throw EVelError(QStringLiteral("读取卡号失败。"));
  if (serial != CardNo) throw EVelError(QStringLiteral("需要写入的卡号与当前卡号不匹配。"));
}

bool TVelMekVipCard::IssueCard(std::uint32_t CardNo) {
  if (!Connected()) return false;
  CheckSerial(CardNo);
  for (int sector = FCard->MinSectorNo(); sector <= FCard->MaxSectorNo(); ++sector)
    FCard->ChangePassword(sector, QString::fromLatin1(TVelRFM1Card::TransportKey), FCompanyPassword);
  return true;
}

bool TVelMekVipCard::ReadValue(std::uint32_t& CardNo, QString& Value) {
  if (!Connected()) return false;
  // A card written before it was keyed: give it the sector key first.
  try {
    if (FCard->RequireChangePassword()) {
      QString length;
      std::uint32_t serial = 0;
      bool isNumber = false;
      // Only a number in the length block shows that the card was written earlier; any other
      // content leaves the card's keys alone.
      if (FCard->ReadString(QString::fromLatin1(TVelRFM1Card::TransportKey), 1, 0, length, serial))
        length.toInt(&isNumber);
      if (isNumber) IssueCard(serial);
    }
  } catch (const EVelError&) {
    // Not such a card; the read below reports what is wrong.
  }
  QString length;
  if (!FCard->ReadString(1, 0, length, CardNo)) return false;
  bool ok = false;
  int left = length.toInt(&ok);
  // Limits how many blocks the loop below reads, whatever number the card holds.
  if (!ok || left < 0 || left > MaxTextLength) throw EVelError(QStringLiteral("无法读取卡信息"));
  Value.clear();
  int sector = 1, block = 1;
  std::uint32_t serial = 0;
  while (left > 0) {
    QString piece;
    // On this return Value may hold part of the text, so callers must not use it after false.
    if (!FCard->ReadString(sector, block, piece, serial)) return false;
    Value += piece;
    // Only sector 1 starts at block 1, because its block 0 holds the length; later sectors start
    // at their first data block.
    if (++block > FCard->MaxBlockNo()) {
      block = FCard->MinBlockNo();
      ++sector;
    }
    // The last piece may be short, so this can end below 0: 40 characters go 40, 24, 8, -8 and
    // take three blocks.
    left -= FCard->BlockSize();
  }
  return true;
}

void TVelMekVipCard::WriteText(const QString& Value) {
  int sector = 1, block = 1;
  for (qsizetype at = 0; at < Value.size(); at += FCard->BlockSize()) {
    FCard->WriteString(sector, block, Value.mid(at, FCard->BlockSize()));
    if (++block > FCard->MaxBlockNo()) {
      block = FCard->MinBlockNo();
      ++sector;
    }
  }
  // The length goes last, so an exception in a text block leaves the old length in place. An empty
  // text writes this block alone.
  FCard->WriteString(1, 0, QString::number(Value.size()));
}

bool TVelMekVipCard::SaveValue(std::uint32_t CardNo, const QString& Value) {
  if (!Connected()) return false;
  CheckSerial(CardNo);
  if (Value.size() > MaxTextLength)
    throw EVelError(QStringLiteral("需要写入的信息长度超过了卡所允许的最大长度，无法写入。"));
  // Kept for putting back if the write fails. This read may also give the card the sector key,
  // which the writes below rely on.
  QString previous;
  try {
    std::uint32_t serial = CardNo;
    if (!ReadValue(serial, previous)) previous.clear();
  } catch (const EVelError&) {
    // An unreadable old text does not stop the save; there is then nothing to restore.
    previous.clear();
  }
  try {
    WriteText(Value);
    std::uint32_t serial = CardNo;
    QString back;
    // A read that returns false counts as a failure just like a differing text.
    if (!ReadValue(serial, back) || back != Value) throw EVelError(QStringLiteral("数据写入校验失败。"));
  } catch (const EVelError&) {
    if (!previous.isEmpty()) {
      try {
        WriteText(previous);
      } catch (const EVelError&) {
        // The card was taken away or fails again; the first error says so.
      }
    }
    // Raises the first failure again, even when restoring failed as well.
    throw;
  }
  return true;
}

bool TVelMekVipCard::ResetCard(std::uint32_t CardNo) {
  if (!Connected()) return false;
  CheckSerial(CardNo);
  // Blanking comes before the key change, while the sectors still carry the suite's key;
  // WriteString is given no other.
  const QString blank(FCard->BlockSize(), QLatin1Char('F'));
  for (int sector = FCard->MinSectorNo(); sector <= FCard->MaxSectorNo(); ++sector)
    for (int block = FCard->MinBlockNo(); block <= FCard->MaxBlockNo(); ++block) FCard->WriteString(sector, block, blank);
  for (int sector = FCard->MinSectorNo(); sector <= FCard->MaxSectorNo(); ++sector)
    FCard->ChangePassword(sector, FCompanyPassword, QString::fromLatin1(TVelRFM1Card::TransportKey));
  return true;
}

QString& VelReaderOwner() {
  // Returned by reference, so a window claims the reader by assigning its name and releases it by
  // clearing the text.
  static QString owner;
  return owner;
}
