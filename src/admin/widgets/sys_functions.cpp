/*
 * Runs small system functions that need no window of their own in the function tree. Most Execute
 * methods pass their global parameters to one shared template, which builds the matching window,
 * initialises it and shows it modally. The web site function instead goes through
 * SysOpenWebAddress, which judges the address before handing it on, and the unfinished-function
 * one shows a text. RegisterSystemClasses has to run before these classes can be created by name.
 */
#include "admin/widgets/sys_functions.h"

#include "admin/widgets/sys_data_rectify_frm.h"
#include "admin/widgets/sys_rectify_xml.h"

#include "admin/widgets/sys_about_frm.h"
#include "admin/widgets/sys_backup_frm.h"
#include "admin/widgets/sys_chgpw_frm.h"
#include "admin/widgets/sys_data_carry_frm.h"
#include "admin/widgets/sys_data_transfer_frm.h"
#include "admin/widgets/sys_memo_subscribe_frm.h"
#include "admin/widgets/sys_notify_frm.h"
#include "admin/widgets/sys_product_upgrade_frm.h"
#include "admin/widgets/sys_system_upgrade_frm.h"
#include "admin/widgets/sys_user_config_frm.h"
#include "core/VelClassRegistry.h"
#include "platform/dialogs/VelDialogs.h"

#include <QUrl>
#include <memory>

namespace SysFunctions {

// Creates the window, hands it the function's global parameters,
// initialises it and runs it modally; the window goes when it closes.
template <class TForm>
void RunModal(const QVariant& Global) {
  // The unique_ptr frees the window on every way out, also when FormInit answers false and the
  // window is never shown.
  auto form = std::make_unique<TForm>();
  // Has to come before FormInit, which may read its settings from these parameters.
  form->SetGlobalParamstr(Global);
  if (form->FormInit()) form->ShowModal();
}

}  // namespace SysFunctions

void Tsys_backup::Execute() { SysFunctions::RunModal<Tfrm_sys_backup>(GlobalParamstr()); }

void Tsys_restore::Execute() { SysFunctions::RunModal<Tfrm_sys_restore>(GlobalParamstr()); }

void Tsys_about::Execute() { SysFunctions::RunModal<Tfrm_sys_About>(GlobalParamstr()); }

void Tsys_change_password::Execute() { SysFunctions::RunModal<Tfrm_sys_chgpw>(GlobalParamstr()); }

void Tsys_data_carry::Execute() { SysFunctions::RunModal<Tfrm_sys_data_carry>(GlobalParamstr()); }

void Tsys_data_transfer::Execute() { SysFunctions::RunModal<Tfrm_sys_data_transfer>(GlobalParamstr()); }

void Tsys_user_config::Execute() { SysFunctions::RunModal<Tfrm_sys_user_config>(GlobalParamstr()); }

void Tsys_product_upgrade::Execute() { SysFunctions::RunModal<Tfrm_sys_product_upgrade>(GlobalParamstr()); }

void Tsys_subscribe::Execute() { SysFunctions::RunModal<Tfrm_sys_notify>(GlobalParamstr()); }

bool SysOpenWebAddress(const QString& Address) {
  const QString text = Address.trimmed();
  if (text.isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("没有设置服务商网址。"));
    return false;
  }
  // Only a web page is opened: an address naming a file, a program or any
  // other scheme is refused.
  const QUrl url = QUrl::fromUserInput(text);
  // fromUserInput turns a bare host name into an http address but a local path into a file one, so
  // the scheme is judged after the conversion. The host test also stops addresses such as "http:",
  // which carry the right scheme but name no server.
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    VelDialogs::ShowInfo(QStringLiteral("“%1”不是 http 或 https 网址，不能打开。").arg(text));
    return false;
  }
  // True says that the address was handed over, not that the page loaded.
  if (!VelDialogs::OpenUrl(url)) {
    VelDialogs::ShowInfo(QStringLiteral("无法打开网址 %1。").arg(url.toString()));
    return false;
  }
  return true;
}

// The answer can be dropped because SysOpenWebAddress has already told the user about a refusal.
void Tsys_website::Execute() { SysOpenWebAddress(GlobalParam.GetValue(QStringLiteral("服务商信息.网址")).toString()); }

void Tsys_developing_error::Execute() {
  const QString text = GlobalParam.GetValue(QStringLiteral("功能信息.功能参数")).toString();
  VelDialogs::ShowInfo(text.isEmpty() ? QStringLiteral("当前功能正在开发中。") : text);
}

void RegisterSystemClasses() {
  // Taken by reference, so the classes land in the shared registry and not in a local copy. A new
  // function class needs its own line below to be found by name.
  TVelClassRegistry& r = VelClassRegistry();
  r.RegisterClass<Tsys_backup>();
  r.RegisterClass<Tsys_restore>();
  r.RegisterClass<Tsys_about>();
  r.RegisterClass<Tsys_change_password>();
  r.RegisterClass<Tsys_data_carry>();
  r.RegisterClass<Tsys_user_config>();
  r.RegisterClass<Tsys_website>();
  r.RegisterClass<Tsys_developing_error>();
  r.RegisterClass<Tsys_subscribe>();
  r.RegisterClass<Tfrm_sys_notify>();
  r.RegisterClass<Tsys_memo_subscribe>();
  r.RegisterClass<Tsys_data_transfer>();
  r.RegisterClass<Tsys_product_upgrade>();
  r.RegisterClass<Tfrm_sys_data_rectify>();
  VelRegisterRectifyXmlClasses();
  r.RegisterClass<Tfrm_sys_system_upgrade>();
}
