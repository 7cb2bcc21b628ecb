/*
 * Enters the runtime's window, action, editor and provider types in the registry that
 * VelClassRegistry() returns, so that code holding a class name as text can reach the class. The
 * work is one straight run of calls, with no condition and no result to check. RegisterClass takes
 * its type as a template argument, so the type's header has to be included here. Two groups, the
 * special edits and the combo classes, are entered by functions of their own. Leaving a class out
 * still compiles; the gap shows when its name is looked up at run time.
 */
#include "runtime/widgets/VelRuntimeClasses.h"

#include "controls/VelComboBox.h"
#include "core/VelClassRegistry.h"
#include "core/widgets/VelForm.h"
#include "editors/widgets/VelGridCellAction.h"
#include "editors/widgets/VelGridCellMessageAction.h"
#include "runtime/VelFunction.h"
#include "editors/widgets/VelArticleEditor.h"
#include "editors/widgets/VelBaseEditor.h"
#include "editors/widgets/VelConnectionStringEditor.h"
#include "editors/widgets/VelUnitConvertion.h"
#include "editors/widgets/VelFlatEditor.h"
#include "editors/widgets/VelGridEditor.h"
#include "editors/widgets/VelInfoViewer.h"
#include "editors/widgets/VelPropertyGridEditor.h"
#include "editors/widgets/VelQueryEditor.h"
#include "editors/widgets/VelSessionDialog.h"
#include "editors/widgets/VelTabbedEditor.h"
#include "editors/widgets/VelSpecialEdit.h"
#include "editors/widgets/sys_article_editor_frm.h"
#include "editors/widgets/sys_datadic_editor_frm.h"
#include "editors/widgets/sys_serial_port_config_frm.h"
#include "editors/widgets/sys_sms_editor_frm.h"
#include "runtime/widgets/VelActionButton.h"
#include "runtime/widgets/VelFunctionForm.h"
#include "runtime/widgets/VelClassify.h"
#include "runtime/widgets/VelNotImplementedNode.h"
#include "runtime/widgets/VelQuery.h"
#include "runtime/widgets/sys_range_date_sel_frm.h"
#include "runtime/widgets/sys_data_viewer_frm.h"
#include "runtime/widgets/sys_maintain_frm.h"
#include "runtime/widgets/sys_voucher_maintain_frm.h"
#include "runtime/widgets/sys_edit_trace_frm.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "runtime/widgets/sys_rel_list_frm.h"
#include "runtime/widgets/sys_related_mtn_frm.h"
#include "runtime/widgets/sys_voucher_sel_frm.h"
#include "runtime/widgets/sys_message_frm.h"
#include "runtime/widgets/sys_shortcut_frm.h"
#include "runtime/widgets/sys_function_sel_frm.h"
#include "runtime/widgets/sys_flow_list_frm.h"
#include "runtime/widgets/sys_flow_navigate_frm.h"
#include "runtime/widgets/sys_view_container_frm.h"
#include "runtime/VelWorkflowBase.h"

// To add a class, include its header and add a line with the C++ type. The compiler does not tie
// this list to the class names used as text elsewhere, so renaming or dropping a type means
// checking those texts too. TVelSidebarManager, for one, hands form classes as strings to
// SetFunctionClassName.
void RegisterRuntimeClasses() {
  // Kept as a reference so that the entries go into the registry other code reads. A copy would
  // take the entries and be lost when the function returns.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelForm>();
  r.RegisterClass<TVelFunction>();
  // Entered in its own right although other windows derive from it, TVelSelectionForm among them.
  r.RegisterClass<TVelFunctionForm>();
  r.RegisterClass<Tfrm_sys_maintain>();
  r.RegisterClass<Tfrm_sys_data_viewer>();
  r.RegisterClass<Tfrm_sys_lookup>();
  r.RegisterClass<Tfrm_sys_voucher_sel>();
  r.RegisterClass<Tfrm_sys_voucher_maintain>();
  r.RegisterClass<Tfrm_sys_rel_list>();
  r.RegisterClass<Tfrm_sys_message>();
  r.RegisterClass<Tfrm_sys_shortcut>();
  r.RegisterClass<Tfrm_sys_function_sel>();
  // The view container and the flow windows.
  r.RegisterClass<Tfrm_sys_view_container>();
  r.RegisterClass<Tfrm_sys_flow_list>();
  r.RegisterClass<Tfrm_sys_flow_navigate>();
  // The root of the workflow classes the message centre creates by name.
  r.RegisterClass<TVelWorkflowBase>();
  r.RegisterClass<Tfrm_sys_related_mtn>();
  // Toolbar and tree-node actions.
  r.RegisterClass<TVelNullButton>();
  r.RegisterClass<TVelQuery>();
  r.RegisterClass<TVelRemind>();
  r.RegisterClass<TVelReadOnlyClassify>();
  r.RegisterClass<TVelClassify>();
  r.RegisterClass<TVelDirectory>();
  r.RegisterClass<TVelNotImplementedNode>();
  // Placeholders of functions not available yet.
  r.RegisterClass<Tfrm_sys_notimplemented>();
  r.RegisterClass<Tfrm_sys_sms>();
  // Condition dialogs that query nodes name.
  r.RegisterClass<Tfrm_sys_session>();
  r.RegisterClass<Tfrm_sys_range_date_sel>();
  // Record editors, the actions behind edit buttons and the data providers.
  r.RegisterClass<TVelBaseEditor>();
  r.RegisterClass<TVelSingleEditor>();
  r.RegisterClass<TVelInputEditor>();
  r.RegisterClass<TVelTabbedEditor>();
  r.RegisterClass<TVelFlatEditor>();
  r.RegisterClass<TVelInfoViewer>();
  r.RegisterClass<TVelPropertyGridEditor>();
  r.RegisterClass<TVelGridEditor>();
  r.RegisterClass<Tfrm_sys_datadic_editor>();
  r.RegisterClass<TVelQueryEditor>();
  r.RegisterClass<TVelTabbedQueryEditor>();
  r.RegisterClass<TVelEditAction>();
  r.RegisterClass<TVelEditTrace>();
  r.RegisterClass<TVelArticleEditor>();
  r.RegisterClass<Tfrm_sys_article_editor>();
  r.RegisterClass<TVelUnitConvertion>();
  r.RegisterClass<TVelUomConvert>();
  r.RegisterClass<TVelConnectionStringEditor>();
  r.RegisterClass<Tfrm_sys_edit_trace>();
  r.RegisterClass<TVelDataProvider>();
  r.RegisterClass<TVelSerialPortConfig>();
  r.RegisterClass<TVelGridCellAction>();
  r.RegisterClass<TVelGridCellMessageAction>();
  // The special edits that edit infos name.
  RegisterSpecialEditClasses();
  // Gets no registry argument, as with the call above it, so the classes it covers cannot be seen
  // from this list.
  RegisterComboClasses();
  r.RegisterClass<Tfrm_sys_sms_editor>();
}
