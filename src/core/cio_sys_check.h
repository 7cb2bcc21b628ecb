#pragma once
// Proxy of the check object: whether a hand-over along a data relation may
// run ("RelationName" of the session; result 0 with the reason in rststr
// refuses it).
#include "core/cio_base.h"

#define VEL_CIO_SYS_CHECK_METHODS(M) M(CaptureCheck, "CaptureCheck")

class Tcio_sys_check : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_check)
  VEL_CIO_SYS_CHECK_METHODS(VEL_PROXY_METHOD)
};
