/*
 * Three thin subclasses reuse the accounts' costing run. The action inherits Execute, which
 * creates the ifm forms through MakeDialog and MakeWindow.
 */
#pragma once
// 存货核价 of ifm: as that of the accounts (acc_inventory_calc.h), its rows
// prefixed "ifm_inventory_" and priced by Tcio_ifm_special.InvCalc.
#include "modules/trade/widgets/acc_inventory_calc.h"

class Tfrm_ifm_inventory_calc_set : public Tfrm_acc_inventory_calc_set {
  Q_OBJECT
  VEL_CLASS(Tfrm_ifm_inventory_calc_set, Tfrm_acc_inventory_calc_set)

public:
  explicit Tfrm_ifm_inventory_calc_set(QWidget* AOwner = nullptr) : Tfrm_acc_inventory_calc_set(AOwner) {}
};

class Tfrm_ifm_inventory_calc : public Tfrm_acc_inventory_calc {
  Q_OBJECT
  VEL_CLASS(Tfrm_ifm_inventory_calc, Tfrm_acc_inventory_calc)

public:
  explicit Tfrm_ifm_inventory_calc(QWidget* AOwner = nullptr) : Tfrm_acc_inventory_calc(AOwner) {}

protected:
  QString RowPrefix() const override { return QStringLiteral("ifm_inventory_"); }
  // Called by the inherited PriceItem, which has already put CalcMeans into the session.
  bool CallModule(const TVelParameters& Session, QString& Message) const override;
};

class Tifm_inventory_calc : public Tacc_inventory_calc {
  VEL_CLASS(Tifm_inventory_calc, Tacc_inventory_calc)

protected:
  // Returns the base type because unique_ptr results are not covariant: an override returning a
  // pointer to the ifm class would not compile.
  std::unique_ptr<Tfrm_acc_inventory_calc_set> MakeDialog() const override;
  std::unique_ptr<Tfrm_acc_inventory_calc> MakeWindow() const override;
};
