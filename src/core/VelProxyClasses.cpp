// Registration of the proxies this library defines, so a server can create
// them by the class name a request carries.
#include "core/cio_base.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_datadic.h"
#include "core/cio_sys_datadic_desc.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_file.h"
#include "core/cio_sys_format.h"
#include "core/cio_sys_function.h"
#include "core/cio_sys_query.h"
#include "core/cio_sys_sequenceno.h"
#include "core/cio_sys_system.h"
#include "core/cio_sys_user.h"

void RegisterCoreProxyClasses() {
  VelClassRegistry().RegisterClass<Tcio_sys_data>();
  VelClassRegistry().RegisterClass<Tcio_sys_datadic>();
  VelClassRegistry().RegisterClass<Tcio_sys_datadic_desc>();
  VelClassRegistry().RegisterClass<Tcio_sys_design>();
  VelClassRegistry().RegisterClass<Tcio_sys_file>();
  VelClassRegistry().RegisterClass<Tcio_sys_format>();
  VelClassRegistry().RegisterClass<Tcio_sys_function>();
  VelClassRegistry().RegisterClass<Tcio_sys_query>();
  VelClassRegistry().RegisterClass<Tcio_sys_sequenceno>();
  VelClassRegistry().RegisterClass<Tcio_sys_system>();
  VelClassRegistry().RegisterClass<Tcio_sys_user>();
}
