#pragma once
#include "workflow/widgets/sys_capture_frm.h"

// A report's content ("报表内容" of the capture parameters) goes into the
// generated record as "oContent".
class Tfrm_sys_report_capture : public Tfrm_sys_capture {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_report_capture, Tfrm_sys_capture)

public:
  using Tfrm_sys_capture::Tfrm_sys_capture;
  bool GenerateRecord(bool& Abort) override;
};
