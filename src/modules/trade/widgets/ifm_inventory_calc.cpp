/*
 * Puts the ifm proxy, dialog and window in place of the accounts' ones; the inherited Execute gets
 * the two forms through the virtual Make methods, and the inherited PriceItem calls this
 * CallModule.
 */
#include "modules/trade/widgets/ifm_inventory_calc.h"

#include "core/cio_ifm_special.h"

bool Tfrm_ifm_inventory_calc::CallModule(const TVelParameters& Session, QString& Message) const {
  Tcio_ifm_special proxy(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QVariant rstrs;
  return proxy.InvCalc(GlobalParamstr(), QVariant(), Session.Str(), rstno, Message, rstrs) == 1;
}

std::unique_ptr<Tfrm_acc_inventory_calc_set> Tifm_inventory_calc::MakeDialog() const {
  return std::make_unique<Tfrm_ifm_inventory_calc_set>();
}

std::unique_ptr<Tfrm_acc_inventory_calc> Tifm_inventory_calc::MakeWindow() const { return std::make_unique<Tfrm_ifm_inventory_calc>(); }
