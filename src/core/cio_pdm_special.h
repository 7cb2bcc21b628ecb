#pragma once
// Proxy of the product data: BOMs by item or voucher, and the product structure's nodes.
#include "core/cio_base.h"

#define VEL_CIO_PDM_SPECIAL_METHODS(M) \
  M(GetBom, "GetBom") \
  M(GetBomByVocno, "GetBomByVocno") \
  M(UpdateProductNode, "UpdateProductNode")

class Tcio_pdm_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_pdm_special)
  VEL_CIO_PDM_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
