#pragma once
// Proxy of the voucher object: stores a voucher (a head with its detail
// lines) as one unit, deletes a whole voucher, updates head fields of one
// voucher and lists voucher heads.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_VOUCHER_METHODS(M) \
  M(Save, "Save") \
  M(SaveSingle, "SaveSingle") \
  M(Delete, "Delete") \
  M(Update, "Update") \
  M(QueryHead, "QueryHead")

class Tcio_sys_voucher : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_voucher)
  VEL_CIO_SYS_VOUCHER_METHODS(VEL_PROXY_METHOD)
};
