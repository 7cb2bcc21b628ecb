#pragma once
// Proxy of the parameter bindings. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_PARAM_BIND_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_param_bind : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_param_bind)
  VEL_CIO_SYS_PARAM_BIND_METHODS(VEL_PROXY_METHOD)
};
