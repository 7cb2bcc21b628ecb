#include "dorvane/modules/production/VelProductionOperations.h"

void RegisterProductionOperations() {
  // The module's operations and table writers are registered here as they
  // are built.
}
