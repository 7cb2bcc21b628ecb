#include "modules/production/widgets/VelProductionClasses.h"

#include "core/VelClassRegistry.h"
#include "modules/production/widgets/ApsScheduleCalc.h"
#include "modules/production/widgets/ApsScheduleChart.h"
#include "modules/production/widgets/ApsScheduleTaskChart.h"
#include "modules/production/widgets/ApsScheduleTasks.h"
#include "modules/production/widgets/MpsPlanMRPCalc.h"
#include "modules/production/widgets/VelBomTrace.h"

void RegisterProductionClasses() {
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tfrm_mcs_bom_trace>();
  r.RegisterClass<Tfrm_mrp_bom_trace>();
  r.RegisterClass<Tfrm_pdm_bom_trace>();
  r.RegisterClass<Tfrm_pdm_bom_compare>();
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
}
