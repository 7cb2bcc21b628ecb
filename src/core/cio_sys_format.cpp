/*
 * Generates the grid-format proxy's implementation from its header's method table.
 */
#include "core/cio_sys_format.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_format, VEL_CIO_SYS_FORMAT_METHODS)
