/*
 * Generates the notification proxy's implementation from the method table in its header.
 */
#include "core/cio_sys_notify.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_notify, VEL_CIO_SYS_NOTIFY_METHODS)
