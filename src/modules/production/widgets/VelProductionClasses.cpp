#include "modules/production/widgets/VelProductionClasses.h"

#include "core/VelClassRegistry.h"
#include "modules/production/widgets/McsCaptureForms.h"
#include "modules/production/widgets/MpsPlanActions.h"
#include "modules/production/widgets/MpsPlanMRPCalc.h"
#include "modules/production/widgets/MrpPlanCalcForms.h"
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
}
