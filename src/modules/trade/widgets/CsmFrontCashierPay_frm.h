#pragma once
// The till's payment dialogs. TfrmCsmFrontCashierPay ("收款") splits the
// amount due over the seven means of payment (TVelPaymentSplit) and shows
// the change; TfrmCsmFrontCashierPayByCard ("收款") checks, before a card
// payment is accepted, that the sale's card lies on the reader, that its
// balance covers the amount and that the customer knows its password;
// the salesman is looked up in the function that the sale function's record
// form names for its "sSalesman" edit;
// InputLotAndSerial asks for the lot and serial number of a product.
#include "modules/trade/VelMekVipCard.h"
#include "modules/trade/VelPaymentSplit.h"

#include <QDialog>
#include <QVariant>
#include <array>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TVelFunctionSchema;

class TfrmCsmFrontCashierPay : public QDialog {
  Q_OBJECT

public:
  explicit TfrmCsmFrontCashierPay(QWidget* Parent = nullptr);

  QLineEdit* flt_mAmt;         // 应收金额
  QLineEdit* flt_mPayByCash;   // 现金金额
  QLineEdit* flt_mPayByBank;   // 银行卡金额
  QLineEdit* flt_mPayByCheque; // 支票金额
  QLineEdit* flt_mPayByCard;   // 会员卡金额
  QLineEdit* flt_mPayByCoupon; // 价券
  QLineEdit* flt_mPayByCredit; // 挂帐金额
  QLineEdit* flt_mTrunc;       // 去零金额
  QLineEdit* flt_change;       // 找零
  QLineEdit* edt_sSalesman;    // 销售人员
  QToolButton* btn_sSalesman;  // the salesman edit's look-up button
  QLabel* lbl_sSalesman;       // the chosen salesman's name
  QPushButton* btn_ok;         // 确定[Y]
  QPushButton* btn_cancel;     // 取消[N]
  // The boxes in the order of TVelPaymentSplit::TMeans.
  std::array<QLineEdit*, TVelPaymentSplit::MeansCount> PayMeans{};

  // The sale's card, handed on to the card dialog (not owned).
  QString CardNo;
  std::uint32_t VipCardNo = 0;
  TVelMekVipCard* VipCard = nullptr;

  // The sale function's schema (not owned) and the global parameters the
  // salesman look-up runs with.
  const TVelFunctionSchema* FunctionSchema = nullptr;
  QVariant GlobalParamstr;

  void SetAmount(double Due);
  // Allows a card payment (the box is disabled otherwise).
  void SetCardPayment(bool Allowed);
  const TVelPaymentSplit& Split() const { return FSplit; }
  // Entering a box offers what the others leave open.
  void FillRemaining(TVelPaymentSplit::TMeans Means);
  void UpdateOkButton();
  void OkClick();
  // Looks the salesman up by the typed text (contained, taken literally);
  // one match is taken at once. Nothing happens when the sale function's
  // record form has no "sSalesman" edit or its data no element for it.
  void LookupSalesman();
  // The name the look-up chose (empty when none was chosen).
  QString Salesman() const;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void keyPressEvent(QKeyEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  void ReadBoxes();
  TVelPaymentSplit FSplit;
  bool FFilling = false;
};

class TfrmCsmFrontCashierPayByCard : public QDialog {
  Q_OBJECT

public:
  explicit TfrmCsmFrontCashierPayByCard(QWidget* Parent = nullptr);
  ~TfrmCsmFrontCashierPayByCard() override;

  QLineEdit* edt_sCardNo;    // 会员卡号
  QLineEdit* edt_mBalance;   // 会员卡余额
  QLineEdit* edt_nCredits;   // 会员卡积分
  QLineEdit* edt_sPassword;  // 会员卡密码
  QPushButton* btn_ok;
  QPushButton* btn_cancel;

  TVelMekVipCard* VipCard = nullptr;  // not owned
  std::uint32_t VipCardNo = 0;        // the sale card's chip serial
  QString CardNo;                     // the sale card's number
  double RequireAmt = 0;
  // The chip serial of the card last read here.
  std::uint32_t NewCardNo = 0;

  // Attaches to the card's events and reads the card on the reader.
  void Start();
  void CardInserted();
  void CardRemoved();
  void OkClick();

protected:
  void showEvent(QShowEvent* Event) override;

private:
  TVelMekVipCardInfo FCardInfo;
  bool FStarted = false;
};

// Asks for the lot and serial number; the serial number is required (and
// its box enabled) only for a serial-managed product. True on OK.
bool InputLotAndSerial(bool SerialManaged, QString& Rotno, QString& SerialNo, QWidget* Parent = nullptr);

class TfrmCsmFrontCashierInput : public QDialog {
  Q_OBJECT

public:
  TfrmCsmFrontCashierInput(bool SerialManaged, QWidget* Parent = nullptr);
  QLineEdit* edt_sRotno;     // 商品批号
  QLineEdit* edt_sSerialNo;  // 商品序列号
  QPushButton* btn_ok;
  void OkClick();

private:
  bool FSerialManaged;
};
