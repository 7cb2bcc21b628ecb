#pragma once
// Proxy of the file object: the versioned document store, record attachments
// and the rights on documents.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_FILE_METHODS(M) \
  M(Open, "Open") \
  M(Save, "Save") \
  M(AddAttach, "AddAttach") \
  M(UpdateAttach, "UpdateAttach") \
  M(Add, "Add") \
  M(CheckIn, "CheckIn") \
  M(GetHistory, "GetHistory") \
  M(ViewHistory, "ViewHistory") \
  M(GetGrant, "GetGrant") \
  M(SetGrant, "SetGrant") \
  M(ShareTo, "ShareTo") \
  M(ApplyFrom, "ApplyFrom") \
  M(Approve, "Approve") \
  M(Rollback, "Rollback") \
  M(DeleteHistory, "DeleteHistory")

class Tcio_sys_file : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_file)
  VEL_CIO_SYS_FILE_METHODS(VEL_PROXY_METHOD)
};
