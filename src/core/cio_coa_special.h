#pragma once
// Proxy of the business forms of the office-automation module. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_COA_SPECIAL_METHODS(M) \
  M(NewForm, "NewForm") \
  M(SignForm, "SignForm")

class Tcio_coa_special : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_coa_special)
  VEL_CIO_COA_SPECIAL_METHODS(VEL_PROXY_METHOD)
};
