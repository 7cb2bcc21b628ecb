#include "devtools/widgets/VelDevtoolsClasses.h"

#include "core/VelClassRegistry.h"
#include "devtools/widgets/ccp_resource_load.h"

void RegisterDevtoolsClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  // Each tool adds its own line below. Registering a class again does
  // nothing, so a second call (tests open several main windows) is harmless.
  (void)r;
  r.RegisterClass<Tccp_resource_load>();
  r.RegisterClass<Tccp_resource_refresh>();
}
