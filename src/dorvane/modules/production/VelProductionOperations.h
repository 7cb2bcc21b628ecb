#pragma once
// The production module's side of the business server: registers its
// business objects (aps_special, mps_special, mcs_special, mrp_special,
// pdm_special), its named operations and queries and the writers of its
// tables. The business server calls it once, before it answers its first
// call.

void RegisterProductionOperations();
