#pragma once
// Proxy of the stock calculations. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_STK_SPECIAL_METHODS(M) \
  M(Calc, "Calc")

class Tcio_stk_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_stk_special)
  VEL_CIO_STK_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
