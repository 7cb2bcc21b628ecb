/*
 * Generates the voucher proxy's implementation from the method table in its header.
 */
#include "core/cio_sys_voucher.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_voucher, VEL_CIO_SYS_VOUCHER_METHODS)
