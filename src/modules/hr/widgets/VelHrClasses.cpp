#include "modules/hr/widgets/VelHrClasses.h"

void RegisterHrClasses() {
  // The module's windows and actions are registered here (through
  // VelClassRegistry()) as they are built.
}
