#pragma once
// Proxy of the charges of contracts and meters.
#include "core/cio_base.h"

#define VEL_CIO_VOD_ACT_SPECIAL_METHODS(M) \
  M(CalcCharge, "CalcCharge") \
  M(ChargeByContract, "ChargeByContract") \
  M(ChargeByMetering, "ChargeByMetering")

class Tcio_vod_act_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_vod_act_special)
  VEL_CIO_VOD_ACT_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
