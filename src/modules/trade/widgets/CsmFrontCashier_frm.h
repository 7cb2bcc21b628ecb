#pragma once
// TfrmCsmFrontCashier ("前台收银"): the till. Products are scanned or typed
// into the line grid ("商品选择" on the business server; one match is taken,
// several are offered for choosing), a member is named by the card on the
// reader or by typing the card number, lines are corrected, and the sale is
// checked out through the payment dialog and Tcio_csm_special.Pay, which
// books sale, stock and card at once. A sale can be suspended (挂单[F3]),
// fetched back (取单[F4]) and its receipt printed again (票据补打[F5]).
//
// After a booked sale the card on the reader gets the account's new balance
// and credits, the receipt goes to the till's receipt printer (ESC/POS on a
// port, or the simulated printer), the drawer opens when cash was taken and
// the customer display shows the change.
#include "modules/trade/VelMekVipCard.h"
#include "modules/trade/widgets/CsmTill_frm.h"

#include <cstdint>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class TVelReport;

class TfrmCsmFrontCashier : public TfrmCsmTill {
  Q_OBJECT
  VEL_CLASS(TfrmCsmFrontCashier, TfrmCsmTill)

public:
  explicit TfrmCsmFrontCashier(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmCsmFrontCashier() override;
  bool FormInit() override;
  bool InvokeAction(const QString& Action) override;

  QLineEdit* edt_sCardNo = nullptr;    // 会员卡号[F11]
  QLineEdit* edt_sVipName = nullptr;   // 会员姓名
  QLineEdit* dat_dTrxDate = nullptr;   // 销售日期
  QLineEdit* edt_mBalance = nullptr;   // 会员卡余额
  QLineEdit* edt_nCredits = nullptr;   // 会员卡积分
  QLabel* pnl_status = nullptr;
  QLineEdit* edt_sBarCode = nullptr;   // 商品条码[F12]
  QPushButton* btn_Cancel = nullptr;   // 取消交易[ESC]
  QPushButton* btn_Delete = nullptr;   // 删除[DEL]
  QPushButton* btn_Qty = nullptr;      // 数量[F2]
  QPushButton* btn_Rest = nullptr;     // 挂单[F3]
  QPushButton* btn_Fetch = nullptr;    // 取单[F4]
  QPushButton* btn_Print = nullptr;    // 票据补打[F5]
  QPushButton* btn_OK = nullptr;       // 结账[F10]

  // The operations of the window's keys and buttons.
  void ProductEntry();
  void CardNumberLookup();
  void EditLine() override;
  void DeleteLine();
  void CancelSale();
  void Suspend();
  void Fetch();
  void Checkout();
  void Reprint();
  void ResetSale();

  qint64 VoucherId() const { return FVoucherId; }
  QString VipCode() const { return FVipCode; }
  QString VipCardType() const { return FVipCardType; }
  TVelMekVipCard* VipCard() const { return FVipCard.get(); }

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void AddItem(const QVariantMap& Product);
  void UpdateActions() override;
  void FillSaleHeader();
  void AttachCard();
  void DetachCard();
  void CardInserted();
  void CardRemoved();
  void ClearCardBoxes();
  // The customer display's lamp (TVelCustomerDisplay::TLamp) with a figure;
  // a display that does not answer is said in the status line.
  void ShowOnDisplay(int Lamp, double Value);
  bool QueryCardInfo(const QString& Suffix);
  // Rows of the companion function (function name + Suffix) for choosing one.
  TVelRecordsetPtr ChooseSale(const QString& Suffix);
  void PrintReceipt(const TVelRecordsetPtr& Sale, double Paid, double Change);
  // The receipt as the function's stored report "票据打印" lays it out, in
  // the bytes of an ESC/POS printer; empty when the function stores none.
  QByteArray ReceiptFromReport(const TVelRecordsetPtr& Sale, double Paid, double Change, int PaperWidth);
  // The stored report "票据打印" with the receipt's variables; false when
  // the function stores none.
  bool SetUpReceiptReport(TVelReport& Report, const TVelRecordsetPtr& Sale, double Paid, double Change);
  // The receipt's heading: the company's name ("用户单位.中文名称"), the
  // suite's name only when the suite names no company.
  QString ReceiptHeading() const;
  // The receipt on a printer that is no port (Setting: "printer",
  // "printer:<name>" or "pdf:<file>"): the stored report, else Lines.
  void PrintReceiptPages(const TVelRecordsetPtr& Sale, double Paid, double Change, const QString& Setting, int PaperWidth,
                         const QStringList& Lines);

  std::unique_ptr<TVelMekVipCard> FVipCard;
  TVelMekVipCardInfo FVipCardInfo;
  std::uint32_t FVipCardNo = 0;
  bool FOwnsReader = false;
  QString FVipCode;
  QString FVipCardType;
  qint64 FVoucherId = -1;
};
