#pragma once
// Proxy of the stored e-mails. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_EMAIL_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_email : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_email)
  VEL_CIO_SYS_EMAIL_METHODS(VEL_PROXY_METHOD)
};
