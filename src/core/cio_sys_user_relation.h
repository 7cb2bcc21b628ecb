#pragma once
// Proxy of the relations between users. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_USER_RELATION_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_user_relation : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_user_relation)
  VEL_CIO_SYS_USER_RELATION_METHODS(VEL_PROXY_METHOD)
};
