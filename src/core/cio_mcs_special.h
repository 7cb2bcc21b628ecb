#pragma once
// Proxy of the mcs planning module's multi-level BOM.
#include "core/cio_base.h"

#define VEL_CIO_MCS_SPECIAL_METHODS(M) \
  M(GetBom, "GetBom")

class Tcio_mcs_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_mcs_special)
  VEL_CIO_MCS_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
