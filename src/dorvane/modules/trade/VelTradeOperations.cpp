#include "dorvane/modules/trade/VelTradeOperations.h"

#include "core/cio_base.h"
#include "dorvane/modules/trade/VelStockLedger.h"

void RegisterTradeOperations() {
  // The module's operations and table writers are registered here as they
  // are built.
  VelModuleOperations::RegisterWriter(VelStockLedger::Writer());
}

void RegisterTradeObjects(const TVelObjectRegistrar& registerObject) {
  // Their methods are provided here as they are built.
  for (const TVelProxyTable& proxy : TradeProxyTables())
    registerObject(proxy.ClassName, VelUnprovidedMethods(proxy.MethodNames));
}
