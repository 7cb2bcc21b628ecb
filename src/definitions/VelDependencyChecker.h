#pragma once
// Whether a definition's dependencies are met: the functions or the system
// it depends on are available to the account suite, and a global yes/no
// parameter is set. The script builders, the push action and the definition
// tester consult it.
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <QVariant>

class TVelDependencyChecker {
public:
  TVelDependencyChecker() = default;
  TVelDependencyChecker(const TVelDependencyChecker&) = delete;
  TVelDependencyChecker& operator=(const TVelDependencyChecker&) = delete;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& v) { FGlobalParam.SetStr(v); }

  // Every function of the ";" list is available (an empty list is met).
  bool Check(const QString& Dependency);
  // The system is available (when named) and the parameter (when named,
  // with or without square brackets) is "是".
  bool Check(const QString& SystemDepend, const QString& ParamDepend);

private:
  // Fetches the available functions once per checker (a failed fetch is not
  // retried; the proxy has shown the server's message).
  void LoadValidFunctions();
  // Raises when the function list could not be fetched.
  const TVelRecordset& ValidFunctions() const;
  bool HasRow(const QString& Field, const QString& Value) const;

  TVelParameters FGlobalParam;
  bool FLoaded = false;
  TVelRecordsetPtr FValidFunctions;
};

// The process-wide checker, created on first use with the global parameter
// string of that first call (later calls' strings are ignored).
bool CheckFunctionDependency(const QVariant& GlobalParamstr, const QString& Dependency);
bool CheckSystemDependency(const QVariant& GlobalParamstr, const QString& SystemDepend, const QString& ParamDepend);
// Frees the process-wide checker (the main window does so when it closes).
void FreeDependencyChecker();
