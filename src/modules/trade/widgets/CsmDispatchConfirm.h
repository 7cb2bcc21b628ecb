#pragma once
// 配送确认 on the stores' dispatch vouchers: each confirmed row (the source
// query "借调出库信息查询") is checked and pushed by each required push item
// of the function (Tcio_sys_data.PushCheck, then Push); all rows of one
// dispatch voucher land in one target voucher.
#include "modules/trade/widgets/CsmConfirm.h"

class TCsmDispatchConfirm : public TCsmConfirm {
  VEL_CLASS(TCsmDispatchConfirm, TCsmConfirm)
public:
  TCsmDispatchConfirm();

protected:
  QString SourceOperation() const override;
  // A failed check asks and leaves the row; a check that answers another
  // rstno skips the item (asking first when it says why).
  TCheck CheckItem(Tcio_sys_data& Data, const TVelPushInfo& Item) override;
  bool PushOne(Tcio_sys_data& Data, const TVelPushInfo& Item, const QString& TargetTable, TVelFunctionSchema& Target) override;
};
