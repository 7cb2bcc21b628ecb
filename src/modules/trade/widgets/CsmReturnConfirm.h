#pragma once
// 返仓确认 on the stores' return vouchers: each confirmed row becomes a
// stock issue of the target function of each required push item, taken
// first-in-first-out by the business server (Tcio_mek_stk_special.FIFOIssue);
// all rows of one return voucher land in one issue voucher.
#include "modules/trade/widgets/CsmConfirm.h"

class TCsmReturnConfirm : public TCsmConfirm {
  VEL_CLASS(TCsmReturnConfirm, TCsmConfirm)
public:
  TCsmReturnConfirm();

protected:
  bool PushOne(Tcio_sys_data& Data, const TVelPushInfo& Item, const QString& TargetTable, TVelFunctionSchema& Target) override;
};
