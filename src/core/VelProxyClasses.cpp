// Registration of the proxies this library defines, so a server can create
// them by the class name a request carries, and the proxies that only the
// server program creates.
#include "core/VelProductionProxies.h"
#include "core/cio_acc_special.h"
#include "core/cio_aps_special.h"
#include "core/cio_atm_special.h"
#include "core/cio_cat_special.h"
#include "core/cio_coa_special.h"
#include "core/cio_csm_special.h"
#include "core/cio_eip_special.h"
#include "core/cio_ifm_special.h"
#include "core/cio_inv_special.h"
#include "core/cio_led_special.h"
#include "core/cio_mcs_special.h"
#include "core/cio_mek_stk_special.h"
#include "core/cio_mps_special.h"
#include "core/cio_mrp_special.h"
#include "core/cio_pdm_special.h"
#include "core/cio_mea_special.h"
#include "core/cio_slm_special.h"
#include "core/cio_stk_special.h"
#include "core/cio_sys_article.h"
#include "core/cio_sys_attach_file.h"
#include "core/cio_sys_board.h"
#include "core/cio_sys_chart.h"
#include "core/cio_sys_check.h"
#include "core/cio_sys_sync.h"
#include "core/cio_sys_chat_history.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_datadic.h"
#include "core/cio_sys_datadic_desc.h"
#include "core/cio_sys_design.h"
#include "core/cio_sys_maintain.h"
#include "core/cio_sys_element_default.h"
#include "core/cio_sys_email.h"
#include "core/cio_sys_file.h"
#include "core/cio_sys_form.h"
#include "core/cio_sys_format.h"
#include "core/cio_sys_function.h"
#include "core/cio_sys_grant.h"
#include "core/cio_sys_grid_format.h"
#include "core/cio_sys_menu.h"
#include "core/cio_sys_migration.h"
#include "core/cio_sys_model.h"
#include "core/cio_sys_node.h"
#include "core/cio_sys_param.h"
#include "core/cio_sys_param_bind.h"
#include "core/cio_sys_query.h"
#include "core/cio_sys_report.h"
#include "core/cio_sys_sequenceno.h"
#include "core/cio_sys_sql.h"
#include "core/cio_sys_system.h"
#include "core/cio_sys_update.h"
#include "core/cio_sys_user.h"
#include "core/cio_sys_user_default_action.h"
#include "core/cio_sys_user_relation.h"
#include "core/cio_sys_notify.h"
#include "core/cio_sys_workflow.h"
#include "core/cio_sys_voucher.h"
#include "core/cio_tes_special.h"
#include "core/cio_vip_special.h"
#include "core/cio_vod_act_special.h"

// Each line pairs a proxy class with the macro that lists its remote methods. The two are separate
// arguments, so a new line has to name both for the same class. A line here does not make the
// class creatable by name: that takes a RegisterClass call in RegisterCoreProxyClasses, and the
// lists of names come from the table functions at the end. Some registered classes, such as
// Tcio_sys_article and Tcio_sys_data, have no line here.
VEL_PROXY_IMPLEMENT(Tcio_acc_special, VEL_CIO_ACC_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_aps_special, VEL_CIO_APS_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_atm_special, VEL_CIO_ATM_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_cat_special, VEL_CIO_CAT_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_csm_special, VEL_CIO_CSM_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_ifm_special, VEL_CIO_IFM_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_inv_special, VEL_CIO_INV_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_led_special, VEL_CIO_LED_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_mcs_special, VEL_CIO_MCS_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_mek_stk_special, VEL_CIO_MEK_STK_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_mps_special, VEL_CIO_MPS_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_mrp_special, VEL_CIO_MRP_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_pdm_special, VEL_CIO_PDM_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_mea_special, VEL_CIO_MEA_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_vip_special, VEL_CIO_VIP_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_coa_special, VEL_CIO_COA_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_eip_special, VEL_CIO_EIP_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_slm_special, VEL_CIO_SLM_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_stk_special, VEL_CIO_STK_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_attach_file, VEL_CIO_SYS_ATTACH_FILE_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_board, VEL_CIO_SYS_BOARD_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_chart, VEL_CIO_SYS_CHART_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_check, VEL_CIO_SYS_CHECK_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_chat_history, VEL_CIO_SYS_CHAT_HISTORY_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_element_default, VEL_CIO_SYS_ELEMENT_DEFAULT_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_email, VEL_CIO_SYS_EMAIL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_form, VEL_CIO_SYS_FORM_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_grant, VEL_CIO_SYS_GRANT_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_grid_format, VEL_CIO_SYS_GRID_FORMAT_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_menu, VEL_CIO_SYS_MENU_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_migration, VEL_CIO_SYS_MIGRATION_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_model, VEL_CIO_SYS_MODEL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_node, VEL_CIO_SYS_NODE_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_param, VEL_CIO_SYS_PARAM_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_param_bind, VEL_CIO_SYS_PARAM_BIND_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_report, VEL_CIO_SYS_REPORT_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_sql, VEL_CIO_SYS_SQL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_update, VEL_CIO_SYS_UPDATE_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_user_default_action, VEL_CIO_SYS_USER_DEFAULT_ACTION_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_user_relation, VEL_CIO_SYS_USER_RELATION_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_tes_special, VEL_CIO_TES_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_vod_act_special, VEL_CIO_VOD_ACT_SPECIAL_METHODS)
VEL_PROXY_IMPLEMENT(Tcio_sys_sync, VEL_CIO_SYS_SYNC_METHODS)

void RegisterCoreProxyClasses() {
  // The order of the list of classes a request may name; the proxies of
  // other modules join it from their own libraries.
  VelClassRegistry().RegisterClass<Tcio_aps_special>();
  // The class is given as a template argument, so its header has to be included above.
  // Registration happens only when this function runs, so it must be called before a request names
  // one of these classes.
  VelClassRegistry().RegisterClass<Tcio_coa_special>();
  // The order here is independent of the proxy tables: Tcio_mcs_special comes before
  // Tcio_mps_special in this list but after it in ProductionProxyTables.
  VelClassRegistry().RegisterClass<Tcio_mcs_special>();
  VelClassRegistry().RegisterClass<Tcio_mps_special>();
  VelClassRegistry().RegisterClass<Tcio_mrp_special>();
  VelClassRegistry().RegisterClass<Tcio_pdm_special>();
  VelClassRegistry().RegisterClass<Tcio_stk_special>();
  // The first registered class that has no VEL_PROXY_IMPLEMENT line above. The same holds for the
  // data, datadic, datadic_desc, design, maintain, file, format, function, notify, workflow,
  // query, sequenceno, system, user and voucher classes. None of these stands in the four tables
  // below either, so a change to one of them here touches the registration alone.
  VelClassRegistry().RegisterClass<Tcio_sys_article>();
  VelClassRegistry().RegisterClass<Tcio_sys_attach_file>();
  VelClassRegistry().RegisterClass<Tcio_sys_board>();
  VelClassRegistry().RegisterClass<Tcio_sys_chart>();
  VelClassRegistry().RegisterClass<Tcio_sys_chat_history>();
  // Tcio_sys_check is implemented above and registered here, but none of the four tables below
  // lists it. Code that walks those tables does not meet it, while a request can still name it.
  VelClassRegistry().RegisterClass<Tcio_sys_check>();
  VelClassRegistry().RegisterClass<Tcio_sys_data>();
  VelClassRegistry().RegisterClass<Tcio_sys_datadic>();
  VelClassRegistry().RegisterClass<Tcio_sys_datadic_desc>();
  VelClassRegistry().RegisterClass<Tcio_sys_design>();
  VelClassRegistry().RegisterClass<Tcio_sys_maintain>();
  VelClassRegistry().RegisterClass<Tcio_sys_element_default>();
  VelClassRegistry().RegisterClass<Tcio_sys_email>();
  VelClassRegistry().RegisterClass<Tcio_sys_file>();
  VelClassRegistry().RegisterClass<Tcio_sys_form>();
  VelClassRegistry().RegisterClass<Tcio_sys_format>();
  VelClassRegistry().RegisterClass<Tcio_sys_function>();
  VelClassRegistry().RegisterClass<Tcio_sys_grant>();
  VelClassRegistry().RegisterClass<Tcio_sys_grid_format>();
  VelClassRegistry().RegisterClass<Tcio_sys_menu>();
  VelClassRegistry().RegisterClass<Tcio_sys_migration>();
  VelClassRegistry().RegisterClass<Tcio_sys_model>();
  VelClassRegistry().RegisterClass<Tcio_sys_node>();
  // Tcio_sys_notify and Tcio_sys_workflow stand between the node and param classes, so the list is
  // not alphabetical. Sorting it, or putting a class in the middle, moves the position of every
  // class that follows.
  VelClassRegistry().RegisterClass<Tcio_sys_notify>();
  VelClassRegistry().RegisterClass<Tcio_sys_workflow>();
  VelClassRegistry().RegisterClass<Tcio_sys_param>();
  VelClassRegistry().RegisterClass<Tcio_sys_param_bind>();
  VelClassRegistry().RegisterClass<Tcio_sys_query>();
  VelClassRegistry().RegisterClass<Tcio_sys_report>();
  VelClassRegistry().RegisterClass<Tcio_sys_sequenceno>();
  VelClassRegistry().RegisterClass<Tcio_sys_sql>();
  VelClassRegistry().RegisterClass<Tcio_sys_system>();
  VelClassRegistry().RegisterClass<Tcio_sys_update>();
  VelClassRegistry().RegisterClass<Tcio_sys_user>();
  VelClassRegistry().RegisterClass<Tcio_sys_user_default_action>();
  VelClassRegistry().RegisterClass<Tcio_sys_user_relation>();
  VelClassRegistry().RegisterClass<Tcio_sys_voucher>();
  // From here to Tcio_vod_act_special come the five classes that HrProxyTables lists, in the same
  // order as there. A class added to that group needs a line in both places, since neither list is
  // built from the other.
  VelClassRegistry().RegisterClass<Tcio_atm_special>();
  VelClassRegistry().RegisterClass<Tcio_slm_special>();
  VelClassRegistry().RegisterClass<Tcio_tes_special>();
  VelClassRegistry().RegisterClass<Tcio_eip_special>();
  VelClassRegistry().RegisterClass<Tcio_vod_act_special>();
  // The trade module's business objects.
  VelClassRegistry().RegisterClass<Tcio_csm_special>();
  // The eight classes from Tcio_csm_special to Tcio_mek_stk_special are those of TradeProxyTables,
  // in the same order. As with the other groups, the two lists are kept in step by hand.
  VelClassRegistry().RegisterClass<Tcio_vip_special>();
  VelClassRegistry().RegisterClass<Tcio_cat_special>();
  VelClassRegistry().RegisterClass<Tcio_acc_special>();
  VelClassRegistry().RegisterClass<Tcio_ifm_special>();
  VelClassRegistry().RegisterClass<Tcio_inv_special>();
  VelClassRegistry().RegisterClass<Tcio_led_special>();
  VelClassRegistry().RegisterClass<Tcio_mek_stk_special>();
  // Tcio_mea_special is registered after the trade classes but belongs to ProductionProxyTables,
  // where it is the last row. Its place here says nothing about its module.
  VelClassRegistry().RegisterClass<Tcio_mea_special>();
  // Like Tcio_sys_check, this class is implemented and registered in this file without a row in
  // any of the four tables.
  VelClassRegistry().RegisterClass<Tcio_sys_sync>();
}

// Covers the coa and stk classes and twenty of the sys classes. The four table functions have no
// class in common, so a caller that joins their results gets each class once; a class moved to
// another group must leave its old table.
const QVector<TVelProxyTable>& ServerOnlyProxyTables() {
  // A function-local static is filled on the first call, not at program start, so StaticClassName
  // and StaticMethodNames are not called during static initialization. C++ guarantees that threads
  // arriving together see it built once. Each row pairs a class name with the method names of the
  // same class; both halves are written out, so a copied row needs both changed.
  static const QVector<TVelProxyTable> tables{
      {Tcio_coa_special::StaticClassName(), Tcio_coa_special::StaticMethodNames()},
      {Tcio_stk_special::StaticClassName(), Tcio_stk_special::StaticMethodNames()},
      {Tcio_sys_attach_file::StaticClassName(), Tcio_sys_attach_file::StaticMethodNames()},
      {Tcio_sys_board::StaticClassName(), Tcio_sys_board::StaticMethodNames()},
      {Tcio_sys_chart::StaticClassName(), Tcio_sys_chart::StaticMethodNames()},
      {Tcio_sys_chat_history::StaticClassName(), Tcio_sys_chat_history::StaticMethodNames()},
      {Tcio_sys_element_default::StaticClassName(), Tcio_sys_element_default::StaticMethodNames()},
      {Tcio_sys_email::StaticClassName(), Tcio_sys_email::StaticMethodNames()},
      {Tcio_sys_form::StaticClassName(), Tcio_sys_form::StaticMethodNames()},
      {Tcio_sys_grant::StaticClassName(), Tcio_sys_grant::StaticMethodNames()},
      {Tcio_sys_grid_format::StaticClassName(), Tcio_sys_grid_format::StaticMethodNames()},
      {Tcio_sys_menu::StaticClassName(), Tcio_sys_menu::StaticMethodNames()},
      {Tcio_sys_migration::StaticClassName(), Tcio_sys_migration::StaticMethodNames()},
      {Tcio_sys_model::StaticClassName(), Tcio_sys_model::StaticMethodNames()},
      {Tcio_sys_node::StaticClassName(), Tcio_sys_node::StaticMethodNames()},
      {Tcio_sys_param::StaticClassName(), Tcio_sys_param::StaticMethodNames()},
      {Tcio_sys_param_bind::StaticClassName(), Tcio_sys_param_bind::StaticMethodNames()},
      {Tcio_sys_report::StaticClassName(), Tcio_sys_report::StaticMethodNames()},
      {Tcio_sys_sql::StaticClassName(), Tcio_sys_sql::StaticMethodNames()},
      {Tcio_sys_update::StaticClassName(), Tcio_sys_update::StaticMethodNames()},
      {Tcio_sys_user_default_action::StaticClassName(), Tcio_sys_user_default_action::StaticMethodNames()},
      {Tcio_sys_user_relation::StaticClassName(), Tcio_sys_user_relation::StaticMethodNames()},
  };
  // The reference stays valid until the statics are destroyed at program exit, so callers may keep
  // it without copying the rows. The vector is const and does not change after the first call.
  return tables;
}

// Five rows, the same classes in the same order as the run from Tcio_atm_special to
// Tcio_vod_act_special in RegisterCoreProxyClasses. Being listed here does not register a class:
// this function only gives names.
const QVector<TVelProxyTable>& HrProxyTables() {
  // Built on the first call and then shared by all callers, as in ServerOnlyProxyTables.
  static const QVector<TVelProxyTable> tables{
      {Tcio_atm_special::StaticClassName(), Tcio_atm_special::StaticMethodNames()},
      {Tcio_slm_special::StaticClassName(), Tcio_slm_special::StaticMethodNames()},
      {Tcio_tes_special::StaticClassName(), Tcio_tes_special::StaticMethodNames()},
      {Tcio_eip_special::StaticClassName(), Tcio_eip_special::StaticMethodNames()},
      {Tcio_vod_act_special::StaticClassName(), Tcio_vod_act_special::StaticMethodNames()},
  };
  return tables;
}

// Five of the six classes stand near the top of the registration list and Tcio_mea_special near
// its end. The rows here have their own order, so neither list can be derived from the other.
const QVector<TVelProxyTable>& ProductionProxyTables() {
  // Each table has its own static, so asking for this one does not build the other three.
  static const QVector<TVelProxyTable> tables{
      {Tcio_aps_special::StaticClassName(), Tcio_aps_special::StaticMethodNames()},
      {Tcio_mps_special::StaticClassName(), Tcio_mps_special::StaticMethodNames()},
      {Tcio_mcs_special::StaticClassName(), Tcio_mcs_special::StaticMethodNames()},
      {Tcio_mrp_special::StaticClassName(), Tcio_mrp_special::StaticMethodNames()},
      {Tcio_pdm_special::StaticClassName(), Tcio_pdm_special::StaticMethodNames()},
      {Tcio_mea_special::StaticClassName(), Tcio_mea_special::StaticMethodNames()},
  };
  return tables;
}

// Eight rows, with Tcio_mek_stk_special among them although Tcio_stk_special is in
// ServerOnlyProxyTables. The two are separate classes with separate method lists.
const QVector<TVelProxyTable>& TradeProxyTables() {
  // The method names are taken when the table is built, so a row keeps the list that
  // StaticMethodNames gave at the first call.
  static const QVector<TVelProxyTable> tables{
      {Tcio_csm_special::StaticClassName(), Tcio_csm_special::StaticMethodNames()},
      {Tcio_vip_special::StaticClassName(), Tcio_vip_special::StaticMethodNames()},
      {Tcio_cat_special::StaticClassName(), Tcio_cat_special::StaticMethodNames()},
      {Tcio_acc_special::StaticClassName(), Tcio_acc_special::StaticMethodNames()},
      {Tcio_ifm_special::StaticClassName(), Tcio_ifm_special::StaticMethodNames()},
      {Tcio_inv_special::StaticClassName(), Tcio_inv_special::StaticMethodNames()},
      {Tcio_led_special::StaticClassName(), Tcio_led_special::StaticMethodNames()},
      {Tcio_mek_stk_special::StaticClassName(), Tcio_mek_stk_special::StaticMethodNames()},
  };
  // Returned by reference like the other tables, so repeated calls cost no copy and give the same
  // object.
  return tables;
}
