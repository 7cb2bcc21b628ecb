#pragma once
// Proxy of the business model rows. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_MODEL_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_model : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_model)
  VEL_CIO_SYS_MODEL_METHODS(VEL_PROXY_METHOD)
};
