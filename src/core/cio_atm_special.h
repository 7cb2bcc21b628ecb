#pragma once
// Proxy of the attendance calculations: daily attendance, attendance salary, punches.
#include "core/cio_base.h"

#define VEL_CIO_ATM_SPECIAL_METHODS(M) \
  M(GenDailyAttend, "GenDailyAttend") \
  M(CalcSalary, "CalcSalary") \
  M(HandleCheckIn, "HandleCheckIn")

class Tcio_atm_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_atm_special)
  VEL_CIO_ATM_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
