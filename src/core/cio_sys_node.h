#pragma once
// Proxy of the nodes of the navigation diagrams. Only the server program creates it by name.
#include "core/cio_base.h"

#define VEL_CIO_SYS_NODE_METHODS(M) \
  M(GetItems, "GetItems")

class Tcio_sys_node : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_node)
  VEL_CIO_SYS_NODE_METHODS(VEL_PROXY_METHOD)
};
