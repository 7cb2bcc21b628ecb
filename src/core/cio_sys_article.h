#pragma once
// Proxy of the business-clause object: the items of a clause kind, its
// codes, the contents of one code, and saving, checking and deleting a code.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_ARTICLE_METHODS(M) \
  M(GetItems, "GetItems")              \
  M(GetDetail, "GetDetail")            \
  M(Save, "Save")                      \
  M(CheckReference, "CheckReference")  \
  M(GetCodes, "GetCodes")              \
  M(Delete, "Delete")

class Tcio_sys_article : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_article)
  VEL_CIO_SYS_ARTICLE_METHODS(VEL_PROXY_METHOD)
};
