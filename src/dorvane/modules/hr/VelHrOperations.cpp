#include "dorvane/modules/hr/VelHrOperations.h"

void RegisterHrOperations() {
  // The module's operations and table writers are registered here as they
  // are built.
}
