#include "runtime/widgets/VelRuntimeClasses.h"

#include "core/VelClassRegistry.h"
#include "core/widgets/VelForm.h"
#include "runtime/VelFunction.h"

void RegisterRuntimeClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelForm>();
  r.RegisterClass<TVelFunction>();
}
