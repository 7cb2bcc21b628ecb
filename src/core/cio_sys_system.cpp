/*
 * Generates the system proxy's implementation from the method table in its header.
 */
#include "core/cio_sys_system.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_system, VEL_CIO_SYS_SYSTEM_METHODS)
