/*
 * Opens the detail for a clicked link cell, either a data viewer or another function's form.
 * Execute first copies the link's parameters into the session, then picks the branch by whether a
 * target function is named; only the function branch checks that the target exists and is granted.
 * The form is built by class name from the target's global values.
 */
#include "actions/widgets/VelGridDetailView.h"

#include "base/VelError.h"
#include "core/widgets/VelForm.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelFunctionTargets.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/sys_data_viewer_frm.h"

#include <memory>

namespace VelGridDetailViewImpl {

QString DetailText(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace VelGridDetailViewImpl

using namespace VelGridDetailViewImpl;

QVariant TVelGridDetailView::TargetGlobalParamstr(const QString& TargetFunction) const {
  return VelTargetGlobalParamstr(FGlobalParam, TargetFunction);
}

void TVelGridDetailView::Execute() {
  if (!FHyperlinkInfo) return;
  const TVelKeyValues& parameters = FHyperlinkInfo->Parameters();
  const QString dataName = parameters.GetValue(DetailText("DataName")).trimmed();
  // The link's session text wins over "TargetFunction", and a target wins over "DataName", which
  // is then only a session value.
  const QString target =
      FHyperlinkInfo->Session().trimmed().isEmpty() ? parameters.GetValue(DetailText("TargetFunction")).trimmed() : FHyperlinkInfo->Session().trimmed();
  if (dataName.isEmpty() && target.isEmpty()) {
    VelDialogs::ShowInfo(DetailText("未定义明细数据对应的数据名称或功能名称。"));
    return;
  }
  for (int i = 0; i < parameters.Count(); ++i) FSessionParam.SetValue(parameters.GetKey(i), parameters.GetValueAt(i));
  if (target.isEmpty()) {
    ShowDataViewer(FGlobalParam.Str(), dataName, FSessionParam.Str());
    return;
  }
  const TVelFunctionProvider* functions = VelFunctionProvider();
  if (!functions || !functions->Exists(target)) {
    VelDialogs::ShowInfo(DetailText("未发现功能“%1”的定义").arg(target));
    return;
  }
  if (!VelHasFunctionGrant(target)) return;
  TVelParameters params(TargetGlobalParamstr(target));
  const QString className = params.GetValue(DetailText("功能信息.功能类名")).toString();
  std::unique_ptr<TVelForm> form(VelClassRegistry().CreateObject<TVelForm>(className, static_cast<QWidget*>(nullptr), false));
  if (!FHyperlinkInfo->Caption().isEmpty()) form->setWindowTitle(FHyperlinkInfo->Caption());
  // Both parameter sets go in before FormInit, so the form starts up with them in place.
  form->SetGlobalParamstr(params.Str());
  form->SetNavParamStr(FSessionParam.Str());
  form->FormInit();
  form->ShowModal();
}
