#pragma once
// The proxies of the production module's business server objects: planning,
// scheduling and the bills of materials.
#include "core/cio_base.h"

// The five proxies and their remote method names in order; the business
// server knows each of their objects with the same table.
const QVector<TVelProxyTable>& ProductionProxyTables();
