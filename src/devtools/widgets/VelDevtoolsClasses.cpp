#include "devtools/widgets/VelDevtoolsClasses.h"

#include "core/VelClassRegistry.h"
#include "devtools/widgets/VelActionTest.h"
#include "devtools/widgets/sys_test_config_frm.h"
#include "devtools/widgets/sys_test_console_frm.h"

void RegisterDevtoolsClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  // Each tool adds its own line below. Registering a class again does
  // nothing, so a second call (tests open several main windows) is harmless.
  (void)r;
  r.RegisterClass<Tfrm_sys_test_console>();
  r.RegisterClass<Tfrm_sys_test_config>();
  VelInstallTestConfigDialog();
}
