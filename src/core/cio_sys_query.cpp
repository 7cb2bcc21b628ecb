/*
 * Generates the query proxy's implementation from the method table in its header.
 */
#include "core/cio_sys_query.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_query, VEL_CIO_SYS_QUERY_METHODS)
