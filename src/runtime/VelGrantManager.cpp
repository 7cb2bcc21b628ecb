#include "runtime/VelGrantManager.h"

#include "core/VelError.h"
#include "core/cio_sys_system.h"
#include "platform/dialogs/VelDialogs.h"

namespace {
TVelGrantManager* gGrantManager = nullptr;

QString Cell(const TVelRecordset& rs, int row, const QString& column) {
  const int field = rs.FieldIndex(column);
  if (field < 0) return QString();
  const QVariant v = rs.ValueAt(row, field);
  return v.metaType().id() == QMetaType::Nullptr ? QString() : v.toString();
}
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
  if (proxy.GetUserGrant(FGlobalParam.Str(), QVariant(), FSessionParam.Str(), rstno, rststr, rstrs) != 0)
    if (TVelRecordsetPtr rs = VarToRecordset(rstrs)) FGrantInfos = rs;
}

int TVelGrantManager::FindRow(const QString& DeployName) const {
  const int field = FGrantInfos->FieldIndex(QStringLiteral("sName"));
  if (field < 0) return -1;
  for (int i = 0; i < FGrantInfos->RecordCount(); ++i)
    if (FGrantInfos->ValueAt(i, field).toString() == DeployName) return i;
  return -1;
}

bool TVelGrantManager::HasGrant(const QString& DeployName, bool ShowErrorMessage) const {
  if (FGlobalParam.GetValue(QStringLiteral("用户信息.用户级别")).toInt() > 2) return true;
  const int row = FindRow(DeployName);
  if (row < 0 || Cell(*FGrantInfos, row, QStringLiteral("iLevel")).toInt() == 0) return true;
  if (Cell(*FGrantInfos, row, QStringLiteral("sHasGrant")) == QStringLiteral("是")) return true;
  if (ShowErrorMessage) VelDialogs::ShowInfo(QStringLiteral("您没有该功能的使用权限，请与管理员联系授权。"));
  return false;
}

QVariant TVelGrantManager::GetGrantParamStr(const QString& DeployName) const {
  TVelParameters p;
  const int row = FindRow(DeployName);
  if (row >= 0 && Cell(*FGrantInfos, row, QStringLiteral("iLevel")).toInt() != 0) {
    p.SetValue(QStringLiteral("功能信息.功能权限"), Cell(*FGrantInfos, row, QStringLiteral("sGrant")));
    const QString person = Cell(*FGrantInfos, row, QStringLiteral("sPersonLevel"));
    const QString org = Cell(*FGrantInfos, row, QStringLiteral("sOrgLevel"));
    if (!person.isEmpty()) p.SetValue(QStringLiteral("用户信息.用户层级"), person);
    if (!org.isEmpty()) p.SetValue(QStringLiteral("用户信息.机构层级"), org);
  }
  return p.Str();
}
