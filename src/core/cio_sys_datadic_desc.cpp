/*
 * Generates the name list: five own methods before the eight shared ones.
 */
#include "core/cio_sys_datadic_desc.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_datadic_desc, VEL_CIO_SYS_DATADIC_DESC_METHODS)
