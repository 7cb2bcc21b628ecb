#pragma once
// Proxy of the costing of the ifm module.
#include "core/cio_base.h"

#define VEL_CIO_IFM_SPECIAL_METHODS(M) \
  M(InvCalc, "InvCalc")

class Tcio_ifm_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_ifm_special)
  VEL_CIO_IFM_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
