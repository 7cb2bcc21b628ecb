#pragma once
// Proxy of the office forms and their signing. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_FORM_METHODS(M) \
  M(GetForms, "GetForms") \
  M(New, "New") \
  M(Sign, "Sign")

class Tcio_sys_form : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_form)
  VEL_CIO_SYS_FORM_METHODS(VEL_PROXY_METHOD)
};
