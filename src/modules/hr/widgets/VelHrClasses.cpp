#include "modules/hr/widgets/VelHrClasses.h"

#include "core/VelClassRegistry.h"
#include "modules/hr/widgets/VelAtmAttendanceActions.h"
#include "modules/hr/widgets/VelAtmCaptureForms.h"
#include "modules/hr/widgets/VelAtmCheckInAdjust.h"
#include "modules/hr/widgets/VelAtmCheckInActions.h"
#include "modules/hr/widgets/VelAtmScheduleActions.h"
#include "modules/hr/widgets/VelAtmScheduleMtn.h"
#include "modules/hr/widgets/VelCoaMessageActions.h"
#include "modules/hr/widgets/VelExamForms.h"
#include "modules/hr/widgets/VelForumReply.h"
#include "modules/hr/widgets/VelSlmSalaryCalc.h"
#include "modules/hr/widgets/VelSlmPieceActions.h"
#include "modules/hr/widgets/coa_chat_dlg_frm.h"
#include "modules/hr/widgets/coa_chat_frm.h"
#include "modules/hr/widgets/VelCustomFaxExport.h"
#include "modules/hr/widgets/VelEipMailForms.h"
#include "modules/hr/widgets/VelSlmSalaryActions.h"
#include "modules/hr/widgets/VelSmsInsertForms.h"
#include "modules/hr/widgets/VelSlmSalaryList.h"
#include "modules/hr/widgets/VelVodChargeActions.h"
#include "modules/hr/widgets/VelVodHouseMap.h"
#include "modules/hr/widgets/kemrolds_gauges_frm.h"
#include "modules/hr/widgets/VelSlmSalaryLoad.h"

void RegisterHrClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tfrm_kemrolds_gauges>();
  RegisterAtmScheduleActions();
  RegisterAtmCheckInActions();
  RegisterAtmAttendanceActions();
  r.RegisterClass<TfrmAtmScheduleMtn>();
  r.RegisterClass<TfrmAtmScheduleQuery>();
  RegisterAtmCheckInAdjust();
  RegisterAtmCaptureForms();
  r.RegisterClass<Tfrm_coa_chat>();
  r.RegisterClass<Tfrm_coa_chat_dlg>();
  RegisterEipClasses();
  RegisterCustomFaxClasses();
  RegisterSmsInsertClasses();
  // The property-rental charge actions and the house map.
  RegisterVodChargeClasses();
  r.RegisterClass<TfrmVODHouseMap>();
  // Internal messages, motto comments and the forum's thread view.
  RegisterCoaMessageClasses();
  RegisterForumClasses();
  // Exams: the password, the paper and its hand-in.
  RegisterExamClasses();
  // Salary: the period run of the salary list.
  RegisterSlmSalaryActions();
  // The salary list with its cell edits, 工资修改 and 重算.
  RegisterSlmSalaryList();
  // The salary hand-over windows 工资计算 and 考勤工资计算.
  RegisterSlmSalaryCalc();
  // The salary calendar's generation and the resignation reversal.
  RegisterSlmPieceActions();
  r.RegisterClass<Tslm_salary_LoadFromExcel>();
}
