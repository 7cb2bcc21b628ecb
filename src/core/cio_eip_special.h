#pragma once
// Proxy of the office mail.
#include "core/cio_base.h"

#define VEL_CIO_EIP_SPECIAL_METHODS(M) \
  M(SendEmail, "SendEmail")

class Tcio_eip_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_eip_special)
  VEL_CIO_EIP_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
