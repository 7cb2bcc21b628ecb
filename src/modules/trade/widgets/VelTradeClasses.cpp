#include "modules/trade/widgets/VelTradeClasses.h"

void RegisterTradeClasses() {
  // The module's windows and actions are registered here (through
  // VelClassRegistry()) as they are built.
}
