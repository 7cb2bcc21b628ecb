/*
 * Generates the name list, where the C++ method delete_ appears as "delete".
 */
#include "core/cio_sys_data.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_data, VEL_CIO_SYS_DATA_METHODS)
