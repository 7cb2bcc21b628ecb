#pragma once
// The proxies of the production module's business server objects: planning,
// scheduling, the bills of materials and the measurements.
#include "core/cio_base.h"

// The proxies and their remote method names in order; the business
// server knows each of their objects with the same table.
const QVector<TVelProxyTable>& ProductionProxyTables();
