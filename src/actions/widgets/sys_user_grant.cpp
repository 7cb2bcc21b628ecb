/*
 * Runs the inherited action first and returns its result whatever the modal rights window does;
 * the user name is set before FormInit, and is empty without a grid.
 */
#include "actions/widgets/sys_user_grant.h"

#include "actions/widgets/sys_grant_mtn_frm.h"
#include "platform/dialogs/VelDialogs.h"

#include <QApplication>

TVelActionResult Tsys_user_grant::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  Tfrm_sys_grant_mtn form(QApplication::activeWindow());
  form.SetGlobalParamstr(GlobalParamstr());
  form.SetUserName(DBGrid() ? DBGrid()->GridFieldValue(QStringLiteral("sys_user_sUserName")).toString() : QString());
  form.FormInit();
  VelDialogs::ExecModal(&form);
  return result;
}
