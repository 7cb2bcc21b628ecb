#include "dorvane/modules/trade/VelTradeOperations.h"

#include "core/cio_base.h"
#include "dorvane/modules/trade/VelStockLedger.h"
#include "dorvane/objects/VelModuleOperations.h"

void RegisterTradeOperations() {
  // The objects of the trade proxies (cashier, membership cards, sale
  // vouchers, costing, chain-store stock), every method of each in its
  // interface's order; a method gets its handler as it is built.
  for (const TVelProxyTable& proxy : TradeProxyTables())
    VelModuleOperations::RegisterObject(proxy.ClassName, VelUnprovidedMethods(proxy.MethodNames));
  // The module's operations and table writers are registered here as they
  // are built.
  VelModuleOperations::RegisterWriter(VelStockLedger::Writer());
}
