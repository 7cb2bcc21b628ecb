/*
 * Answers dependency questions from one fetched list of available functions and from the global
 * parameters. A check that needs the list calls LoadValidFunctions first and then searches it
 * through HasRow, which throws if the fetch failed. The free functions share one checker, so its
 * list and parameters serve every caller until it is freed.
 */
#include "definitions/VelDependencyChecker.h"

#include "base/VelError.h"
#include "base/VelVariant.h"
#include "core/cio_sys_system.h"

#include <memory>

void TVelDependencyChecker::LoadValidFunctions() {
  if (FLoaded) return;
  // Set before the call so that a failure is not followed by another fetch; FValidFunctions then
  // stays null.
  FLoaded = true;
  Tcio_sys_system proxy(FGlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  const QVariant none = TVelParameters().Str();
  if (proxy.GetValidFunction(GlobalParamstr(), none, none, rstno, rststr, rstrs) != 1) return;
  FValidFunctions = VarToRecordset(rstrs);
  // With an empty recordset HasRow finds its column and answers false, where a null pointer would
  // make ValidFunctions throw.
  if (!FValidFunctions) {  // success without rows: no function is available
    FValidFunctions = TVelRecordset::Create();
    FValidFunctions->AddField(QStringLiteral("sFunction"), TVelFieldType::ftWideString, 60);
    FValidFunctions->AddField(QStringLiteral("sSystem"), TVelFieldType::ftWideString, 60);
  }
}

const TVelRecordset& TVelDependencyChecker::ValidFunctions() const {
  if (!FValidFunctions) throw EVelError(QStringLiteral("未能取得可用功能列表，无法检查功能的依赖关系。"));
  return *FValidFunctions;
}

bool TVelDependencyChecker::HasRow(const QString& Field, const QString& Value) const {
  const TVelRecordset& rs = ValidFunctions();
  const int f = rs.FieldByName(Field);
  for (int row = 0; row < rs.RecordCount(); ++row) {
    // The match is exact, capitals and spaces included. Null is skipped so that it cannot equal an
    // empty Value.
    const QVariant v = rs.ValueAt(row, f);
    if (!VarIsNull(v) && v.toString() == Value) return true;
  }
  return false;
}

bool TVelDependencyChecker::Check(const QString& Dependency) {
  LoadValidFunctions();
  // Trimming first turns "A; B; " into "A; B;", so the last part is truly empty and gets dropped
  // below. An empty list is met even after a failed fetch, because HasRow is not reached.
  const QString text = Dependency.trimmed();
  if (text.isEmpty()) return true;
  QStringList parts = text.split(QLatin1Char(';'));
  // A single trailing ";" adds no part; an empty part elsewhere names no
  // function and is not met.
  if (parts.size() > 1 && parts.last().isEmpty()) parts.removeLast();
  for (const QString& part : parts)
    if (!HasRow(QStringLiteral("sFunction"), part.trimmed())) return false;
  return true;
}

bool TVelDependencyChecker::Check(const QString& SystemDepend, const QString& ParamDepend) {
  // With no system named the list is not fetched, so a check on the parameter alone works without
  // the server.
  if (!SystemDepend.isEmpty()) {
    LoadValidFunctions();
    if (!HasRow(QStringLiteral("sSystem"), SystemDepend)) return false;
  }
  if (ParamDepend.isEmpty()) return true;
  QString name = ParamDepend;
  // Each bracket is removed independently, so "[A.B]" and "A.B" read the same parameter.
  if (name.startsWith(QLatin1Char('['))) name.remove(0, 1);
  if (name.endsWith(QLatin1Char(']'))) name.chop(1);
  return FGlobalParam.GetValue(name).toString() == QStringLiteral("是");
}

namespace VelDependencyCheckerUnit {
std::unique_ptr<TVelDependencyChecker>& Checker() {
  static std::unique_ptr<TVelDependencyChecker> checker;
  return checker;
}
TVelDependencyChecker& Instance(const QVariant& GlobalParamstr) {
  auto& checker = Checker();
  if (!checker) {
    checker = std::make_unique<TVelDependencyChecker>();
    checker->SetGlobalParamstr(GlobalParamstr);
  }
  return *checker;
}
}  // namespace VelDependencyCheckerUnit

bool CheckFunctionDependency(const QVariant& GlobalParamstr, const QString& Dependency) {
  return VelDependencyCheckerUnit::Instance(GlobalParamstr).Check(Dependency);
}

bool CheckSystemDependency(const QVariant& GlobalParamstr, const QString& SystemDepend, const QString& ParamDepend) {
  return VelDependencyCheckerUnit::Instance(GlobalParamstr).Check(SystemDepend, ParamDepend);
}

// Also discards the loaded list, so a later check builds a new checker from its own parameter
// string and fetches again.
void FreeDependencyChecker() { VelDependencyCheckerUnit::Checker().reset(); }
