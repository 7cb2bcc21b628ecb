#pragma once
// The production module's side of the business server: registers its named
// operations and queries and the writers of its tables. The business server
// calls it once, before it answers its first call.
#include "core/cio_base.h"
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

void RegisterProductionOperations();

// The methods of one of the module's business objects (aps_special,
// mps_special, mcs_special, mrp_special, pdm_special), in the order of its
// proxy's table. A method not yet given meaning has no handler, and the
// business server answers that it does not provide it.
QVector<TVelMethodDef> ProductionObjectMethods(const TVelProxyTable& proxy);
