/*
 * Runs the inherited action, then titles a new statistics window from the display name's part
 * after the backslash and passes the global parameters before FormInit, ahead of showing it.
 */
#include "statements/widgets/VelStatistics.h"

#include "core/utl_public.h"
#include "statements/widgets/sys_statistics_frm.h"

#include <memory>

TVelActionResult TVelStatistics::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  auto form = std::make_unique<Tfrm_sys_statistics>(nullptr, false);
  form->setWindowTitle(ExtractNameAfterBackslash(GlobalParam.GetValue(QStringLiteral("功能信息.显示名称")).toString()) +
                       QStringLiteral("统计"));
  form->SetGlobalParamstr(GlobalParam.Str());
  form->FormInit();
  form->ShowModal();
  return result;
}
