#include "definitions/VelBaseAction.h"

#include "base/VelVariant.h"

#include <QRegularExpression>

namespace {

QString Text(const TVelParameters& Params, const QString& Name) { return Params.GetValue(Name).toString(); }

int Level(const TVelParameters& Params, const QString& Name) {
  bool ok = false;
  const int level = Params.GetValue(Name).toString().trimmed().toInt(&ok);
  return ok ? level : 0;
}

bool UserPassesEverything(const TVelParameters& Global) { return Level(Global, QStringLiteral("用户信息.用户级别")) >= 3; }

}  // namespace

TVelBaseAction::TVelBaseAction() = default;
TVelBaseAction::~TVelBaseAction() = default;

QString TVelBaseAction::GetGrantName() const { return FActionInfo.Caption(); }

bool TVelBaseAction::GetEnabled() const { return FDBGrid && !FDBGrid->GridRowIsEmpty(); }

TVelActionResult TVelBaseAction::Execute(QVariant&) {
  const QString refusal = CheckGrant();
  if (!refusal.isEmpty()) throw EVelError(refusal);
  return arTrue;
}

QString VelCheckGrant(const TVelParameters& Global, const QString& GrantName) {
  if (UserPassesEverything(Global)) return QString();
  if (Level(Global, QStringLiteral("功能信息.功能级别")) == 0) return QString();
  if (GrantName.isEmpty()) return QString();
  const QStringList granted = Text(Global, QStringLiteral("功能信息.功能权限")).split(QRegularExpression(QStringLiteral("[\r\n]+")));
  for (const QString& line : granted)
    if (line.trimmed().compare(GrantName, Qt::CaseInsensitive) == 0) return QString();
  return QStringLiteral("没有“%1”的权限。").arg(GrantName);
}

QString TVelBaseAction::CheckGrant() const {
  if (!FGrantControl) return QString();
  return VelCheckGrant(GlobalParam, GetGrantName());
}

QString VelCheckRecordState(const TVelParameters& Global, const TVelRecordset* DataSet, int ViewRow,
                            const QString& Prefix, const QString& ActionName) {
  if (ActionName == QStringLiteral("审核") || UserPassesEverything(Global)) return QString();
  auto value = [&](const QString& column) -> QVariant {
    if (!DataSet || ViewRow < 0 || ViewRow >= DataSet->RecordCount()) return QVariant();
    const int field = DataSet->FieldIndex(Prefix + QLatin1Char('_') + column);
    return field < 0 ? QVariant() : DataSet->ValueAt(ViewRow, field);
  };
  auto text = [&](const QString& column) {
    const QVariant v = value(column);
    return VarIsEmptyOrNull(v) ? QString() : v.toString();
  };
  // A record under a workflow carries its workflow's id.
  const QVariant ctrl = value(QStringLiteral("hCtrlId"));
  if (!VarIsEmptyOrNull(ctrl) && !ctrl.toString().isEmpty())
    return QStringLiteral("当前记录已经进行了流转，不允许进行“%1”").arg(ActionName);
  const QString system = Text(Global, QStringLiteral("功能信息.所属系统"));
  if (Text(Global, system + QStringLiteral(".数据是否私有")) != QStringLiteral("是")) return QString();
  if (text(QStringLiteral("hStatus")) != QStringLiteral("审核")) {
    const QString user = Text(Global, QStringLiteral("用户信息.用户层级"));
    const QString record = text(QStringLiteral("hPersonLevel"));
    if (!user.isEmpty() && !record.isEmpty() && user.compare(record, Qt::CaseInsensitive) != 0 &&
        !record.startsWith(user + QLatin1Char('\\'), Qt::CaseInsensitive))
      return QStringLiteral("当前记录的用户层级为“%1”，您的用户层级为“%2”，必须是本层用户或是上层用户才能进行记录的%3")
          .arg(record, user, ActionName);
    return QString();
  }
  QString who = text(QStringLiteral("hModifier"));
  if (who.isEmpty()) who = text(QStringLiteral("hCreater"));
  if (who.isEmpty()) return QString();
  if (who != Text(Global, QStringLiteral("用户信息.用户姓名")))
    return QStringLiteral("当前记录由 ") + who + QStringLiteral(" 于 ") + text(QStringLiteral("hMDate")) + QLatin1Char(' ') +
           text(QStringLiteral("hMTime")) + QStringLiteral(" 审核，请联系 ") + who + QStringLiteral(" 予以解除审核状态");
  return QStringLiteral("当前记录处于审核状态，请先解除审核状态！");
}

QString TVelBaseAction::CheckRecordState(const QString& Prefix, const QString& ActionName) const {
  if (!FGrantControl) return QString();
  const TVelRecordsetPtr rows = FDBGrid ? FDBGrid->GridDataSet() : nullptr;
  return VelCheckRecordState(GlobalParam, rows.get(), FDBGrid ? FDBGrid->GridCurrentRow() : -1, Prefix, ActionName);
}

QVariant TVelBaseAction::GetCurrentRecordParamStr(const QString& Prefix) const {
  return FDBGrid ? GetGridRowParamStr(FDBGrid, Prefix) : QVariant();
}

void TVelBaseAction::AssignSourceInfo(TVelParameters& Parameters) const {
  Parameters.SetValue(QStringLiteral("功能信息.来源系统"), GlobalParam.GetValue(QStringLiteral("功能信息.所属系统")));
  Parameters.SetValue(QStringLiteral("功能信息.来源功能"), GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")));
  Parameters.SetValue(QStringLiteral("功能信息.来源数据名称"), GlobalParam.GetValue(QStringLiteral("功能信息.数据名称")));
}

bool TVelBaseAction::AddToRepository(const QVariant& rec) {
  if (FDataRepository) return FDataRepository->AddToRepository(rec);
  if (!FDBGrid) return false;
  FDBGrid->GridAppendRecord(rec);
  return true;
}

bool TVelBaseAction::UpdateToRepository(const QVariant& rec) {
  if (FDataRepository) return FDataRepository->UpdateToRepository(rec);
  if (!FDBGrid) return false;
  FDBGrid->GridUpdateRecord(rec);
  return true;
}

bool TVelBaseAction::RemoveFromRepository(int Id) {
  if (FDataRepository) return FDataRepository->RemoveFromRepository(Id);
  if (!FDBGrid) return false;
  FDBGrid->GridDeleteCurrentRow();
  return true;
}

bool TVelBaseAction::HasRepositoryItemSelected() {
  return FDataRepository && FDataRepository->HasRepositoryItemSelected();
}

bool TVelBaseAction::GetSelectedRepositoryIds(QList<int>& Ids) {
  return FDataRepository && FDataRepository->GetSelectedRepositoryIds(Ids);
}

bool TVelBaseAction::GetRepositoryParameters(QVariant& ParamStr) {
  return FDataRepository && FDataRepository->GetRepositoryParameters(ParamStr);
}

bool TVelBaseAction::GetRepositoryParametersById(int Id, QVariant& ParamStr) {
  return FDataRepository && FDataRepository->GetRepositoryParametersById(Id, ParamStr);
}

void TVelBaseAction::ClearRepository() {
  if (FDataRepository) FDataRepository->ClearRepository();
}
