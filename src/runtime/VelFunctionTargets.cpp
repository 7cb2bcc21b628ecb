/*
 * Decides whether a function may be opened from another window and which global parameters it
 * starts with. Both questions go through VelDeployNamesOf, because the grant manager knows rights
 * by deploy entry and not by function. VelTargetGlobalParamstr builds a new set from the caller's,
 * while VelHandOverFunctionGrants changes a given set in place; both add the user's grants after
 * the catalogue's values.
 */
#include "runtime/VelFunctionTargets.h"

#include "core/VelParameters.h"
#include "runtime/VelGlobalObjects.h"
#include "runtime/VelGrantManager.h"

#include <QRegularExpression>

QStringList VelDeployNamesOf(const QString& FunctionName) {
  QStringList names;
  TVelGlobalObjects* objects = VelGlobalObjects();
  const TVelRecordsetPtr deploys = objects ? objects->Deploys() : TVelRecordsetPtr();
  // Empty means no session as well as no deploy entry; the grant functions below then look up the
  // function's own name.
  if (!deploys) return names;
  const int name = deploys->FieldIndex(QStringLiteral("sName"));
  const int function = deploys->FieldIndex(QStringLiteral("sFunction"));
  if (name < 0 || function < 0) return names;
  for (int r = 0; r < deploys->RecordCount(); ++r)
    if (deploys->TextAt(r, function).trimmed().compare(FunctionName.trimmed(), Qt::CaseInsensitive) == 0)
      names << deploys->TextAt(r, name);
  return names;
}

bool VelHasFunctionGrant(const QString& FunctionName) {
  const TVelGrantManager* grants = VelGrantManager();
  if (!grants) return true;
  const QStringList deploys = VelDeployNamesOf(FunctionName);
  if (deploys.isEmpty()) return grants->HasGrant(FunctionName, true);
  // The entries are first asked silently, since one granted entry is enough and an earlier refusal
  // must not show a message. When all refuse, the first is asked again with the message on, so the
  // user sees it once.
  for (const QString& d : deploys)
    if (grants->HasGrant(d, false)) return true;
  return grants->HasGrant(deploys.first(), true);
}

QVariant VelFunctionGrantParamstr(const QString& FunctionName) {
  const QString grantsName = QStringLiteral("功能信息.功能权限");
  TVelParameters out;
  const TVelGrantManager* grants = VelGrantManager();
  if (!grants) return out.Str();
  QStringList deploys = VelDeployNamesOf(FunctionName);
  if (deploys.isEmpty()) deploys << FunctionName;
  QStringList held;
  bool controlled = false;
  for (const QString& deploy : deploys) {
    const TVelParameters entry(grants->GetGrantParamStr(deploy));
    // GetGrantParamStr leaves this value out for an entry that has no row or has iLevel 0, which
    // marks it as not under grant control.
    if (!entry.Exists(grantsName)) continue;
    controlled = true;
    for (const QString& line : entry.GetValue(grantsName).toString().split(QRegularExpression(QStringLiteral("[\r\n]+")))) {
      const QString op = line.trimmed();
      // Builds the union without repeats: entries granting "查看, 打印" and "打印, 导出" give 查看, 打印, 导出.
      if (!op.isEmpty() && !held.contains(op, Qt::CaseInsensitive)) held << op;
    }
    for (const char* level : {"用户信息.用户层级", "用户信息.机构层级"})
      if (entry.Exists(QString::fromUtf8(level)) && !out.Exists(QString::fromUtf8(level)))
        out.SetValue(QString::fromUtf8(level), entry.GetValue(QString::fromUtf8(level)));
  }
  // Written even when no operation is held, so a controlled function with no operations differs
  // from an uncontrolled one.
  if (controlled) out.SetValue(grantsName, held.join(QStringLiteral("\r\n")));
  return out.Str();
}

void VelHandOverFunctionGrants(TVelParameters& Params, const QString& FunctionName) {
  const QString grantsName = QStringLiteral("功能信息.功能权限");
  // For a function the catalogue lacks, the lookup would yield no grant line and overwrite the one
  // in Params, hence the Exists test.
  if (const TVelFunctionProvider* functions = VelFunctionProvider(); functions && functions->Exists(FunctionName))
    Params.SetValue(grantsName, TVelParameters(functions->GetFunctionParamStr(FunctionName)).GetValue(grantsName));
  Params.AddParamstr(VelFunctionGrantParamstr(FunctionName));
}

QVariant VelTargetGlobalParamstr(const TVelParameters& CallerGlobals, const QString& TargetFunction) {
  const QString system = CallerGlobals.GetValue(QStringLiteral("功能信息.所属系统")).toString();
  const QString source = CallerGlobals.GetValue(QStringLiteral("功能信息.功能名称")).toString();
  TVelParameters params;
  params.AddParamstr(CallerGlobals.Str());
  // The caller's grant lines are not the target's.
  for (const char* name : {"功能信息.功能权限", "用户信息.用户层级", "用户信息.机构层级"})
    params.SetValue(QString::fromUtf8(name), QVariant());
  if (const TVelFunctionProvider* functions = VelFunctionProvider()) params.AddParamstr(functions->GetFunctionParamStr(TargetFunction));
  params.AddParamstr(VelFunctionGrantParamstr(TargetFunction));
  // Set last because the catalogue values added above carry the target's own system and name. If
  // function A of system S opens B, the result has 功能名称 B, 来源功能 A, and S as both 所属系统 and 来源系统.
  params.SetValue(QStringLiteral("功能信息.所属系统"), system);
  params.SetValue(QStringLiteral("功能信息.功能名称"), TargetFunction);
  params.SetValue(QStringLiteral("功能信息.来源系统"), system);
  params.SetValue(QStringLiteral("功能信息.来源功能"), source);
  return params.Str();
}
