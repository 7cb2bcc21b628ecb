/*
 * Opens a hand-over window on the first click and keeps it, already initialised, so that later
 * clicks only show it again.
 */
#include "workflow/widgets/VelDataCapture.h"

#include "base/VelError.h"
#include "platform/dialogs/VelDialogs.h"
#include "workflow/widgets/sys_data_capture_frm.h"

// Defined here because the unique_ptr member can only delete a window type that is complete.
TVelDataCapture::TVelDataCapture() = default;
TVelDataCapture::~TVelDataCapture() = default;

TVelActionResult TVelDataCapture::Execute(QVariant& rec) {
  TVelActionNode::Execute(rec);
  if (frmDataCapture) {
    frmDataCapture->ShowModal();
    return arNone;
  }
  const QString target = KnownCaptureFunction(ActionInfo().Caption());
  if (target.isEmpty()) return arNone;
  try {
    TVelParameters parameters(CaptureWindowParamstr(target));
    frmDataCapture = CreateCaptureForm(parameters, Tfrm_sys_data_capture::StaticClassName());
    frmDataCapture->FormInit();
    frmDataCapture->ShowModal();
  } catch (const EVelError& e) {
    // Without the reset, a window whose FormInit failed would be shown half-built by the branch at
    // the top.
    frmDataCapture.reset();
    VelDialogs::ShowInfo(e.Message());
  }
  return arNone;
}
