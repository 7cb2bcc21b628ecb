#pragma once
// Proxy of the master scheduling and its BOM depth check.
#include "core/cio_base.h"

#define VEL_CIO_MPS_SPECIAL_METHODS(M) \
  M(ScheduleCalc, "ScheduleCalc") \
  M(BomLevelCheck, "BomLevelCheck")

class Tcio_mps_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_mps_special)
  VEL_CIO_MPS_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
