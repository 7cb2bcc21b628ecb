#pragma once
// Proxy of SQL text of a client (never run: both methods answer that the server does not provide them). Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_SQL_METHODS(M) \
  M(Query, "Query") \
  M(Dbaccess, "Dbaccess")

class Tcio_sys_sql : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_sql)
  VEL_CIO_SYS_SQL_METHODS(VEL_PROXY_METHOD)
};
