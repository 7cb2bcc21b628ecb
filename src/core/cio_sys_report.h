#pragma once
// Proxy of the report designs: open, save and preview, then the table methods. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_REPORT_METHODS(M) \
  M(Open, "Open") \
  M(Save, "Save") \
  M(GetPreviewData, "GetPreviewData") \
  M(Exists, "Exists") \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_report : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_report)
  VEL_CIO_SYS_REPORT_METHODS(VEL_PROXY_METHOD)
};
