#pragma once
// Proxy of the measurements: the confirmation of a stored measurement.
#include "core/cio_base.h"

#define VEL_CIO_MEA_SPECIAL_METHODS(M) M(Confirm, "Confirm")

class Tcio_mea_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_mea_special)
  VEL_CIO_MEA_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
