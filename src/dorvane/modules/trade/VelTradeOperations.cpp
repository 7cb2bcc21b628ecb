#include "dorvane/modules/trade/VelTradeOperations.h"

void RegisterTradeOperations() {
  // The module's operations and table writers are registered here as they
  // are built.
}
