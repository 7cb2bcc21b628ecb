#pragma once
// 返仓确认 on the stores' return vouchers: every confirmed ("2-确认") row of
// the selected vouchers becomes a stock issue of the target function of
// each required push item, taken first-in-first-out by the business
// server; all rows of one return voucher (by their "sRefno") land in one
// issue voucher. The server closes each source row ("3-关闭") in the same
// transaction as its last issue, so a failed issue closes nothing and a
// second run finds nothing left to issue.
#include "workflow/widgets/VelPush.h"

class TVelProgressIndicator;

class TCsmReturnConfirm : public TVelPush {
  VEL_CLASS(TCsmReturnConfirm, TVelPush)
public:
  TCsmReturnConfirm();
  // Grant check, then the run in a progress window "返仓确认..." and
  // "返仓确认完成：N 条记录。"; an empty selection is refused with
  // "请选择需要返仓确认的单据。".
  TVelActionResult Execute(QVariant& rec) override;
  // Rows issued by the last run.
  int Issued() const { return FPushed; }

protected:
  QString GetGrantName() const override { return FActionName; }

private:
  void Run(TVelProgressIndicator* Progress, const QStringList& Vids);
};
