/*
 * Generates the user proxy's implementation, table methods included, from its header's list.
 */
#include "core/cio_sys_user.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_user, VEL_CIO_SYS_USER_METHODS)
