/*
 * Enters the developer tools' classes in the shared class registry, from which they can be created
 * by name. Most are registered directly through the registry reference, while the group XML and
 * design XML tools are called to register theirs. Two install calls run in between, so one call of
 * this function sets up the whole set.
 */
#include "devtools/widgets/VelDevtoolsClasses.h"

#include "core/VelClassRegistry.h"
#include "devtools/widgets/ccp_resource_load.h"
#include "devtools/widgets/ccp_function_actions.h"
#include "devtools/widgets/ccp_migrate_frm.h"
#include "devtools/widgets/ccp_script_update_frm.h"
#include "devtools/widgets/VelActionTest.h"
#include "devtools/widgets/ccp_design_xml.h"
#include "devtools/widgets/ccp_group_xml.h"
#include "devtools/widgets/sys_test_config_frm.h"
#include "devtools/widgets/sys_test_console_frm.h"
#include "devtools/widgets/ccp_create_table_frm.h"
#include "devtools/widgets/ccp_script_load_frm.h"
#include "devtools/widgets/ccp_data_check.h"
#include "devtools/widgets/ccp_data_check_frm.h"
#include "devtools/widgets/sys_function_test_config_frm.h"
#include "devtools/widgets/sys_function_test_frm.h"
#include "devtools/widgets/ccp_element_tools.h"
#include "devtools/widgets/ccp_gen_function.h"
#include "devtools/widgets/ccp_data_gen.h"
#include "devtools/widgets/ccp_data_gen_sqlstring.h"
#include "devtools/widgets/ccp_create_install_frm.h"

void RegisterDevtoolsClasses() {
  // This has to be a reference, so that the registrations below reach the shared registry itself.
  TVelClassRegistry& r = VelClassRegistry();
  // Each tool adds its own line below. Registering a class again does
  // nothing, so a second call (tests open several main windows) is harmless.
  (void)r;
  // The class is given as a template argument, so a new tool needs its header included above as
  // well as a line here.
  r.RegisterClass<Tccp_resource_load>();
  r.RegisterClass<Tccp_resource_refresh>();
  r.RegisterClass<Tfrm_ccp_migrate>();
  r.RegisterClass<Tfrm_ccp_script_update>();
  r.RegisterClass<Tfrm_sys_test_console>();
  r.RegisterClass<Tfrm_sys_test_config>();
  VelInstallTestConfigDialog();
  r.RegisterClass<Tccp_function_export>();
  r.RegisterClass<Tccp_function_import>();
  r.RegisterClass<Tccp_function_run>();
  r.RegisterClass<Tfrm_ccp_create_table>();
  r.RegisterClass<Tfrm_ccp_script_load>();
  r.RegisterClass<Tfrm_ccp_data_check>();
  r.RegisterClass<Tccp_data_check>();
  r.RegisterClass<Tfrm_sys_function_test>();
  // TVelFunctionTester::ShowConfigDialog creates this dialog by its class name, so the
  // registration must be in place before that dialog is opened.
  r.RegisterClass<Tfrm_sys_function_test_config>();
  r.RegisterClass<Tccp_element_add_system_fields>();
  r.RegisterClass<Tccp_element_copy>();
  r.RegisterClass<Tccp_element_reference>();
  r.RegisterClass<Tccp_element_check>();
  r.RegisterClass<Tccp_data_gen_sqlstring>();
  r.RegisterClass<Tccp_data_gen_function>();
  r.RegisterClass<Tccp_element_gen_function>();
  r.RegisterClass<Tccp_data_gen>();
  VelInstallScriptGenChoice();
  // This call and the next take no registry argument; their classes are listed in their own units
  // and not here.
  VelRegisterGroupXmlClasses();
  VelRegisterDesignXmlClasses();
  r.RegisterClass<Tfrm_ccp_create_install>();
  r.RegisterClass<Tfrm_ccp_create_install_config>();
}
