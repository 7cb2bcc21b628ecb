/*
 * Puts the characteristic dialog in place of the voucher dialog and leaves the rest to the voucher
 * actions. Insert and update both build it through VelMakePropertyDialog, and the copy action
 * inherits that from insert.
 */
#include "actions/widgets/VelPropertyActions.h"

#include "actions/widgets/sys_property_gaf_frm.h"
#include "core/VelClassRegistry.h"

std::unique_ptr<Tfrm_sys_voucher_gaf> VelMakePropertyDialog(const TVelActionButton& Action) {
  auto dialog = std::make_unique<Tfrm_sys_property_gaf>();
  VelPrepareEntryDialog(*dialog, Action);
  return dialog;
}

std::unique_ptr<Tfrm_sys_voucher_gaf> TVelPropertyInsert::MakeDialog() const { return VelMakePropertyDialog(*this); }
Tfrm_sys_property_gaf* TVelPropertyInsert::Dialog() const {
  // The cast holds because MakeDialog builds this very type; an override of MakeDialog must keep
  // to it or a class derived from it.
  return static_cast<Tfrm_sys_property_gaf*>(TVelVoucherInsert::Dialog());
}

std::unique_ptr<Tfrm_sys_voucher_gaf> TVelPropertyUpdate::MakeDialog() const { return VelMakePropertyDialog(*this); }
Tfrm_sys_property_gaf* TVelPropertyUpdate::Dialog() const {
  return static_cast<Tfrm_sys_property_gaf*>(TVelVoucherUpdate::Dialog());
}

void RegisterPropertyActionClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelPropertyInsert>();
  r.RegisterClass<TVelPropertyCopy>();
  r.RegisterClass<TVelPropertyUpdate>();
  r.RegisterClass<TVelPropertyDelete>();
}
