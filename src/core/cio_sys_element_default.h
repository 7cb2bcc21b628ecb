#pragma once
// Proxy of the default values of form elements. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_ELEMENT_DEFAULT_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_element_default : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_element_default)
  VEL_CIO_SYS_ELEMENT_DEFAULT_METHODS(VEL_PROXY_METHOD)
};
