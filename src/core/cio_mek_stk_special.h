#pragma once
// Proxy of the chain stores' stock: the first-in-first-out issue, which also closes a confirmed source row.
#include "core/cio_base.h"

#define VEL_CIO_MEK_STK_SPECIAL_METHODS(M) \
  M(FIFOIssue, "FIFOIssue")

class Tcio_mek_stk_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_mek_stk_special)
  VEL_CIO_MEK_STK_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
