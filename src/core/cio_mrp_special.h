#pragma once
// Proxy of the material planning module's multi-level BOM.
#include "core/cio_base.h"

#define VEL_CIO_MRP_SPECIAL_METHODS(M) \
  M(GetBom, "GetBom")

class Tcio_mrp_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_mrp_special)
  VEL_CIO_MRP_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
