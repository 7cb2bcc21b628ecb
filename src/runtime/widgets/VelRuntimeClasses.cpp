#include "runtime/widgets/VelRuntimeClasses.h"

#include "core/VelClassRegistry.h"
#include "core/widgets/VelForm.h"
#include "runtime/VelFunction.h"
#include "runtime/widgets/VelFunctionForm.h"

void RegisterRuntimeClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelForm>();
  r.RegisterClass<TVelFunction>();
  r.RegisterClass<TVelFunctionForm>();
  r.RegisterClass<Tfrm_sys_maintain>();
}
