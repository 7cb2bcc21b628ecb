#include "dorvane/modules/trade/VelTradeOperations.h"

#include "core/cio_base.h"
#include "dorvane/modules/trade/VelStockLedger.h"
#include "dorvane/objects/VelModuleOperations.h"

void RegisterTradeOperations() {
  // The objects of the trade proxies (cashier, membership cards, sale
  // vouchers, costing, chain-store stock), every method of each in its
  // interface's order; a method gets its handler as it is built.
  for (const TVelProxyTable& proxy : TradeProxyTables()) {
    QVector<TVelMethodDef> methods = VelUnprovidedMethods(proxy.MethodNames);
    for (TVelMethodDef& m : methods)
      if (proxy.ClassName == QLatin1String("Tcio_mek_stk_special") && m.Name == QLatin1String("FIFOIssue"))
        m.Handler = VelStockLedger::FIFOIssue;
    VelModuleOperations::RegisterObject(proxy.ClassName, methods);
  }
  // The module's operations and table writers are registered here as they
  // are built.
  VelModuleOperations::RegisterWriter(VelStockLedger::Writer());
  VelModuleOperations::RegisterWriter(VelStockLedger::BalanceWriter());
}
