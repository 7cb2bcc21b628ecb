#pragma once
// TVelRecordApprove (审批, grant "修改"): the current record approved on the
// function's "Approve" form: what the user types there is stored with
// "sApproveStatus" = "是" as a 修改 of the record, and the row shows the
// stored record. A record the user may not change (under way, another
// level, a confirmed or closed voucher) is offered for viewing only.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_gaf;

class TVelRecordApprove : public TVelActionButton {
  VEL_CLASS(TVelRecordApprove, TVelActionButton)
public:
  TVelRecordApprove();
  ~TVelRecordApprove() override;
  TVelActionResult Execute(QVariant& rec) override;
  // After a stored approval; true in the base.
  virtual bool AfterApprove() { return true; }
  // Before the update: nothing is stored unless it answers true with
  // Cancel false.
  virtual bool BeforeApprove(bool& Cancel) {
    Cancel = false;
    return true;
  }
  Tfrm_sys_gaf* Dialog() const { return FDialog.get(); }

protected:
  QString GetGrantName() const override { return QStringLiteral("修改"); }

private:
  bool ApplyApproval();
  std::unique_ptr<Tfrm_sys_gaf> FDialog;
  QString FTableName;
};
