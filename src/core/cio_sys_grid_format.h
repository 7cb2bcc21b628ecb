#pragma once
// Proxy of the stored grid layouts. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_GRID_FORMAT_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_grid_format : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_grid_format)
  VEL_CIO_SYS_GRID_FORMAT_METHODS(VEL_PROXY_METHOD)
};
