#pragma once
// Proxy of the function object: design rows for the schema builders, function
// parameters and bindings, reports and preview data, per-function
// configuration and granted users.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_FUNCTION_METHODS(M) \
  M(GetReports, "GetReports") \
  M(LoadReport, "LoadReport") \
  M(SaveReport, "SaveReport") \
  M(GetPreviewData, "GetPreviewData") \
  M(LoadParam, "LoadParam") \
  M(SaveParam, "SaveParam") \
  M(LoadSchema, "LoadSchema") \
  M(GetParamBind, "GetParamBind") \
  M(SetParamBind, "SetParamBind") \
  M(GetGrantUsers, "GetGrantUsers") \
  M(LoadConfig, "LoadConfig") \
  M(SaveConfig, "SaveConfig") \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_function : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_function)
  VEL_CIO_SYS_FUNCTION_METHODS(VEL_PROXY_METHOD)
};
