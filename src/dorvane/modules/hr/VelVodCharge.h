#pragma once
// Property charges on the business server (Tcio_vod_act_special), both
// engines, money to 2 decimals with halves to even:
// - ChargeByContract (the contract row's rid, sPeriodYear, sPeriodNo,
//   dNotifyDate, dPayEndDate): the days of the stored contract inside the
//   stored period; 租金 = mMonthRent × covered ÷ period days, 物业费 = the
//   house's nArea × nMgmtFeeRate × covered ÷ period days; no covered day
//   gives no row.
// - ChargeByMetering (the reading's rid, the period, the dates, sByShare):
//   quantity = nReading − nPrevReading (a negative one is refused), amount
//   = quantity × nPrice; a shared meter (sShared 是), when sByShare is 是,
//   is split over the enabled houses of its area by floor space, the last
//   house taking the remainder so the parts add up to the whole.
// - CalcCharge (sHouseCode and the period): both kinds for that house.
// Each run replaces the unpaid charges of its source and period; a paid
// one refuses the run for that source. The amounts come from the stored
// rows, never from values the call sends.
// The queries "租赁协议查询" (contracts valid in the period on enabled houses)
// and "抄表记录查询" (readings dated in the period) of the charge function.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelVodCharge {

void ChargeByContract(TVelCallContext& c);
void ChargeByMetering(TVelCallContext& c);
void CalcCharge(TVelCallContext& c);
QVector<TVelModuleOperation> Queries();

}  // namespace VelVodCharge
