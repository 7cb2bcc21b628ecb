#pragma once
// The payment of a sale voucher (Tcio_cat_special.Pay) and its two
// queries, on the head table of the call's function:
// - Pay: the voucher "sVocno" must exist; the amount due is worked out from
//   its lines (Σ mAmt, else Σ nQty × nPrice, to the cent); the seven means
//   must cover it and the change is what the cash leaves; one cat_payment
//   row per voucher, so a second payment (also one at the same moment) is
//   refused with "当前单据已经完成收款。". Needs the grant 收款.
// - "收款信息查询": the payment rows of the voucher "sVocno";
// - "应收金额查询": the amount due of the voucher (no row when it is gone).
#include "dorvane/objects/VelModuleOperations.h"

namespace VelSalePayment {

inline const char* const kSaleVoucherTable = "cat_sale";

void Pay(TVelCallContext& c);
// The two queries, for the functions on the sale voucher table.
void RegisterQueries();

}  // namespace VelSalePayment
