/*
 * Stores relation rows as voucher lines through TVelVoucherCaptureSaver, using the head key that
 * BeforeGenerate must have collected first.
 */
#include "workflow/widgets/sys_voucher_data_capture_frm.h"

#include "workflow/widgets/sys_voucher_capture_frm.h"

void Tfrm_sys_voucher_data_capture::BeforeGenerate() {
  Tfrm_sys_data_capture::BeforeGenerate();
  FHeadAK = TVelVoucherCaptureSaver::HeadKeyFields(TargetSchema());
}

bool Tfrm_sys_voucher_data_capture::GenerateRecord(bool& Abort) {
  return TVelVoucherCaptureSaver::Generate(*this, FHeadAK, Abort);
}
