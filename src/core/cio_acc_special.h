#pragma once
// Proxy of the costing of the acc module.
#include "core/cio_base.h"

#define VEL_CIO_ACC_SPECIAL_METHODS(M) \
  M(InvCalc, "InvCalc")

class Tcio_acc_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_acc_special)
  VEL_CIO_ACC_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
