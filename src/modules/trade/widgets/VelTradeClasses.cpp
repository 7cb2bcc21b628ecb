#include "modules/trade/widgets/VelTradeClasses.h"

#include "modules/trade/widgets/CsmReturnConfirm.h"
#include "modules/trade/widgets/InvTrxDetailCalc.h"
#include "modules/trade/widgets/MekStkTrxDetailIssInsert.h"
#include "core/VelClassRegistry.h"

void RegisterTradeClasses() {
  // The module's windows and actions, by class name.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TMekStkTrxDetailIssInsert>();
  r.RegisterClass<TCsmReturnConfirm>();
  r.RegisterClass<TInvTrxDetailCalc>();
  r.RegisterClass<TfrmInvTrxDetailCalc>();
  r.RegisterClass<TfrmInvTrxDetailCalcSet>();
  r.RegisterClass<TMekInvTrxDetailCalc>();
  r.RegisterClass<Tfrm_mek_inventory_calc>();
  r.RegisterClass<Tfrm_mek_inventory_calc_set>();
}
