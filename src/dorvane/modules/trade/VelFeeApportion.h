#pragma once
// Fee apportionment vouchers (uam_fee_apportion) on the business server:
// - a voucher stored (the voucher object's Save, or a row through the data
//   object) must spread its whole total: Σ mAmt of its rows equals mTotalAmt
//   to the cent, else "分摊金额合计 %1 与分摊总额 %2 不等。" and nothing is
//   stored; rows changed by hand are fine as long as they add up;
// - "费用分摊单据查询": the voucher of a fee, by the fee's number (sVocno);
// - "材料价格查询": an item's (sItemCode) receipts in [dBeginDate, dEndDate]
//   from the stock ledger: nPrice = Σ cost ÷ Σ quantity to 4 places and mAmt
//   = Σ cost; no row without receipts.
#include "dorvane/objects/VelModuleOperations.h"

#include <QVector>

namespace VelFeeApportion {

inline constexpr const char* kTable = "uam_fee_apportion";
inline constexpr const char* kMaterialPriceTable = "uam_material_price";

QVector<TVelModuleOperation> Operations();

}  // namespace VelFeeApportion
