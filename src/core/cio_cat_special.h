#pragma once
// Proxy of the sale vouchers: the sale payment.
#include "core/cio_base.h"

#define VEL_CIO_CAT_SPECIAL_METHODS(M) \
  M(Pay, "Pay")

class Tcio_cat_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_cat_special)
  VEL_CIO_CAT_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
