#pragma once
// Proxy of the maintenance object: data corrections run by the business
// server, one spreadsheet row per call.
#include "core/cio_base.h"

#define VEL_CIO_SYS_MAINTAIN_METHODS(M) M(RectifyData, "RectifyData")

class Tcio_sys_maintain : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_maintain)
  VEL_CIO_SYS_MAINTAIN_METHODS(VEL_PROXY_METHOD)
};
