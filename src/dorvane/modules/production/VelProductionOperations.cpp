#include "dorvane/modules/production/VelProductionOperations.h"

#include "core/VelProductionProxies.h"
#include "dorvane/objects/VelModuleOperations.h"

void RegisterProductionOperations() {
  // The business objects of planning, scheduling and product data: every
  // method is known by name; a method gets its handler as it is built.
  for (const TVelProxyTable& proxy : ProductionProxyTables())
    VelModuleOperations::RegisterObject(proxy.ClassName, VelUnprovidedMethods(proxy.MethodNames));
  // The module's operations and table writers are registered here as they
  // are built.
}
