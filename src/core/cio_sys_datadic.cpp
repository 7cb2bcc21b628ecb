/*
 * Generates the name list: GetItems first, then the eight shared methods.
 */
#include "core/cio_sys_datadic.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_datadic, VEL_CIO_SYS_DATADIC_METHODS)
