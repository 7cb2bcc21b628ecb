#include "workflow/widgets/VelWorkflowClasses.h"

#include "core/VelClassRegistry.h"
#include "workflow/widgets/VelCapture.h"
#include "workflow/widgets/VelDataCapture.h"
#include "workflow/widgets/VelMessageActions.h"
#include "workflow/widgets/VelPush.h"
#include "workflow/widgets/VelRecordShare.h"
#include "workflow/widgets/sys_capture_frm.h"
#include "workflow/widgets/sys_capture_gaf_frm.h"
#include "workflow/widgets/sys_capture_session_frm.h"
#include "workflow/widgets/sys_data_capture_frm.h"
#include "workflow/widgets/sys_push_sel_frm.h"
#include "workflow/widgets/sys_report_capture_frm.h"
#include "workflow/widgets/sys_voucher_capture_frm.h"
#include "workflow/widgets/sys_voucher_data_capture_frm.h"

void RegisterWorkflowClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  if (r.IsRegistered(Tfrm_sys_capture::StaticClassName())) return;
  r.RegisterClass<Tfrm_sys_capture>();
  r.RegisterClass<Tfrm_sys_capture_session>();
  r.RegisterClass<Tfrm_sys_capture_gaf>();
  r.RegisterClass<Tfrm_sys_data_capture>();
  r.RegisterClass<Tfrm_sys_voucher_capture>();
  r.RegisterClass<Tfrm_sys_voucher_data_capture>();
  r.RegisterClass<Tfrm_sys_report_capture>();
  r.RegisterClass<TVelCapture>();
  r.RegisterClass<TVelDataCapture>();
  r.RegisterClass<TVelRecordShare>();
  r.RegisterClass<TVelPush>();
  r.RegisterClass<Tfrm_sys_push_sel>();
  r.RegisterClass<TVelSendSMS>();
  r.RegisterClass<TVelSendEmail>();
  r.RegisterClass<TVelReadFile>();
}
