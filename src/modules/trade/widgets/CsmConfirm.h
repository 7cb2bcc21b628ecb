#pragma once
// The run shared by the stores' confirmations (配送确认, 返仓确认): every
// confirmed ("2-确认") row of the selected vouchers is pushed by each
// required push item of the function, without asking which items or
// showing the target's form; all rows of one source voucher (by their
// "sRefno") land in one target voucher. The business server closes each
// source row ("3-关闭") in the same transaction as the row's last push, so
// a failed push closes nothing and a second run pushes nothing twice.
#include "workflow/widgets/VelPush.h"

class TVelProgressIndicator;

class TCsmConfirm : public TVelPush {
  VEL_CLASS(TCsmConfirm, TVelPush)
public:
  // Grant check, then the run in a progress window "<action>..." and
  // "<action>完成：N 条记录。"; an empty selection is refused with
  // "请选择需要<action>的单据。".
  TVelActionResult Execute(QVariant& rec) override;
  // Pushes made by the last run.
  int Issued() const { return FPushed; }

protected:
  QString GetGrantName() const override { return FActionName; }
  // The operation of the source query ("查询" unless a confirmation names its own).
  virtual QString SourceOperation() const;
  // Before a row is pushed: whether the item may go (RecordParam and
  // SessionParam hold the row). The base pushes every item. Fail asks
  // whether to go on with the next row (rststr says why); End ends the run.
  enum class TCheck { Push, Skip, Fail, End };
  virtual TCheck CheckItem(Tcio_sys_data& Data, const TVelPushInfo& Item);
  // The push of one item; SessionParam holds the mapped values, the
  // target's "sVocno" and, on the row's last push, the Source* values.
  // True when the server answered 1.
  virtual bool PushOne(Tcio_sys_data& Data, const TVelPushInfo& Item, const QString& TargetTable, TVelFunctionSchema& Target) = 0;
  // "…\n是否继续？" after a failure; false ends the run.
  bool GoOn(const QString& Message) const;

private:
  void Run(TVelProgressIndicator* Progress, const QStringList& Vids);
  // Every field of the current source row in RecordParam and SessionParam.
  void SetRowValues(const TVelRecordset& Rows);
};
