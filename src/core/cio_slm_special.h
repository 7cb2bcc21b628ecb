/*
 * Expands one method table into a salary proxy whose inline methods each forward their remote name
 * to CallRemote.
 */
#pragma once
// Proxy of the salary calculations.
#include "core/cio_base.h"

#define VEL_CIO_SLM_SPECIAL_METHODS(M) \
  M(CalcSalary, "CalcSalary") \
  M(UpdateSalary, "UpdateSalary") \
  M(CalcAttendSalary, "CalcAttendSalary")

class Tcio_slm_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_slm_special)
  VEL_CIO_SLM_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
