/*
 * Supplies the behaviour actions inherit: permission checks that answer with a refusal text, and
 * record operations that go to a repository or fall back to the grid. An empty refusal means
 * permission, so callers test for that before going on. Both member checks read the global
 * parameter set and are switched off together by FGrantControl. Execute runs the grant check
 * alone; a derived action that changes a record has to call CheckRecordState itself.
 */
#include "definitions/VelBaseAction.h"

#include "base/VelVariant.h"
#include "core/VelRecordRules.h"

#include <QRegularExpression>

namespace {

QString Text(const TVelParameters& Params, const QString& Name) { return Params.GetValue(Name).toString(); }

// Missing, blank or non-numeric text counts as level 0: " 5 " gives 5, "abc" gives 0. For a user
// that means no exemption, but for a function it means VelCheckGrant asks for no grant.
int Level(const TVelParameters& Params, const QString& Name) {
  bool ok = false;
  const int level = Params.GetValue(Name).toString().trimmed().toInt(&ok);
  return ok ? level : 0;
}

bool UserPassesEverything(const TVelParameters& Global) { return Level(Global, QStringLiteral("用户信息.用户级别")) >= 3; }

}  // namespace

TVelBaseAction::TVelBaseAction() = default;
TVelBaseAction::~TVelBaseAction() = default;

// Changing a caption also changes the line that must appear in 功能信息.功能权限, unless the action kind
// overrides this.
QString TVelBaseAction::GetGrantName() const { return FActionInfo.Caption(); }

bool TVelBaseAction::GetEnabled() const { return FDBGrid && !FDBGrid->GridRowIsEmpty(); }

TVelActionResult TVelBaseAction::Execute(QVariant&) {
  const QString refusal = CheckGrant();
  // The refusal leaves as an exception, so an override that calls this first stops before its own
  // work.
  if (!refusal.isEmpty()) throw EVelError(refusal);
  return arTrue;
}

QString VelCheckGrant(const TVelParameters& Global, const QString& GrantName) {
  if (UserPassesEverything(Global)) return QString();
  if (Level(Global, QStringLiteral("功能信息.功能级别")) == 0) return QString();
  if (GrantName.isEmpty()) return QString();
  // A run of CR and LF counts as one separator, so "A\r\nB" gives A and B with nothing between. A
  // trailing break leaves an empty entry, which cannot match because GrantName is not empty here.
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
  TVelRecordStateQuery q;
  q.Global = &Global;
  q.ActionName = ActionName;
  // The lambda captures the arguments by reference and q points to Global, so q must not outlive
  // this call. Prefix "A" with column "B" reads field "A_B".
  q.Value = [&](const QString& column) -> QVariant {
    if (!DataSet || ViewRow < 0 || ViewRow >= DataSet->RecordCount()) return QVariant();
    const int field = DataSet->FieldIndex(Prefix + QLatin1Char('_') + column);
    return field < 0 ? QVariant() : DataSet->ValueAt(ViewRow, field);
  };
  // The privacy switch is kept per system: system "X" is looked up as "X.数据是否私有", and a value
  // other than 是 counts as not private.
  const QString system = Text(Global, QStringLiteral("功能信息.所属系统"));
  q.PrivateData = Text(Global, system + QStringLiteral(".数据是否私有")) == QStringLiteral("是");
  return VelRecordStateRefusal(q);
}

QString TVelBaseAction::CheckRecordState(const QString& Prefix, const QString& ActionName) const {
  if (!FGrantControl) return QString();
  // The local pointer holds the dataset while its raw pointer is in use. Without a grid the row is
  // -1, so columns read as Empty, but the rules are still consulted.
  const TVelRecordsetPtr rows = FDBGrid ? FDBGrid->GridDataSet() : nullptr;
  return VelCheckRecordState(GlobalParam, rows.get(), FDBGrid ? FDBGrid->GridCurrentRow() : -1, Prefix, ActionName);
}

QVariant TVelBaseAction::GetCurrentRecordParamStr(const QString& Prefix) const {
  return FDBGrid ? GetGridRowParamStr(FDBGrid, Prefix) : QVariant();
}

// The values go under separate 来源 keys, so the opened function's own 功能名称 in Parameters is not
// overwritten.
void TVelBaseAction::AssignSourceInfo(TVelParameters& Parameters) const {
  Parameters.SetValue(QStringLiteral("功能信息.来源系统"), GlobalParam.GetValue(QStringLiteral("功能信息.所属系统")));
  Parameters.SetValue(QStringLiteral("功能信息.来源功能"), GlobalParam.GetValue(QStringLiteral("功能信息.功能名称")));
  Parameters.SetValue(QStringLiteral("功能信息.来源数据名称"), GlobalParam.GetValue(QStringLiteral("功能信息.数据名称")));
}

// On the grid path true means only that the call was made, since GridAppendRecord reports no
// result.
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

// Without a repository Ids stays as the caller passed it, so test the result before reading the
// list.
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
