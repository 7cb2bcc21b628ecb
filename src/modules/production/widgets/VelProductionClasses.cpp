/*
 * Enters the production module's windows, actions and print executors in the registry that
 * VelClassRegistry returns, one RegisterClass call per type. It creates no object of these types
 * and keeps no state of its own; the registry holds the outcome. Each type is passed as a template
 * argument, so the header declaring it has to be included above. A new class therefore needs two
 * edits here, its include and its call.
 */
#include "modules/production/widgets/VelProductionClasses.h"

#include "core/VelClassRegistry.h"
#include "modules/production/widgets/ApsScheduleCalc.h"
#include "modules/production/widgets/ApsScheduleChart.h"
#include "modules/production/widgets/ApsScheduleTaskChart.h"
#include "modules/production/widgets/ApsScheduleTasks.h"
#include "modules/production/widgets/McsCaptureForms.h"
#include "modules/production/widgets/MpsPlanActions.h"
#include "modules/production/widgets/MpsPlanMRPCalc.h"
#include "modules/production/widgets/MpsPlanTraceByBom.h"
#include "modules/production/widgets/PdmBomMtn.h"
#include "modules/production/widgets/ProjectTrace.h"
#include "modules/production/widgets/OomMakeProgress.h"
#include "modules/production/widgets/PlanProgress.h"
#include "modules/production/widgets/MrpPlanCalcForms.h"
#include "modules/production/widgets/VelBomTrace.h"
#include "modules/production/widgets/ManTrxDetailFault.h"
#include "modules/production/widgets/MesTaskCapture_frm.h"
#include "modules/production/widgets/mea_manufacture.h"
#include "modules/production/widgets/mcs_task_all_info_trace.h"
#include "modules/production/widgets/VelShopFloorActions.h"
#include "modules/production/widgets/stk_trx_detail_capture_by_mcs_task_frm.h"

// The calls run straight through with no condition between them, so one run enters the whole list.
// Registration goes by class name, so renaming a class also changes the name it must be asked for.
void RegisterProductionClasses() {
  // Bound as a reference so that the calls reach the shared registry; entries made in a local copy
  // would be lost when the function returns.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tfrm_mcs_bom_trace>();
  r.RegisterClass<Tfrm_mrp_bom_trace>();
  r.RegisterClass<Tfrm_pdm_bom_trace>();
  r.RegisterClass<Tfrm_pdm_bom_compare>();
  // Names such as Tfrm_mcs_bom_trace and Tmcs_bom_trace differ only in the prefix but are separate
  // types, and each needs its own entry.
  r.RegisterClass<Tmcs_bom_trace>();
  r.RegisterClass<Tmrp_bom_trace>();
  r.RegisterClass<Tpdm_bom_trace>();
  r.RegisterClass<Tpdm_bom_compare>();
  r.RegisterClass<TfrmMpsPlanMRPCalc>();
  r.RegisterClass<TfrmMpsPlanMRPManual>();
  r.RegisterClass<Tfrm_mps_plan_mrp_manual>();
  r.RegisterClass<TApsScheduleCalc>();
  r.RegisterClass<Taps_calendar_gen>();
  r.RegisterClass<TfrmApsScheduleCalc>();
  r.RegisterClass<TfrmMpsScheduleCalc>();
  r.RegisterClass<Taps_schedule_choose_device>();
  r.RegisterClass<Taps_schedule_parallel>();
  r.RegisterClass<TApsScheduleChart>();
  r.RegisterClass<Tfrm_aps_schedule_chart>();
  r.RegisterClass<TMpsScheduleChart>();
  r.RegisterClass<Tfrm_mps_schedule_chart>();
  r.RegisterClass<Taps_schedule_aps>();
  r.RegisterClass<Tfrm_aps_schedule_aps>();
  r.RegisterClass<Tfrm_stk_trx_detail_capture_by_mcs_task>();
  r.RegisterClass<TManTrxDetailFault>();
  r.RegisterClass<TfrmMesNotifyDrawCapture>();
  r.RegisterClass<TfrmMesTaskCapture>();
  r.RegisterClass<Tmea_manufacture_measure>();
  r.RegisterClass<Tmea_manufacture_confirm>();
  r.RegisterClass<Tmcs_task_all_info_trace>();
  r.RegisterClass<TMesProcessGenNextProc>();
  // Derives from TVelEditAction, while its neighbour TMesProcessGenNextProc is a TVelActionButton;
  // the same registry takes both kinds.
  r.RegisterClass<TMesProcessWeightInput>();
  r.RegisterClass<TMtmBorrowReturn>();
  // Base of the two print classes registered next, whose overrides supply the id column, the SQL
  // expression and the query name.
  r.RegisterClass<TVelIdListPrintExecutor>();
  r.RegisterClass<TMrpPlanMakeProcessPrint>();
  r.RegisterClass<TOemOrderBomPrint>();
  r.RegisterClass<Tfrm_mcs_bom_capture>();
  r.RegisterClass<Tfrm_mrp_bom_capture>();
  r.RegisterClass<Tfrm_pdm_bom_capture>();
  r.RegisterClass<Tfrm_mcs_plan_capture>();
  r.RegisterClass<Tfrm_mcs_plan_require_calc>();
  r.RegisterClass<Tfrm_mrp_plan_capture>();
  r.RegisterClass<Tfrm_mrp_plan_require_calc>();
  r.RegisterClass<TfrmMrpPlanMRPCalc>();
  r.RegisterClass<TfrmMesPlanCalc>();
  r.RegisterClass<Tfrm_mrp_calc_preview>();
  r.RegisterClass<TfrmMpsRelRequireCalc>();
  r.RegisterClass<TfrmMrpRelRequireCalc>();
  r.RegisterClass<TMpsBomLevelCheck>();
  r.RegisterClass<TMpsPlanSetPlanLevel>();
  r.RegisterClass<TMpsPlanTraceMakePlan>();
  r.RegisterClass<TfrmMpsPlanTraceByBom>();
  r.RegisterClass<TfrmPdmBomMtn>();
  r.RegisterClass<Tfrm_con_project_trace>();
  r.RegisterClass<Tfrm_dsn_project_trace>();
  r.RegisterClass<Tfrm_oom_make_progress>();
  r.RegisterClass<Tfrm_mcs_plan_progress>();
  r.RegisterClass<Tfrm_mrp_plan_progress>();
}
