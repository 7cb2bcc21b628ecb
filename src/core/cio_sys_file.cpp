/*
 * Generates the file proxy's implementation from the method table in its header.
 */
#include "core/cio_sys_file.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_file, VEL_CIO_SYS_FILE_METHODS)
