#pragma once
// The status actions of a voucher function and the line audit.
//
// TVelVoucherStatusChange opens a list of the function's vouchers in its
// starting status ("1-编制", "2-确认" or "3-关闭"); the ticked ones move to
// its new status through the data object's update under the action's name.
// The four actions differ only in that transition (core/VelVoucherStatus.h):
// 审核 1→2, 反审核 2→1, 结案 2→3, 反结案 3→2. All four are granted as
// "审核". Each action keeps its own list window for its life.
//
// TVelVoucherAudit opens "单据审核" on the voucher of the grid's current
// row: its lines with a tick each, written as the lines' audit flag.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_voucher_audit_detail;
class Tfrm_sys_voucher_status_change;

class TVelVoucherStatusChange : public TVelActionButton {
  VEL_CLASS(TVelVoucherStatusChange, TVelActionButton)
public:
  TVelVoucherStatusChange();
  ~TVelVoucherStatusChange() override;

  TVelActionResult Execute(QVariant& rec) override;
  // Moves the voucher whose values the window's session holds; true when
  // the server stored the new status.
  bool ChangeVoucher(Tfrm_sys_voucher_status_change* Sender);

  QString Action() const { return FAction; }
  QString OldStatus() const { return FOldStatus; }
  QString NewStatus() const { return FNewStatus; }
  // The list window, made on the first Execute.
  Tfrm_sys_voucher_status_change* VoucherList() const { return frmVoucherList.get(); }

protected:
  // The transition of an operation name (see VelVoucherTransition).
  explicit TVelVoucherStatusChange(const char* Action);
  bool GetEnabled() const override { return true; }
  // The function's list behind shows a voucher's new head at once.
  void ShowInList(const QVariant& Head);
  QString GetGrantName() const override;

  QString FTableName;
  std::unique_ptr<Tfrm_sys_voucher_status_change> frmVoucherList;
  QString FAction;
  QString FNewStatus;
  QString FOldStatus;
};

class TVelVoucherConfirm : public TVelVoucherStatusChange {
  VEL_CLASS(TVelVoucherConfirm, TVelVoucherStatusChange)
public:
  TVelVoucherConfirm();
};

class TVelVoucherUnconfirm : public TVelVoucherStatusChange {
  VEL_CLASS(TVelVoucherUnconfirm, TVelVoucherStatusChange)
public:
  TVelVoucherUnconfirm();
};

class TVelVoucherClose : public TVelVoucherStatusChange {
  VEL_CLASS(TVelVoucherClose, TVelVoucherStatusChange)
public:
  TVelVoucherClose();
};

class TVelVoucherOpen : public TVelVoucherStatusChange {
  VEL_CLASS(TVelVoucherOpen, TVelVoucherStatusChange)
public:
  TVelVoucherOpen();
};

class TVelVoucherAudit : public TVelActionButton {
  VEL_CLASS(TVelVoucherAudit, TVelActionButton)
public:
  TVelVoucherAudit();
  ~TVelVoucherAudit() override;

  TVelActionResult Execute(QVariant& rec) override;
  Tfrm_sys_voucher_audit_detail* DetailWindow() const { return frmDetail.get(); }

private:
  std::unique_ptr<Tfrm_sys_voucher_audit_detail> frmDetail;
};

// Registers the four status actions and the audit.
void RegisterVoucherStatusClasses();
