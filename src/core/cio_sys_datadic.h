#pragma once
// Proxy of the data-dictionary object: value lists of several dictionaries in
// one call.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_DATADIC_METHODS(M) \
  M(GetItems, "GetItems") \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_datadic : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_datadic)
  VEL_CIO_SYS_DATADIC_METHODS(VEL_PROXY_METHOD)
};
