#pragma once
// Proxy of the synchronisation object: records exchanged with another
// system through exchange tables. The session value "SyncInfo_SyncName"
// names the definition; GetSyncInfo answers it, SyncQuery the waiting
// records, SyncIn and SyncOut take one record in or hand it out.
#include "core/cio_base.h"

#define VEL_CIO_SYS_SYNC_METHODS(M) \
  M(GetSyncInfo, "GetSyncInfo")     \
  M(SyncQuery, "SyncQuery")         \
  M(SyncIn, "SyncIn")               \
  M(SyncOut, "SyncOut")

class Tcio_sys_sync : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_sync)
  VEL_CIO_SYS_SYNC_METHODS(VEL_PROXY_METHOD)
};
