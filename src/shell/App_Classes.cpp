#include "shell/App_Classes.h"

#include "core/VelClassRegistry.h"
#include "core/widgets/VelForm.h"

void RegisterBusinessClasses() {
  TVelClassRegistry& reg = VelClassRegistry();
  // The base of the module windows that are not function windows; the
  // module classes follow here as their modules are built.
  reg.RegisterClass<TVelForm>();
}
