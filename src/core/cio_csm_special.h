#pragma once
// Proxy of the store cashier: the front checkout (Pay) and the front-desk return (Return).
#include "core/cio_base.h"

#define VEL_CIO_CSM_SPECIAL_METHODS(M) \
  M(Pay, "Pay") \
  M(Return, "Return")

class Tcio_csm_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_csm_special)
  VEL_CIO_CSM_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
