#pragma once
// The voucher form of the hand-over along a data relation: each row a
// line of a whole target voucher (see TVelVoucherCaptureSaver).
#include "workflow/widgets/sys_data_capture_frm.h"

class Tfrm_sys_voucher_data_capture : public Tfrm_sys_data_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_voucher_data_capture, Tfrm_sys_data_capture)

public:
  using Tfrm_sys_data_capture::Tfrm_sys_data_capture;
  void BeforeGenerate() override;
  bool GenerateRecord(bool& Abort) override;
  QString HeadAK() const { return FHeadAK; }

private:
  QString FHeadAK;
};

