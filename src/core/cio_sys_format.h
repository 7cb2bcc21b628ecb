#pragma once
// Proxy of the grid-format object: the saved layout of a function's grid.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_FORMAT_METHODS(M) \
  M(LoadGridFormat, "LoadGridFormat") \
  M(SaveGridFormat, "SaveGridFormat")

class Tcio_sys_format : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_format)
  VEL_CIO_SYS_FORMAT_METHODS(VEL_PROXY_METHOD)
};
