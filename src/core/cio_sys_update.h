#pragma once
// Proxy of program updates (never handed out: every method answers that the server does not provide it). Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_UPDATE_METHODS(M) \
  M(CheckUpdate, "CheckUpdate") \
  M(GetUpdateInfo, "GetUpdateInfo") \
  M(DownloadUpdate, "DownloadUpdate")

class Tcio_sys_update : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_update)
  VEL_CIO_SYS_UPDATE_METHODS(VEL_PROXY_METHOD)
};
