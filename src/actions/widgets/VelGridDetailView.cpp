#include "actions/widgets/VelGridDetailView.h"

#include "base/VelError.h"
#include "core/widgets/VelForm.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"
#include "runtime/widgets/sys_data_viewer_frm.h"

#include <memory>

namespace VelGridDetailViewImpl {

QString DetailText(const char* utf8) { return QString::fromUtf8(utf8); }

// The deploy entries of a function (a function may hang in the tree more
// than once).
QStringList DeployNamesOf(const QString& FunctionName) {
  QStringList names;
  TVelGlobalObjects* objects = VelGlobalObjects();
  const TVelRecordsetPtr deploys = objects ? objects->Deploys() : TVelRecordsetPtr();
  if (!deploys) return names;
  const int name = deploys->FieldIndex(QStringLiteral("sName"));
  const int function = deploys->FieldIndex(QStringLiteral("sFunction"));
  if (name < 0 || function < 0) return names;
  for (int r = 0; r < deploys->RecordCount(); ++r)
    if (deploys->TextAt(r, function).trimmed().compare(FunctionName.trimmed(), Qt::CaseInsensitive) == 0)
      names << deploys->TextAt(r, name);
  return names;
}

}  // namespace VelGridDetailViewImpl

using namespace VelGridDetailViewImpl;

bool VelHasFunctionGrant(const QString& FunctionName) {
  const TVelGrantManager* grants = VelGrantManager();
  if (!grants) return true;
  const QStringList deploys = DeployNamesOf(FunctionName);
  if (deploys.isEmpty()) return grants->HasGrant(FunctionName, true);
  for (const QString& d : deploys)
    if (grants->HasGrant(d, false)) return true;
  return grants->HasGrant(deploys.first(), true);
}

QVariant TVelGridDetailView::TargetGlobalParamstr(const QString& TargetFunction) const {
  const QString system = FGlobalParam.GetValue(DetailText("功能信息.所属系统")).toString();
  const QString source = FGlobalParam.GetValue(DetailText("功能信息.功能名称")).toString();
  TVelParameters params;
  params.AddParamstr(FGlobalParam.Str());
  // The caller's grant lines are not the target's.
  for (const char* name : {"功能信息.功能权限", "用户信息.用户层级", "用户信息.机构层级"}) params.SetValue(DetailText(name), QVariant());
  if (const TVelFunctionProvider* functions = VelFunctionProvider())
    params.AddParamstr(functions->GetFunctionParamStr(TargetFunction));
  if (const TVelGrantManager* grants = VelGrantManager()) {
    const QStringList deploys = DeployNamesOf(TargetFunction);
    params.AddParamstr(grants->GetGrantParamStr(deploys.isEmpty() ? TargetFunction : deploys.first()));
  }
  params.SetValue(DetailText("功能信息.所属系统"), system);
  params.SetValue(DetailText("功能信息.功能名称"), TargetFunction);
  params.SetValue(DetailText("功能信息.来源系统"), system);
  params.SetValue(DetailText("功能信息.来源功能"), source);
  return params.Str();
}

void TVelGridDetailView::Execute() {
  if (!FHyperlinkInfo) return;
  const TVelKeyValues& parameters = FHyperlinkInfo->Parameters();
  const QString dataName = parameters.GetValue(DetailText("DataName")).trimmed();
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
  form->SetGlobalParamstr(params.Str());
  form->SetNavParamStr(FSessionParam.Str());
  form->FormInit();
  form->ShowModal();
}
