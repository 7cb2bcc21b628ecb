/*
 * Generates the maintenance proxy's implementation from the one-entry table in its header.
 */
#include "core/cio_sys_maintain.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_maintain, VEL_CIO_SYS_MAINTAIN_METHODS)
