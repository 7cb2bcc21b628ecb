#pragma once
// Proxy of the files attached to records. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_ATTACH_FILE_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_attach_file : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_attach_file)
  VEL_CIO_SYS_ATTACH_FILE_METHODS(VEL_PROXY_METHOD)
};
