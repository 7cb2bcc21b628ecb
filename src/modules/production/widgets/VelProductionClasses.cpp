#include "modules/production/widgets/VelProductionClasses.h"

void RegisterProductionClasses() {
  // The module's windows and actions are registered here (through
  // VelClassRegistry()) as they are built.
}
