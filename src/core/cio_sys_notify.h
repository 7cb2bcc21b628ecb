#pragma once
// Proxy of the notification object: reminder items and their counts, the
// logged-on user's messages, and message writing.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_NOTIFY_METHODS(M) \
  M(GetItems, "GetItems") \
  M(QueryCount, "QueryCount") \
  M(GetMessages, "GetMessages") \
  M(WriteMessage, "WriteMessage")

class Tcio_sys_notify : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_notify)
  VEL_CIO_SYS_NOTIFY_METHODS(VEL_PROXY_METHOD)
};
