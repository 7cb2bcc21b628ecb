/*
 * Enters the statement windows and toolbar actions into the shared class registry, so that they
 * can be reached by class name, and hands the period manager its dialog. It is a single function
 * that keeps no state of its own and has to run before any of these names is looked up. A new
 * class needs its header above and a line of its own below, since registering one class does not
 * register others from the same header.
 */
#include "statements/widgets/VelStatementClasses.h"

#include "core/VelClassRegistry.h"
#include "statements/VelPeriodManager.h"
#include "statements/widgets/VelAnalyse.h"
#include "statements/widgets/VelBOMQuery.h"
#include "statements/widgets/VelSingleRowChartView.h"
#include "statements/widgets/VelDetailView.h"
#include "statements/widgets/VelGroupByOption.h"
#include "statements/widgets/VelLegend.h"
#include "statements/widgets/VelQueryButton.h"
#include "statements/widgets/VelStatistics.h"
#include "statements/widgets/dlg_period_select_frm.h"
#include "statements/widgets/sys_analyse_frm.h"
#include "statements/widgets/sys_analyse_hb_frm.h"
#include "statements/widgets/sys_analyse_tb_frm.h"
#include "statements/widgets/sys_bom_query_frm.h"
#include "statements/widgets/sys_child_bom_query_frm.h"
#include "statements/widgets/sys_child_data_list_frm.h"
#include "statements/widgets/sys_child_maintain_frm.h"
#include "statements/widgets/sys_child_statement_frm.h"
#include "statements/widgets/sys_detail_frm.h"
#include "statements/widgets/sys_detail_viewer_frm.h"
#include "statements/widgets/sys_gbf_frm.h"
#include "statements/widgets/sys_groupby_option_frm.h"
#include "statements/widgets/sys_legend_customized_frm.h"
#include "statements/widgets/sys_query_option_frm.h"
#include "statements/widgets/sys_search_engine_frm.h"
#include "statements/widgets/sys_browser_frm.h"
#include "statements/widgets/sys_faq_frm.h"
#include "statements/widgets/sys_html_frm.h"
#include "statements/widgets/sys_html_statement_frm.h"
#include "runtime/widgets/sys_recordset_sel_frm.h"
#include "statements/widgets/sys_period_statement_frm.h"
#include "statements/widgets/sys_pivot_statement_frm.h"
#include "statements/widgets/sys_prospect_statement_frm.h"
#include "statements/widgets/sys_related_statement_frm.h"
#include "statements/widgets/sys_pivot_mtn_frm.h"
#include "statements/widgets/sys_report_list_frm.h"
#include "statements/widgets/sys_statement_frm.h"
#include "statements/widgets/sys_statistics_customize_frm.h"
#include "statements/widgets/sys_statistics_frm.h"
#include "statements/widgets/sys_tree_query_frm.h"
#include "statements/widgets/sys_gauges_frm.h"
#include "statements/widgets/sys_trend_analyse_frm.h"
#include "statements/widgets/sys_trend_frm.h"

void RegisterStatementClasses() {
  // Held by reference, so the entries go into the program's shared registry and not into a local
  // copy.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<TVelBaseStatementForm>();
  r.RegisterClass<TVelGridStatementForm>();
  r.RegisterClass<Tfrm_sys_period_statement>();
  r.RegisterClass<Tfrm_sys_statement>();
  r.RegisterClass<TVelPivotStatementForm>();
  r.RegisterClass<Tfrm_sys_pivot_statement>();
  r.RegisterClass<Tfrm_sys_prospect_statement>();
  r.RegisterClass<Tfrm_sys_related_statement>();
  r.RegisterClass<Tfrm_sys_report_list>();
  r.RegisterClass<Tfrm_sys_pivot_mtn>();
  // No include above is named after this class; its declaration arrives through another header, so
  // an include that seems unused may still be needed. The same goes for Tfrm_sys_email,
  // Tfrm_sys_fax and Tfrm_sys_concept further down.
  r.RegisterClass<Tfrm_sys_date_pivot_mtn>();
  // Its header comes from the runtime's widgets folder, unlike the other windows here, yet it is
  // registered in this list.
  r.RegisterClass<Tfrm_sys_recordset_sel>();
  r.RegisterClass<Tfrm_dlg_period_select>();
  r.RegisterClass<Tfrm_sys_gbf>();
  r.RegisterClass<TVelStatistics>();
  r.RegisterClass<Tfrm_sys_statistics>();
  r.RegisterClass<Tfrm_sys_statistics_customize>();
  r.RegisterClass<Tfrm_sys_detail_viewer>();
  r.RegisterClass<TVelDetailView>();
  r.RegisterClass<Tfrm_sys_detail>();
  // This and the next three classes are the actions of VelQueryButton.cpp; each has its own
  // Execute and is registered separately.
  r.RegisterClass<TVelQueryButton>();
  r.RegisterClass<TVelQueryBy>();
  r.RegisterClass<TVelQueryOption>();
  r.RegisterClass<TVelSearchEngine>();
  r.RegisterClass<TVelGroupByOption>();
  r.RegisterClass<TVelOptionalGroupbyOption>();
  r.RegisterClass<TVelLegend>();
  r.RegisterClass<Tfrm_sys_query_option>();
  r.RegisterClass<Tfrm_sys_search_engine>();
  r.RegisterClass<Tfrm_sys_groupby_option>();
  r.RegisterClass<Tfrm_sys_legend_customized>();
  r.RegisterClass<Tfrm_sys_html>();
  r.RegisterClass<Tfrm_sys_html_statement>();
  r.RegisterClass<Tfrm_sys_browser>();
  r.RegisterClass<Tfrm_sys_email>();
  r.RegisterClass<Tfrm_sys_fax>();
  r.RegisterClass<Tfrm_sys_faq>();
  r.RegisterClass<Tfrm_sys_concept>();
  r.RegisterClass<Tfrm_sys_child_maintain>();
  r.RegisterClass<Tfrm_sys_child_statement>();
  r.RegisterClass<Tfrm_sys_child_data_list>();
  r.RegisterClass<Tfrm_sys_child_bom_query>();
  r.RegisterClass<Tfrm_sys_bom_query>();
  r.RegisterClass<TVelBOMQuery>();
  r.RegisterClass<Tfrm_sys_tree_query>();
  r.RegisterClass<TVelAnalyse>();
  r.RegisterClass<Tfrm_sys_analyse>();
  r.RegisterClass<Tfrm_sys_analyse_hb>();
  r.RegisterClass<Tfrm_sys_analyse_tb>();
  // The chart window it opens needs no entry for that, because the action creates Tfrm_sys_chart
  // directly as a local object.
  r.RegisterClass<TVelSingleRowChartView>();
  r.RegisterClass<Tfrm_sys_trend>();
  r.RegisterClass<Tfrm_sys_gauges>();
  r.RegisterClass<Tfrm_sys_trend_analyse>();
  // The manager gets the address of a function rather than a class name, so this is separate from
  // registering Tfrm_dlg_period_select above. It is set on the class, so no manager object has to
  // exist yet.
  TVelPeriodManager::SetDialogRunner(&VelRunPeriodSelectDialog);
}
