#pragma once
// Proxy of the charts of the analysis windows; "percent" is sent in small letters. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_CHART_METHODS(M) \
  M(percent, "percent") \
  M(GetContrast, "GetContrast") \
  M(GetCompare, "GetCompare")

class Tcio_sys_chart : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_chart)
  VEL_CIO_SYS_CHART_METHODS(VEL_PROXY_METHOD)
};
