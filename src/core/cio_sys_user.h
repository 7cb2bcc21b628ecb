#pragma once
// Proxy of the user object: subordinates and superiors for approval flows, and
// each user's default tree-node action per function.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_USER_METHODS(M) \
  M(GetUnderling, "GetUnderling") \
  M(SetUnderling, "SetUnderling") \
  M(GetDefAction, "GetDefAction") \
  M(SetDefAction, "SetDefAction") \
  M(GetBoss, "GetBoss") \
  M(GetUserInfo, "GetUserInfo") \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_user : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_user)
  VEL_CIO_SYS_USER_METHODS(VEL_PROXY_METHOD)
};
