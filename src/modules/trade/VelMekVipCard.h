#pragma once
// The membership card's format. TVelMekVipCardInfo turns the card's fields
// into one scrambled text and back; TVelMekVipCard stores that text on the
// card: its length in sector 1 block 0, then the text in 16-character
// pieces over the data blocks from sector 1 block 1 on, at most 480
// characters. An issued card carries the suite's sector key on sectors 1
// to 15. The sector key comes from the business server and is kept in
// memory only.
#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class IVelCardReaderDriver;
class TVelRFM1Card;

class TVelMekVipCardInfo {
public:
  TVelMekVipCardInfo() = default;

  int Version() const { return FVersion; }
  QDate BeginDate() const { return FBeginDate; }
  // Only the date reaches the card.
  void SetBeginDate(const QDate& Value) { FBeginDate = Value; }
  QString CardNo() const { return FCardNo; }
  void SetCardNo(const QString& Value) { FCardNo = Value; }
  QString UserCode() const { return FUserCode; }
  void SetUserCode(const QString& Value) { FUserCode = Value; }
  QString UserName() const { return FUserName; }
  void SetUserName(const QString& Value) { FUserName = Value; }
  // The password as the card holds it: "H1$" + base64(6 salt bytes + the
  // first 12 bytes of PBKDF2-SHA256, 20,000 rounds), or empty for none.
  QString Password() const { return FPassword; }
  // Keeps the hash of Plain (an empty text is no password).
  void SetPassword(const QString& Plain);
  // True when Plain is the card's password (any text when it has none).
  bool CheckPassword(const QString& Plain) const;
  QString CardType() const { return FCardType; }
  void SetCardType(const QString& Value) { FCardType = Value; }
  double Balance() const { return FBalance; }
  void SetBalance(double Value) { FBalance = Value; }
  double Credits() const { return FCredits; }
  void SetCredits(double Value) { FCredits = Value; }

  // The scrambled card text; a new filler each time, so two texts of the
  // same fields differ.
  QString Text() const;
  // Parses a scrambled card text; raises "会员卡信息读取错误。" when it does
  // not hold the ten fields or a field does not convert.
  void SetText(const QString& Value);

private:
  double FCredits = 0;
  double FBalance = 0;
  QDate FBeginDate;
  int FVersion = 1;
  QString FCardNo;
  QString FCardType;
  QString FPassword;
  QString FUserName;
  QString FUserCode;
};

class TVelMekVipCard {
public:
  using TNotifyEvent = std::function<void(TVelRFM1Card* Sender)>;
  static constexpr int MaxTextLength = 480;

  // CompanyPassword is the suite's sector key (12 hexadecimal digits).
  TVelMekVipCard(const QString& CompanyPassword, std::shared_ptr<IVelCardReaderDriver> Driver);
  ~TVelMekVipCard();
  TVelMekVipCard(const TVelMekVipCard&) = delete;
  TVelMekVipCard& operator=(const TVelMekVipCard&) = delete;

  // Opens the reader at 115200 baud; raises "连接读卡器失败。".
  void Initialize();
  void Beep();
  bool GetCardNo(std::uint32_t& CardNo);
  // Gives the card on the reader the sector key on sectors 1 to 15.
  bool IssueCard(std::uint32_t CardNo);
  // Reads the scrambled card text; CardNo becomes the card's serial.
  bool ReadValue(std::uint32_t& CardNo, QString& Value);
  // Writes the text blocks, then the length block, then reads the text
  // back. When a step fails, the previous text is written again and the
  // failure is raised.
  bool SaveValue(std::uint32_t CardNo, const QString& Value);
  // Blanks the data blocks of sectors 1 to 15, then gives them the
  // transport key again.
  bool ResetCard(std::uint32_t CardNo);

  bool Connected() const;
  bool HasCard();
  void SetOnNewCard(TNotifyEvent Handler);
  void SetOnCardRemoved(TNotifyEvent Handler);
  TVelRFM1Card& Card() const { return *FCard; }

private:
  void CheckSerial(std::uint32_t CardNo);
  void WriteText(const QString& Value);

  QString FCompanyPassword;
  std::unique_ptr<TVelRFM1Card> FCard;
};

// The function name of the window that keeps the card reader to itself;
// empty when none does. One for the process.
QString& VelReaderOwner();
