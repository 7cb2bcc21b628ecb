#pragma once
// The objects that live as long as the user's log-on and serve every
// function window: the function catalogue, the deploy list (the function
// tree), the operation log and the temporary files, each built on first use.
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/VelTempFileManager.h"

class TVelFunctionSchema;
class TVelFunctionSchemaProvider;

#include <memory>

// Writes "system, function, action" to the business server's operation log;
// never reports a failure.
class TVelSystemLog {
public:
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  void WriteLog(const QString& SystemName, const QString& FunctionName, const QString& ActionName);

private:
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;
};

class TVelGlobalObjects {
public:
  TVelGlobalObjects();
  ~TVelGlobalObjects();

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  void Initialize() {}

  // GetValidFunction of the system proxy, read once; an empty recordset
  // when the call failed (the proxy has shown why).
  TVelRecordsetPtr Functions();
  // GetDeploys of the system proxy, read once.
  TVelRecordsetPtr Deploys();
  // Uses a catalogue and deploy list the caller already has.
  void SetFunctions(const TVelRecordsetPtr& Rows) { FFunctions = Rows; }
  void SetDeploys(const TVelRecordsetPtr& Rows) { FDeploys = Rows; }
  // The schema cache of the session: every function window takes its
  // schema from here, built once per function name.
  TVelFunctionSchemaProvider& FunctionSchemaProvider();
  TVelSystemLog& SystemLog();
  TVelTempFileManager& TempFiles();

  int rstno = 0;
  QString rststr;
  QVariant rstrs;

private:
  TVelRecordsetPtr Load(const char* method);

  TVelParameters FGlobalParam;
  TVelRecordsetPtr FFunctions;
  TVelRecordsetPtr FDeploys;
  std::unique_ptr<TVelFunctionSchemaProvider> FFunctionSchemaProvider;
  std::unique_ptr<TVelSystemLog> FSystemLog;
  std::unique_ptr<TVelTempFileManager> FTempFiles;
};

// The process-wide instance while a user is logged on (nullptr otherwise).
TVelGlobalObjects* VelGlobalObjects();
void SetVelGlobalObjects(TVelGlobalObjects* Objects);
// The schema of a function from the session's schema cache; raises
// "没有登录会话，无法打开功能“X”。" without a session.
std::shared_ptr<TVelFunctionSchema> VelSessionFunctionSchema(const QString& FunctionName);

// Answers questions about catalogue functions as "功能信息." parameters.
class TVelFunctionProvider {
public:
  TVelFunctionProvider();
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // Loads the catalogue (GetValidFunction).
  void Initialize();
  // Uses a catalogue the caller already has.
  void SetFunctions(const TVelRecordsetPtr& Functions) { FFunctions = Functions; }

  bool Exists(const QString& FunctionName) const;
  // The twelve "功能信息." values of the function; an empty set when unknown.
  QVariant GetFunctionParamStr(const QString& FunctionName) const;
  // One of the twelve values; raises for an unknown property or function.
  QString GetProperty(const QString& FunctionName, const QString& PropertyName) const;
  QString GetClassName(const QString& FunctionName) const;
  QString GetHint(const QString& FunctionName) const;

  // The parameter names and catalogue columns, in order.
  static const QList<QPair<QString, QString>>& FieldMappings();

private:
  int FindRow(const QString& FunctionName) const;
  TVelParameters FGlobalParam;
  TVelRecordsetPtr FFunctions;
};

TVelFunctionProvider* VelFunctionProvider();
void SetVelFunctionProvider(TVelFunctionProvider* Provider);
