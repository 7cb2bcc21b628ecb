#pragma once
// TfrmCsmReturn ("客户退货"): goods of a booked sale taken back at the front
// desk. The cashier names the sale (销售单号[F12]: a typed part of its
// number, chosen among the booked sales of the companion "-取单"), the
// lines come with what may still be returned, quantities are lowered line
// by line (数量[F2]), and 退货[F10] refunds through TfrmCsmReturnPay ("收款")
// and Tcio_csm_special.Return, which books the return, the stock and the
// card. The card on the reader then gets the account's credits.
#include "modules/trade/VelMekVipCard.h"
#include "modules/trade/widgets/CsmTill_frm.h"

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;

// 收款 of a return: 应退金额 (read-only), 退款金额 (cash), 退会员卡 (hidden,
// "0"); 确定 only while cash + card is the refund due, checked on every change.
class TfrmCsmReturnPay : public QDialog {
  Q_OBJECT

public:
  explicit TfrmCsmReturnPay(QWidget* Parent = nullptr);
  ~TfrmCsmReturnPay() override;
  QLineEdit* edt_mAmt;        // 应退金额
  QLineEdit* edt_mPayByCash;  // 退款金额
  QLineEdit* edt_mPayByCard;  // 退会员卡
  QLabel* lbl_status;
  QPushButton* btn_ok;
  QPushButton* btn_cancel;
  QString CardNo;  // the sale's card

  // Opens the dialog's own reader with the card key (nothing while another
  // function keeps the reader: that is said in the status line).
  void Connect(const QString& SectorKey);
  void UpdateOkButton();
  // The card on the reader after a booked return: it must be the sale's;
  // its credits lose Credit and its balance gains Amt. False (and said why)
  // when nothing was written.
  bool RefreshCard(double Credit, double Amt);

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void showEvent(QShowEvent* Event) override;

private:
  std::unique_ptr<TVelMekVipCard> FVipCard;
};

class TfrmCsmReturn : public TfrmCsmTill {
  Q_OBJECT
  VEL_CLASS(TfrmCsmReturn, TfrmCsmTill)

public:
  explicit TfrmCsmReturn(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~TfrmCsmReturn() override;
  bool FormInit() override;

  QLineEdit* edt_sVipName = nullptr;   // 会员姓名
  QLineEdit* dat_dTrxDate = nullptr;   // 销售日期
  QLineEdit* edt_sSalesman = nullptr;  // 销售人员
  QLineEdit* edt_sCardNo = nullptr;    // 会员卡号
  QLineEdit* edt_sVocno = nullptr;     // 销售单号[F12]
  QPushButton* btn_OK = nullptr;      // 退货[F10]
  QPushButton* btn_Cancel = nullptr;  // 取消退货[ESC]
  QPushButton* btn_Delete = nullptr;  // 删除[DEL]
  QPushButton* btn_Qty = nullptr;     // 数量[F2]

  void SaleLookup();
  void EditLine() override;
  void DeleteLine();
  void CancelReturn();
  void ReturnGoods();
  void ResetReturn();
  QString SaleVocno() const { return FSaleVocno; }
  // The lines as Return is sent them: the grid's columns under their own
  // names, every other field under its full name and null.
  TVelRecordsetPtr ReturnLines() const;

protected:
  void keyPressEvent(QKeyEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void ShowReturnLines();
  void UpdateActions() override;

  TVelRecordsetPtr FEmpty;
  QString FSaleVocno, FVipCode;
};
