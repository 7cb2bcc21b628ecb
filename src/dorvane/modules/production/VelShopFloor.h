#pragma once
// The shop floor on the business server: the defect voucher of a
// production row ("缺陷单定位" on man_fault) and the confirmation of a
// stored measurement (mea_special.Confirm). Each runs under the rights of
// the call's function and touches only that function's tables.
#include "dorvane/VelDorvaneCall.h"

namespace VelShopFloor {

// The defect vouchers' table.
inline constexpr const char* kFaultTable = "man_fault";

// The measurements' table.
inline constexpr const char* kMeasureTable = "mea_manufacture";

// Registers the queries (called once with the production module's other
// registrations).
void RegisterQueries();

// mea_special.Confirm: the measurement of the session's "rid" (else
// "mea_manufacture_rid" of the session or the record) gets the status
// "确认". Needs the call function's grant "确认" and the table among that
// function's own; a measurement already confirmed or not found is refused.
void ConfirmMeasurement(TVelCallContext& c);

}  // namespace VelShopFloor
