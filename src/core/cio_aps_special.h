#pragma once
// Proxy of the detailed scheduling: device choice, delays and the schedule calculation.
#include "core/cio_base.h"

#define VEL_CIO_APS_SPECIAL_METHODS(M) \
  M(ChooseDevice, "ChooseDevice") \
  M(Delay, "Delay") \
  M(ScheduleCalc, "ScheduleCalc")

class Tcio_aps_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_aps_special)
  VEL_CIO_APS_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
