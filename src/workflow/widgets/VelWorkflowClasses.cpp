/*
 * Enters the workflow forms and toolbar actions in the shared class registry with a single call.
 * RegisterWorkflowClasses fetches the registry, returns at once if the last class of its list is
 * already known, and otherwise registers the list from top to bottom. The call has to come before
 * anything looks up one of these classes in the registry. Each class is passed as a template
 * argument, so its full declaration must be included here.
 */
#include "workflow/widgets/sys_customization_frm.h"
#include "workflow/widgets/VelWorkflowClasses.h"

#include "core/VelClassRegistry.h"
#include "workflow/widgets/VelCapture.h"
#include "workflow/widgets/VelDataCapture.h"
#include "workflow/widgets/VelExportActions.h"
#include "workflow/widgets/VelLoadFromExcel.h"
#include "workflow/widgets/VelMessageActions.h"
#include "workflow/widgets/VelPush.h"
#include "workflow/widgets/VelFlowActions.h"
#include "workflow/widgets/VelRecordApprove.h"
#include "workflow/widgets/VelRecordShare.h"
#include "workflow/widgets/VelWorkflowHandlers.h"
#include "workflow/widgets/sys_data_share_frm.h"
#include "workflow/widgets/sys_flow_sel_frm.h"
#include "workflow/widgets/sys_function_flow_frm.h"
#include "workflow/widgets/sys_workflow_handle_flow_frm.h"
#include "workflow/widgets/sys_workflow_new_flow_frm.h"
#include "workflow/widgets/sys_workflow_user_sel_frm.h"
#include "workflow/widgets/VelVoucherLoadFromExcel.h"
#include "workflow/widgets/sys_capture_frm.h"
#include "workflow/widgets/sys_capture_gaf_frm.h"
#include "workflow/widgets/sys_capture_session_frm.h"
#include "workflow/widgets/sys_data_capture_frm.h"
#include "workflow/widgets/sys_push_sel_frm.h"
#include "workflow/widgets/sys_report_capture_frm.h"
#include "workflow/widgets/sys_voucher_capture_frm.h"
#include "workflow/widgets/sys_voucher_data_capture_frm.h"
#include "workflow/widgets/VelSyncActions.h"
#include "workflow/widgets/VelSyncUpdate.h"
#include "workflow/widgets/sys_data_sync_frm.h"

// A repeated call adds nothing once the first has reached its end. If registration breaks off
// partway, TVelSlaveSync is still absent, and the next call goes through the whole list again.
void RegisterWorkflowClasses() {
  // Held by reference: classes registered in a copy would be lost when the function returns.
  TVelClassRegistry& r = VelClassRegistry();
  // Registered once: the last class of the list stands for all of them (the
  // capture form itself may already be there as the parent of another
  // module's hand-over forms).
  if (r.IsRegistered(TVelSlaveSync::StaticClassName())) return;
  // This form can be known already when the list starts, so the list relies on RegisterClass
  // accepting a class that is registered a second time.
  r.RegisterClass<Tfrm_sys_capture>();
  r.RegisterClass<Tfrm_sys_capture_session>();
  r.RegisterClass<Tfrm_sys_capture_gaf>();
  r.RegisterClass<Tfrm_sys_data_capture>();
  r.RegisterClass<Tfrm_sys_voucher_capture>();
  r.RegisterClass<Tfrm_sys_voucher_data_capture>();
  r.RegisterClass<Tfrm_sys_report_capture>();
  r.RegisterClass<TVelCapture>();
  r.RegisterClass<TVelDataCapture>();
  // TVelRecordShare, TVelWorkflowShare, TVelShare and TVelDataShare are separate classes with
  // entries of their own. Removing one as a duplicate would leave its name out of the registry.
  r.RegisterClass<TVelRecordShare>();
  r.RegisterClass<TVelPush>();
  r.RegisterClass<Tfrm_sys_push_sel>();
  r.RegisterClass<TVelLoadFromExcel>();
  r.RegisterClass<TVelLoadFromXml>();
  r.RegisterClass<TVelPivotLoadFromExcel>();
  r.RegisterClass<TVelLoadFromAccess>();
  r.RegisterClass<TVelSaveToExcel>();
  r.RegisterClass<TVelVoucherSaveToExcel>();
  r.RegisterClass<TVelSaveToXml>();
  r.RegisterClass<Tfrm_sys_export_excel_config>();
  r.RegisterClass<TVelVoucherLoadFromExcel>();
  r.RegisterClass<TVelSendSMS>();
  r.RegisterClass<TVelSendEmail>();
  r.RegisterClass<TVelReadFile>();
  r.RegisterClass<TVelWorkflowFlow>();
  r.RegisterClass<TVelWorkflowShare>();
  r.RegisterClass<TVelWorkflowTransfer>();
  r.RegisterClass<TVelWorkflowChoiceForm>();
  r.RegisterClass<Tfrm_sys_flow_sel>();
  r.RegisterClass<Tfrm_sys_transfer_sel>();
  r.RegisterClass<TVelWorkflowUserForm>();
  r.RegisterClass<Tfrm_sys_workflow_raise_flow>();
  r.RegisterClass<Tfrm_sys_workflow_user_sel>();
  r.RegisterClass<Tfrm_sys_workflow_handle_flow>();
  r.RegisterClass<Tfrm_sys_workflow_handle_flow_gaf>();
  r.RegisterClass<TVelFlow>();
  r.RegisterClass<TVelShare>();
  r.RegisterClass<TVelTransfer>();
  r.RegisterClass<TVelFlowApprove>();
  r.RegisterClass<TVelFlowReject>();
  r.RegisterClass<TVelFlowAbort>();
  r.RegisterClass<TVelWorkflowApproveFlow>();
  r.RegisterClass<Tfrm_sys_function_flow>();
  r.RegisterClass<TVelDataShare>();
  r.RegisterClass<TVelRecordApprove>();
  r.RegisterClass<Tfrm_sys_data_share>();
  r.RegisterClass<Tfrm_sys_workflow_new_flow>();
  r.RegisterClass<TVelWorkflowNewFlow>();
  r.RegisterClass<Tfrm_sys_customization>();
  r.RegisterClass<Tfrm_sys_data_sync>();
  r.RegisterClass<TVelSyncIn>();
  // Derives from TVelSyncIn and adds no behaviour, but it needs its own entry so that a button can
  // name it.
  r.RegisterClass<TVelSyncOut>();
  r.RegisterClass<TVelCaptureButton>();
  r.RegisterClass<TVelSyncUpdate>();
  // Has to stay last, because the check at the top takes this class as proof that all the others
  // are there. Put a new class above this line, or change the check along with the order.
  r.RegisterClass<TVelSlaveSync>();
}
