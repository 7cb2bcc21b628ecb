#pragma once
// Proxy of the users' default actions. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_USER_DEFAULT_ACTION_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_user_default_action : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_user_default_action)
  VEL_CIO_SYS_USER_DEFAULT_ACTION_METHODS(VEL_PROXY_METHOD)
};
