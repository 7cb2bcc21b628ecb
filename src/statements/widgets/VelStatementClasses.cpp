#include "statements/widgets/VelStatementClasses.h"

#include "core/VelClassRegistry.h"
#include "statements/VelPeriodManager.h"
#include "statements/widgets/dlg_period_select_frm.h"
#include "statements/widgets/sys_period_statement_frm.h"
#include "statements/widgets/sys_report_list_frm.h"
#include "statements/widgets/sys_statement_frm.h"

void RegisterStatementClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelBaseStatementForm>();
  r.RegisterClass<TVelGridStatementForm>();
  r.RegisterClass<Tfrm_sys_period_statement>();
  r.RegisterClass<Tfrm_sys_statement>();
  r.RegisterClass<Tfrm_sys_report_list>();
  r.RegisterClass<Tfrm_dlg_period_select>();
  TVelPeriodManager::SetDialogRunner(&VelRunPeriodSelectDialog);
}
