#pragma once
// Proxy of the data migration rows. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_MIGRATION_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_migration : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_migration)
  VEL_CIO_SYS_MIGRATION_METHODS(VEL_PROXY_METHOD)
};
