#pragma once
// Proxy of the granted rights. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_GRANT_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_grant : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_grant)
  VEL_CIO_SYS_GRANT_METHODS(VEL_PROXY_METHOD)
};
