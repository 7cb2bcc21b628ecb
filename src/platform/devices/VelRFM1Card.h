#pragma once
// The one class that talks to the membership-card reader: opens it, polls it
// every 500 ms for a card's arrival and removal, reads and writes single
// blocks of a card's sectors under a sector key, re-keys a sector and
// sounds the beeper. Every card operation ends with rf_halt and
// rf_reset(10), whether it succeeds or raises. Errors are raised as
// EVelError with the texts shown to the user. User-interface thread only.
#include "platform/devices/VelCardReaderDriver.h"

#include <QObject>
#include <functional>
#include <memory>

class QTimer;

class TVelRFM1Card : public QObject {
  Q_OBJECT

public:
  using TNotifyEvent = std::function<void(TVelRFM1Card* Sender)>;

  // The transport key of a new card and the maker's access bytes.
  static constexpr const char* TransportKey = "FFFFFFFFFFFF";
  static constexpr const char* DefaultAccessBytes = "ff078069";

  // CompanyPassword is the sector key, 12 hexadecimal digits. It is kept in
  // memory only.
  TVelRFM1Card(const QString& CompanyPassword, std::shared_ptr<IVelCardReaderDriver> Driver);
  ~TVelRFM1Card() override;

  // Raises "连接读卡器失败。" when rf_init gives no handle.
  void Connect(int Port, int BaudRate);
  // Tries ports 0 to 20; false (no error) when none answers. A handle whose
  // status query fails is closed before the next port.
  bool TryConnect(int BaudRate);
  void Disconnect();
  void Beep();
  bool GetCardNo(std::uint32_t& CardNo);
  bool ReadString(int SectorNo, int BlockNo, QString& Value, std::uint32_t& CardNo);
  bool ReadString(const QString& Password, int SectorNo, int BlockNo, QString& Value, std::uint32_t& CardNo);
  bool WriteString(int SectorNo, int BlockNo, const QString& Value);
  // True when sector 1 still opens with the transport key.
  bool RequireChangePassword();
  bool ChangePassword(int SectorNo, const QString& OriginPassword, const QString& NewPassword);

  int Port() const { return FPort; }
  int BaudRate() const { return FBaudRate; }
  bool Connected() const { return FConnected; }
  QString Version() const { return FVersion; }
  int MinSectorNo() const { return FMinSectorNo; }
  int MaxSectorNo() const { return FMaxSectorNo; }
  int MinBlockNo() const { return FMinBlockNo; }
  int MaxBlockNo() const { return FMaxBlockNo; }
  int BlockSize() const { return FBlockSize; }
  const TNotifyEvent& OnNewCard() const { return FOnNewCard; }
  void SetOnNewCard(TNotifyEvent Handler) { FOnNewCard = std::move(Handler); }
  const TNotifyEvent& OnCardRemoved() const { return FOnCardRemoved; }
  void SetOnCardRemoved(TNotifyEvent Handler) { FOnCardRemoved = std::move(Handler); }
  IVelCardReaderDriver& Driver() const { return *FDriver; }

  // One poll, as the timer does it.
  void Poll();

private:
  void CheckSector(int SectorNo) const;
  void CheckBlock(int BlockNo) const;
  void SelectAndOpen(int SectorNo, const QString& Key, std::uint32_t& Serial);
  void HaltAndReset();
  bool Opened(int Port, int BaudRate);

  std::shared_ptr<IVelCardReaderDriver> FDriver;
  QString FCompanyPassword;
  int FPort = 0;
  int FBaudRate = 0;
  bool FConnected = false;
  int FHandle = 0;
  QString FVersion;
  QTimer* FTimer = nullptr;
  std::uint32_t FLastCardNo = 0;
  TNotifyEvent FOnNewCard;
  TNotifyEvent FOnCardRemoved;
  int FBlockSize = 16;
  int FMinSectorNo = 1;
  int FMaxSectorNo = 15;
  int FMaxBlockNo = 2;
  int FMinBlockNo = 0;
};
