#pragma once
// The shop floor's named queries on the business server: the defect
// voucher of a production row ("缺陷单定位" on man_fault). Each runs under
// the rights of the call's function and reads only what it may read.

namespace VelShopFloor {

// The defect vouchers' table.
inline constexpr const char* kFaultTable = "man_fault";

// Registers the queries (called once with the production module's other
// registrations).
void RegisterQueries();

}  // namespace VelShopFloor
