/*
 * Generates the constructor, which hands the table's names to Tcio_base.
 */
#include "core/cio_sys_design.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_design, VEL_CIO_SYS_DESIGN_METHODS)
