/*
 * Running the action performs the inherited Execute, then opens a fresh analysis window modally.
 * The window gets its parameters before FormInit, and the inherited result is returned whatever
 * happens in it.
 */
#include "statements/widgets/VelAnalyse.h"

#include "core/utl_public.h"
#include "statements/widgets/sys_analyse_frm.h"

TVelActionResult TVelAnalyse::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  Tfrm_sys_analyse form(nullptr, false);
  form.setWindowTitle(ExtractNameAfterBackslash(GlobalParam.GetValue(QStringLiteral("功能信息.显示名称")).toString()) +
                      QStringLiteral("分析"));
  form.SetGlobalParamstr(GlobalParam.Str());
  form.FormInit();
  form.ShowModal();
  return result;
}
