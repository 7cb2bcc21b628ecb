/*
 * Answers whether the user may open a deploy entry and which operations and levels come with it,
 * from grant rows looked up by deploy name. The global parameters must be set before Initialize,
 * which takes the user's name and the server location from them. An entry without a row or with
 * iLevel 0 is not under control: HasGrant lets it pass and GetGrantParamStr returns no values for
 * it.
 */
#include "runtime/VelGrantManager.h"

#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
TVelGrantManager* gGrantManager = nullptr;
}  // namespace

TVelGrantManager* VelGrantManager() { return gGrantManager; }
void SetVelGrantManager(TVelGrantManager* Manager) { gGrantManager = Manager; }

TVelGrantManager::TVelGrantManager() : FGrantInfos(TVelRecordset::Create()) {}

void TVelGrantManager::Initialize() {
  FSessionParam.SetValue(QStringLiteral("用户信息.用户姓名"), FGlobalParam.GetValue(QStringLiteral("用户信息.用户姓名")));
  Tcio_sys_system proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Only a real recordset replaces the held rows, so FGrantInfos stays usable for FindRow after a
  // failed call.
  if (proxy.GetUserGrant(FGlobalParam.Str(), QVariant(), FSessionParam.Str(), rstno, rststr, rstrs) != 0)
    if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) FGrantInfos = rs;
}

int TVelGrantManager::FindRow(const QString& DeployName) const {
  return VelFindRow(*FGrantInfos, QStringLiteral("sName"), DeployName);
}

bool TVelGrantManager::HasGrant(const QString& DeployName, bool ShowErrorMessage) const {
  // Level 3 passes without any lookup; level 2, or a missing level, which converts to 0, goes on
  // to the rows.
  if (FGlobalParam.GetValue(QStringLiteral("用户信息.用户级别")).toInt() > 2) return true;
  const int row = FindRow(DeployName);
  if (row < 0 || VelCellText(*FGrantInfos, row, QStringLiteral("iLevel")).toInt() == 0) return true;
  if (VelCellText(*FGrantInfos, row, QStringLiteral("sHasGrant")) == QStringLiteral("是")) return true;
  if (ShowErrorMessage) VelDialogs::ShowInfo(QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
  return false;
}

QVariant TVelGrantManager::GetGrantParamStr(const QString& DeployName) const {
  TVelParameters p;
  const int row = FindRow(DeployName);
  if (row >= 0 && VelCellText(*FGrantInfos, row, QStringLiteral("iLevel")).toInt() != 0) {
    // Set even when sGrant is empty, because its presence tells VelFunctionGrantParamstr that the
    // entry is controlled.
    p.SetValue(QStringLiteral("功能信息.功能权限"), VelCellText(*FGrantInfos, row, QStringLiteral("sGrant")));
    const QString person = VelCellText(*FGrantInfos, row, QStringLiteral("sPersonLevel"));
    const QString org = VelCellText(*FGrantInfos, row, QStringLiteral("sOrgLevel"));
    // Empty levels are left out so that VelFunctionGrantParamstr can take them from another entry
    // of the function.
    if (!person.isEmpty()) p.SetValue(QStringLiteral("用户信息.用户层级"), person);
    if (!org.isEmpty()) p.SetValue(QStringLiteral("用户信息.机构层级"), org);
  }
  return p.Str();
}
