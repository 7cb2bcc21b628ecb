#pragma once
// 收款 of a sale voucher: TCatSellPay (toolbar action) asks the business
// server whether the current voucher is paid ("收款信息查询") and what it
// owes ("应收金额查询"), lets the clerk split the payment in TfrmCatSellPay
// and books it with Tcio_cat_special.Pay; the server works the amount due
// out again and takes one payment per voucher.
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"
#include "runtime/widgets/VelActionButton.h"

// "收款": the till's payment dialog without the membership-card box. The
// salesman is not sent with a voucher's payment: it starts in 现金金额.
class TfrmCatSellPay : public TfrmCsmFrontCashierPay {
  Q_OBJECT

public:
  explicit TfrmCatSellPay(QWidget* Parent = nullptr);

protected:
  void showEvent(QShowEvent* Event) override;
};

class TCatSellPay : public TVelActionButton {
  VEL_CLASS(TCatSellPay, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
