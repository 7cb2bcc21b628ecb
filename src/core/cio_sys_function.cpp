/*
 * Generates the function proxy's implementation, table methods included, from its header's list.
 */
#include "core/cio_sys_function.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_function, VEL_CIO_SYS_FUNCTION_METHODS)
