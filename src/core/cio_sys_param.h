#pragma once
// Proxy of the system parameters. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_PARAM_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_param : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_param)
  VEL_CIO_SYS_PARAM_METHODS(VEL_PROXY_METHOD)
};
