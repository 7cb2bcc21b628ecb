/*
 * Opens the related sheet of a target function on the current record. The first run finds the
 * target, checks the user's right to it and builds the window; each run then loads the current
 * record into the window and shows it.
 */
#include "actions/widgets/VelRelFunction.h"

#include "actions/widgets/VelTrace.h"
#include "actions/widgets/sys_related_sheet_frm.h"
#include "actions/widgets/sys_trace_frm.h"
#include "base/VelError.h"
#include "runtime/VelFunctionTargets.h"

TVelRelFunction::TVelRelFunction() = default;
TVelRelFunction::~TVelRelFunction() = default;

QString TVelRelFunction::TargetFunction() const {
  const TVelKeyValues& params = ActionInfo().Parameters();
  const int i = params.IndexOfKey(QStringLiteral("TargetFunction"));
  // A parameter of blanks alone counts as missing, and the name made from function and caption is
  // used.
  const QString target = i >= 0 ? params.GetValueAt(i).trimmed() : QString();
  if (!target.isEmpty()) return target;
  return VelActionFunctionName(GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")).toString(), ActionInfo().Caption());
}

TVelActionResult TVelRelFunction::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!frm_sys_related_sheet) {
    const QString target = TargetFunction();
    // Checked before anything is built, so a refused user leaves no window behind and the next run
    // checks again.
    if (!VelUserMayUseFunction(GlobalParam.Str(), target))
      throw EVelError(QStringLiteral("您没有“%1”的使用权限，请与管理员联系授权。").arg(target));
    auto form = std::make_unique<Tfrm_sys_related_sheet>();
    const QString shown = GlobalParam.GetValue(QStringLiteral("功能信息.显示名称")).toString();
    form->setWindowTitle(shown.mid(shown.lastIndexOf(QLatin1Char('\\')) + 1));
    // A copy, so the action's own global parameters keep their function name and grants.
    TVelParameters global(GlobalParam.Str());
    global.SetValue(QStringLiteral("功能信息.功能名称"), target);
    VelHandOverFunctionGrants(global, target);
    form->SetGlobalParamstr(global.Str());
    form->FormInit();
    // Kept only once FormInit is through; if it throws, the next run builds the window afresh.
    frm_sys_related_sheet = std::move(form);
  }
  frm_sys_related_sheet->SetSessionParamstr(GetCurrentRecordParamStr(QString()));
  frm_sys_related_sheet->ShowModal();
  return result;
}
