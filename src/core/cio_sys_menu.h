#pragma once
// Proxy of the menu rows. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_MENU_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_menu : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_menu)
  VEL_CIO_SYS_MENU_METHODS(VEL_PROXY_METHOD)
};
