#pragma once
// The hand-over node along a data relation: the capture function's window
// must derive from Tfrm_sys_data_capture and builds its own schema; a
// failed opening frees it, so the next click starts anew.
#include "workflow/widgets/VelCapture.h"

class Tfrm_sys_data_capture;

class TVelDataCapture : public TVelCaptureNodeBase {
  VEL_CLASS(TVelDataCapture, TVelCaptureNodeBase)
public:
  TVelDataCapture();
  ~TVelDataCapture() override;
  TVelActionResult Execute(QVariant& rec) override;

  Tfrm_sys_capture* Form() const { return frmDataCapture.get(); }

private:
  std::unique_ptr<Tfrm_sys_capture> frmDataCapture;
};
