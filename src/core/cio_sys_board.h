#pragma once
// Proxy of the reminder board. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_BOARD_METHODS(M) \
  M(GetRemindItems, "GetRemindItems") \
  M(GetRemindPanel, "GetRemindPanel") \
  M(Query, "Query") \
  M(Detail, "Detail")

class Tcio_sys_board : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_board)
  VEL_CIO_SYS_BOARD_METHODS(VEL_PROXY_METHOD)
};
