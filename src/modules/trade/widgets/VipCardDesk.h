#pragma once
// The membership-card desk's windows: each opens the card reader with the
// suite's card key while it is shown and reads every card placed on it.
// The card account is the business server's: a top-up is written as a
// record first (the server books it), then the card takes the balance the
// server answered; 余额同步 copies the recorded balance and credits onto
// the card.
//
// TVelCardDialogBase holds the reader, the card read last and the status
// line (success in blue, an error in red). A window checks that the card it
// read still lies on the reader before it writes a record or the card.
#include "modules/trade/VelMekVipCard.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionButton.h"

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class TVelCardDialogBase : public QDialog {
  Q_OBJECT

public:
  // A query the window's function answers: operation name and its values.
  using TQueryEvent = std::function<TVelRecordsetPtr(const QString& Operation, const QVariantMap& Values)>;

  TVelCardDialogBase(const QString& Title, QWidget* Parent = nullptr);
  ~TVelCardDialogBase() override;

  // Opens the reader: "已连接读卡器" in blue, or the error in red (the
  // window stays usable, but reads no card).
  void Connect(const QString& SectorKey);
  TVelMekVipCard* MekVipCard() const { return FVipCard.get(); }
  void SetOnQuery(TQueryEvent Value) { FOnQuery = std::move(Value); }

  // Reads the card on the reader as if it had just been placed there.
  void CardPlaced() { NewCard(); }

  QLabel* pnl_status = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;
  std::uint32_t VipCardNo = 0;  // serial of the card read last; 0 = none
  TVelMekVipCardInfo CardInfo;

  // What the card read last holds (shown only).
  QLineEdit* edt_sVipName = nullptr;
  QLineEdit* edt_sVipCode = nullptr;
  QLineEdit* edt_sCardNo = nullptr;
  QLineEdit* flt_mAmt = nullptr;
  QLineEdit* flt_credits = nullptr;
  QLineEdit* prp_sType = nullptr;

protected:
  // The card's fields, the balance and credits under the captions given.
  void AddCardFields(const QString& BalanceCaption, const QString& CreditsCaption);
  void ShowCard();
  virtual void NewCard() = 0;
  virtual void btn_okClick() = 0;
  void SetStatus(const QString& Text, bool Success);
  QLineEdit* AddEdit(const QString& Caption, bool ReadOnly);
  // Serial and text of the card on the reader into VipCardNo and CardInfo,
  // with a beep; false (the error in the status line) when it cannot.
  bool ReadCard();
  // True when a card was read and still lies on the reader; otherwise says
  // so and keeps the window open.
  bool CardReady();
  // Writes CardInfo onto the card; beeps and closes with OK, or shows the
  // error and stays.
  bool WriteCard();
  TVelRecordsetPtr Query(const QString& Operation, const QVariantMap& Values) const;
  QFormLayout* FForm = nullptr;

private:
  std::unique_ptr<TVelMekVipCard> FVipCard;
  TQueryEvent FOnQuery;
};

// A card window that writes a record before the card.
class TVelCardRecordDialog : public TVelCardDialogBase {
  Q_OBJECT

public:
  // Writes the window's record; answers the stored record (null when the
  // call failed and has said why).
  using TActionEvent = std::function<TVelRecordsetPtr(const QVariantMap& Values)>;

  using TVelCardDialogBase::TVelCardDialogBase;
  void SetOnAction(TActionEvent Value) { FOnAction = std::move(Value); }
  void OkClick() { btn_okClick(); }
  // The record written by this window for the card on the reader, kept
  // when the card write failed: a second 确定 then writes only the card.
  bool Written() const { return FWritten; }

  // The card's password (销卡: typed to check it; 发卡/换卡: the new one,
  // typed twice).
  QLineEdit* edt_sPassword = nullptr;
  QLineEdit* edt_sConfirmPassword = nullptr;

protected:
  // Writes the record once per card; false when the call failed. The
  // balance the business server booked is kept in FStoredBalance.
  bool WriteRecord(const QVariantMap& Values);
  // A member's card read and checked against the blacklist (a listed card
  // empties the window); false when there is none to work on.
  bool ReadMemberCard();
  void ClearCard();
  // A new card for 发卡/换卡: only its serial is taken ("成功读取会员卡").
  void ReadSerial();
  // Gives the card on the reader the suite's key; false (said) when it cannot.
  bool KeyCard();
  // Writes a new card text: the window's member, the password as its hash,
  // issued today.
  void WriteNewCard(const QString& CardNo, const QString& Password, const QString& VipCode, const QString& VipName,
                    const QString& Type, double Balance, double Credits);
  bool FWritten = false;
  double FStoredBalance = 0;
  TVelRecordsetPtr FStored;  // the record written last, as stored

private:
  TActionEvent FOnAction;
};

// "充值": the card's balance raised by a top-up the business server books.
class Tfrm_vip_card_charge : public TVelCardRecordDialog {
  Q_OBJECT

public:
  explicit Tfrm_vip_card_charge(QWidget* Parent = nullptr);

  QLineEdit* flt_mCharge = nullptr;

protected:
  void NewCard() override;
  void btn_okClick() override;
};

// "销卡": the account closed by the business server (it records the
// balance it held), then the card's balance and credits set to 0.
class Tfrm_vip_card_cancel : public TVelCardRecordDialog {
  Q_OBJECT

public:
  explicit Tfrm_vip_card_cancel(QWidget* Parent = nullptr);

protected:
  void NewCard() override;
  void btn_okClick() override;
};

// "发卡": a blank or already keyed card gets the suite's key and the new
// member's card text; the business server opens the account first.
class Tfrm_vip_card_issue : public TVelCardRecordDialog {
  Q_OBJECT

public:
  explicit Tfrm_vip_card_issue(QWidget* Parent = nullptr);
  // The card types of the dictionary; 储值卡 added when missing and chosen.
  void SetCardTypes(const QStringList& Types);

  QComboBox* prp_sCardType = nullptr;

protected:
  void NewCard() override;
  void btn_okClick() override;

private:
  double FStoredCredits = 0;
};

// "换卡": a new card takes the place of an issued one. The business server
// closes the old account, blacklists its chip and opens the new card with
// the old card's stored balance and credits; the new card is keyed and
// written with what the server answered.
class Tfrm_vip_card_exchange : public TVelCardRecordDialog {
  Q_OBJECT

public:
  explicit Tfrm_vip_card_exchange(QWidget* Parent = nullptr);
  // The reasons of the dictionary, then the old card's stored balance and
  // credits (when the query answers a row).
  void FormInit(const QStringList& Reasons);

  QLineEdit* edt_sOldCardNo = nullptr;
  QLineEdit* edt_sType = nullptr;
  QLineEdit* flt_nCredits = nullptr;
  QComboBox* prp_sReason = nullptr;
  QString OldVipCardNo;  // chip serial of the card being replaced

protected:
  void NewCard() override;
  void btn_okClick() override;

private:
  double FStoredCredits = 0;
};

// A card window for the record chosen in the function's grid: only the
// card carrying that number is taken.
class TVelChosenCardDialog : public TVelCardDialogBase {
  Q_OBJECT

public:
  using TVelCardDialogBase::TVelCardDialogBase;
  // The card number of the record chosen in the function's grid.
  QString CardNo;
  void OkClick() { btn_okClick(); }

protected:
  // Reads the card; another card than CardNo's says so and is not taken.
  bool ReadChosenCard();
};

// "密码重置": the card's password replaced (kept as its hash).
class Tfrm_vip_card_reset_password : public TVelChosenCardDialog {
  Q_OBJECT

public:
  explicit Tfrm_vip_card_reset_password(QWidget* Parent = nullptr);
  QLineEdit* edt_sPassword = nullptr;
  QLineEdit* edt_sConfirmPassword = nullptr;

protected:
  void NewCard() override;
  void btn_okClick() override;
};

// "会员卡余额同步": the card's balance and/or credits replaced by the
// recorded ones.
class Tfrm_vip_card_sync : public TVelChosenCardDialog {
  Q_OBJECT

public:
  explicit Tfrm_vip_card_sync(QWidget* Parent = nullptr);

  QLineEdit* flt_mDBAmt = nullptr;
  QLineEdit* flt_nDBCredits = nullptr;
  QCheckBox* chk_SyncAmt = nullptr;
  QCheckBox* chk_SyncCredits = nullptr;

protected:
  void NewCard() override;
  void btn_okClick() override;
};

// The toolbar actions of the card functions.
class TVipCardCharge : public TVelActionButton {
  VEL_CLASS(TVipCardCharge, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  bool GetEnabled() const override { return true; }
};

class TVipCardIssue : public TVelActionButton {
  VEL_CLASS(TVipCardIssue, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  bool GetEnabled() const override { return true; }
};

class TVipCardCancel : public TVelActionButton {
  VEL_CLASS(TVipCardCancel, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  bool GetEnabled() const override { return true; }
};

class TVipCardResetPassword : public TVelActionButton {
  VEL_CLASS(TVipCardResetPassword, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

class TVipCardSync : public TVelActionButton {
  VEL_CLASS(TVipCardSync, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

// 换卡 from the issue records: "开卡记录选择" picks the card to replace.
// The server finds the tables of its four functions (issue, blacklist,
// cancellation, credits) through their names tagged into the call's
// global parameters, gathered once per action.
class TVipCardExchange : public TVelActionButton {
  VEL_CLASS(TVipCardExchange, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  bool GetEnabled() const override { return true; }

private:
  TVelRecordsetPtr Exchange(const QString& Table, const QVariantMap& Values);
  void LoadSchemas();
  bool FSchemasLoaded = false;
  QVariant FTaggedParamstr;
};
