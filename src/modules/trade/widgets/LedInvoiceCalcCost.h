#pragma once
// 成本核算 of led: as 存货核价 of the accounts (acc_inventory_calc.h), its
// rows' fields named without a prefix and priced by
// Tcio_led_special.CalcIssCost.
#include "modules/trade/widgets/acc_inventory_calc.h"

class Tfrm_led_invoice_calc_set : public Tfrm_acc_inventory_calc_set {
  Q_OBJECT
  VEL_CLASS(Tfrm_led_invoice_calc_set, Tfrm_acc_inventory_calc_set)

public:
  explicit Tfrm_led_invoice_calc_set(QWidget* AOwner = nullptr);
};

class Tfrm_led_invoice_calc : public Tfrm_acc_inventory_calc {
  Q_OBJECT
  VEL_CLASS(Tfrm_led_invoice_calc, Tfrm_acc_inventory_calc)

public:
  explicit Tfrm_led_invoice_calc(QWidget* AOwner = nullptr) : Tfrm_acc_inventory_calc(AOwner) {}

protected:
  QString RowPrefix() const override { return QString(); }
  bool CallModule(const TVelParameters& Session, QString& Message) const override;
};

class TLedInvoiceCalcCost : public Tacc_inventory_calc {
  VEL_CLASS(TLedInvoiceCalcCost, Tacc_inventory_calc)

protected:
  std::unique_ptr<Tfrm_acc_inventory_calc_set> MakeDialog() const override;
  std::unique_ptr<Tfrm_acc_inventory_calc> MakeWindow() const override;
};
