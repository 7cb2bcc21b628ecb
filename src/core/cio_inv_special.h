#pragma once
// Proxy of stock costing: the inv module's run (InvCalc) and the chain stores' run (MekInvCalc).
#include "core/cio_base.h"

#define VEL_CIO_INV_SPECIAL_METHODS(M) \
  M(InvCalc, "InvCalc") \
  M(MekInvCalc, "MekInvCalc")

class Tcio_inv_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_inv_special)
  VEL_CIO_INV_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
