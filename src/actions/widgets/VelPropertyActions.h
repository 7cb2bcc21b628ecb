#pragma once
// The record actions of a characteristic function: a characteristic is a
// head with its property rows stored like a voucher. TVelPropertyInsert
// (增加) and TVelPropertyCopy (复制) open "业务特征" on an empty
// characteristic or a copy of the current one; TVelPropertyUpdate (修改)
// opens it on the current one (only for viewing when the record check or
// its status refuses a change and the user asks to see it);
// TVelPropertyDelete (删除) deletes the selected characteristics whole.
// They are the voucher actions with the characteristic dialog.
#include "actions/widgets/VelVoucherActions.h"

class Tfrm_sys_property_gaf;

class TVelPropertyInsert : public TVelVoucherInsert {
  VEL_CLASS(TVelPropertyInsert, TVelVoucherInsert)
public:
  Tfrm_sys_property_gaf* Dialog() const;

protected:
  std::unique_ptr<Tfrm_sys_voucher_gaf> MakeDialog() const override;
};

class TVelPropertyCopy : public TVelPropertyInsert {
  VEL_CLASS(TVelPropertyCopy, TVelPropertyInsert)
public:
  TVelPropertyCopy() { FCopyMode = true; }

protected:
  bool GetEnabled() const override { return TVelBaseAction::GetEnabled(); }
};

class TVelPropertyUpdate : public TVelVoucherUpdate {
  VEL_CLASS(TVelPropertyUpdate, TVelVoucherUpdate)
public:
  Tfrm_sys_property_gaf* Dialog() const;

protected:
  std::unique_ptr<Tfrm_sys_voucher_gaf> MakeDialog() const override;
  QString EntryNoun() const override { return QStringLiteral("特征"); }
};

class TVelPropertyDelete : public TVelVoucherDelete {
  VEL_CLASS(TVelPropertyDelete, TVelVoucherDelete)
};

// The characteristic dialog of an action, prepared as the voucher dialog is.
std::unique_ptr<Tfrm_sys_voucher_gaf> VelMakePropertyDialog(const TVelActionButton& Action);

void RegisterPropertyActionClasses();
