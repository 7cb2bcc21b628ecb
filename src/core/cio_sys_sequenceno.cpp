#include "core/cio_sys_sequenceno.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_sequenceno, VEL_CIO_SYS_SEQUENCENO_METHODS)
