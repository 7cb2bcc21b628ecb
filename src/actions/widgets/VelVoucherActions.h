#pragma once
// The record actions of a voucher function (a head with its lines):
// TVelVoucherInsert (增加) and TVelVoucherCopy (复制) open the voucher entry
// dialog "单据录入" on an empty voucher or on a copy of the current one, both
// saved as new vouchers; TVelVoucherUpdate (修改) opens it on the current
// voucher (only for viewing when the record check or its status refuses a
// change and the user asks to see it); TVelVoucherDelete (删除) deletes the
// selected vouchers whole through the voucher object. Each action granted
// under its button's caption.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_voucher_gaf;
class TVelActionButton;

// The voucher entry dialog of an action, made once: the action's global
// values, data dictionaries, schema and its form "GAF", the action's grid,
// titled by the part of the function's display name after its last "\".
std::unique_ptr<Tfrm_sys_voucher_gaf> VelMakeVoucherDialog(const TVelActionButton& Action);
// The same preparation of an entry dialog of another kind, then FormInit.
void VelPrepareEntryDialog(Tfrm_sys_voucher_gaf& Dialog, const TVelActionButton& Action);

class TVelVoucherInsert : public TVelActionButton {
  VEL_CLASS(TVelVoucherInsert, TVelActionButton)
public:
  TVelVoucherInsert();
  ~TVelVoucherInsert() override;

  TVelActionResult Execute(QVariant& rec) override;
  // Made on the first Execute and kept between uses.
  Tfrm_sys_voucher_gaf* Dialog() const { return frm_sys_voucher_gaf.get(); }

protected:
  bool GetEnabled() const override { return true; }
  // The entry dialog, made on the first Execute.
  virtual std::unique_ptr<Tfrm_sys_voucher_gaf> MakeDialog() const;

  QString FTableName;
  bool FCopyMode = false;
  std::unique_ptr<Tfrm_sys_voucher_gaf> frm_sys_voucher_gaf;
};

class TVelVoucherCopy : public TVelVoucherInsert {
  VEL_CLASS(TVelVoucherCopy, TVelVoucherInsert)
public:
  TVelVoucherCopy() { FCopyMode = true; }

protected:
  bool GetEnabled() const override { return TVelBaseAction::GetEnabled(); }
};

class TVelVoucherUpdate : public TVelActionButton {
  VEL_CLASS(TVelVoucherUpdate, TVelActionButton)
public:
  TVelVoucherUpdate();
  ~TVelVoucherUpdate() override;

  TVelActionResult Execute(QVariant& rec) override;
  Tfrm_sys_voucher_gaf* Dialog() const { return frm_sys_voucher_gaf.get(); }

protected:
  virtual std::unique_ptr<Tfrm_sys_voucher_gaf> MakeDialog() const;
  // What the status questions call the record ("单据").
  virtual QString EntryNoun() const { return QStringLiteral("单据"); }

  QString FTableName;
  std::unique_ptr<Tfrm_sys_voucher_gaf> frm_sys_voucher_gaf;
};

class TVelVoucherDelete : public TVelActionButton {
  VEL_CLASS(TVelVoucherDelete, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

// Registers the four voucher actions.
void RegisterVoucherActionClasses();
