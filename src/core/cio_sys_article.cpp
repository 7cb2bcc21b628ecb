/*
 * Builds the constructor and the remote-name list from the header's table.
 */
#include "core/cio_sys_article.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_article, VEL_CIO_SYS_ARTICLE_METHODS)
