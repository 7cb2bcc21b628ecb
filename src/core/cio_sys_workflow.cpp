/*
 * Generates the workflow proxy's implementation from the method table in its header.
 */
#include "core/cio_sys_workflow.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_workflow, VEL_CIO_SYS_WORKFLOW_METHODS)
