#pragma once
// Proxy of the object that maintains the values of one data dictionary.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_DATADIC_DESC_METHODS(M) \
  M(GetMaxOrdno, "GetMaxOrdno") \
  M(New, "New") \
  M(Rebuild, "Rebuild") \
  M(DelItem, "DelItem") \
  M(ExchangeOrder, "ExchangeOrder") \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_datadic_desc : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_datadic_desc)
  VEL_CIO_SYS_DATADIC_DESC_METHODS(VEL_PROXY_METHOD)
};
