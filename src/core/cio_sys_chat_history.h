#pragma once
// Proxy of the stored chat messages. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_CHAT_HISTORY_METHODS(M) \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_chat_history : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_chat_history)
  VEL_CIO_SYS_CHAT_HISTORY_METHODS(VEL_PROXY_METHOD)
};
