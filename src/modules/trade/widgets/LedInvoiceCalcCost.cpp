/*
 * Supplies the accounts' inventory pricing action with its led variants: the action creates this
 * dialog and this window, and the window sends the pricing to CalcIssCost.
 */
#include "modules/trade/widgets/LedInvoiceCalcCost.h"

#include "core/cio_led_special.h"

Tfrm_led_invoice_calc_set::Tfrm_led_invoice_calc_set(QWidget* AOwner) : Tfrm_acc_inventory_calc_set(AOwner) {
  setWindowTitle(QStringLiteral("成本核算"));
}

bool Tfrm_led_invoice_calc::CallModule(const TVelParameters& Session, QString& Message) const {
  Tcio_led_special proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QVariant rstrs;
  // Success is the return value 1; rstno and rstrs are dropped, so the caller gets only the flag
  // and Message.
  return proxy.CalcIssCost(GlobalParamstr(), QVariant(), Session.Str(), rstno, Message, rstrs) == 1;
}

std::unique_ptr<Tfrm_acc_inventory_calc_set> TLedInvoiceCalcCost::MakeDialog() const {
  return std::make_unique<Tfrm_led_invoice_calc_set>();
}

std::unique_ptr<Tfrm_acc_inventory_calc> TLedInvoiceCalcCost::MakeWindow() const { return std::make_unique<Tfrm_led_invoice_calc>(); }
