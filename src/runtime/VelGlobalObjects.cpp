/*
 * Holds the function catalogue, the deploy list and the helpers of a session, and answers lookups
 * on the catalogue. TVelGlobalObjects builds each on first request, and its loads, schema provider
 * and log take the global parameters as they are at that moment, so SetGlobalParamstr must come
 * first. TVelFunctionProvider works on its own catalogue rows and does not need the session
 * instance. The two process-wide pointers are only stored here; whoever sets them keeps ownership.
 */
#include "runtime/VelGlobalObjects.h"

#include "base/VelError.h"
#include "core/cio_sys_system.h"
#include "definitions/VelFunctionSchemaProvider.h"

namespace {
TVelGlobalObjects* gGlobalObjects = nullptr;
TVelFunctionProvider* gFunctionProvider = nullptr;

QString Location(const TVelParameters& p) { return p.GetValue(QStringLiteral("帐套信息.帐套位置")).toString(); }

// A catalogue-shaped empty recordset, so callers never meet a null one.
TVelRecordsetPtr EmptyRows() {
  // Has just the two columns by which functions and deploy entries are searched, so such a search
  // finds its columns and simply meets no rows.
  auto rs = TVelRecordset::Create();
  rs->AddField(QStringLiteral("sFunction"), TVelFieldType::ftWideString, 100);
  rs->AddField(QStringLiteral("sName"), TVelFieldType::ftWideString, 255);
  return rs;
}
}  // namespace

TVelGlobalObjects* VelGlobalObjects() { return gGlobalObjects; }
void SetVelGlobalObjects(TVelGlobalObjects* Objects) { gGlobalObjects = Objects; }

std::shared_ptr<TVelFunctionSchema> VelSessionFunctionSchema(const QString& FunctionName) {
  TVelGlobalObjects* objects = VelGlobalObjects();
  if (!objects) throw EVelError(QStringLiteral("没有登录会话，无法打开功能“%1”。").arg(FunctionName));
  return objects->FunctionSchemaProvider().Get(FunctionName);
}
TVelFunctionProvider* VelFunctionProvider() { return gFunctionProvider; }
void SetVelFunctionProvider(TVelFunctionProvider* Provider) { gFunctionProvider = Provider; }

// ---------------------------------------------------------------------------

void TVelSystemLog::WriteLog(const QString& SystemName, const QString& FunctionName, const QString& ActionName) {
  try {
    Tcio_sys_system proxy(Location(FGlobalParam));
    proxy.SetSilenceMode(true);
    // The parameter set is a member that outlives the call, so it is cleared to keep values of an
    // earlier entry out of this one.
    FSessionParam.Clear();
    FSessionParam.SetValue(QStringLiteral("sSystem"), SystemName);
    FSessionParam.SetValue(QStringLiteral("sFunction"), FunctionName);
    FSessionParam.SetValue(QStringLiteral("sAction"), ActionName);
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    proxy.WriteLog(FGlobalParam.Str(), QVariant(), FSessionParam.Str(), rstno, rststr, rstrs);
  } catch (const EVelError&) {
    // The log never interrupts the work it records.
  }
}

// ---------------------------------------------------------------------------

TVelGlobalObjects::TVelGlobalObjects() = default;

// The destructor must be defined here, where TVelFunctionSchemaProvider is a complete type; the
// header only declares it, and unique_ptr cannot delete an incomplete type. The resets also fix
// the order: left to the compiler, members would go in reverse order of declaration, the temporary
// files first, whereas here they go last.
TVelGlobalObjects::~TVelGlobalObjects() {
  FDeploys.reset();
  FFunctions.reset();
  FFunctionSchemaProvider.reset();
  FSystemLog.reset();
  FTempFiles.reset();
}

// Calls a system proxy method by its name and leaves the status in the public rstno, rststr and
// rstrs, so each load overwrites the status of the one before. The returned recordset is never
// null.
TVelRecordsetPtr TVelGlobalObjects::Load(const char* method) {
  Tcio_sys_system proxy(Location(FGlobalParam));
  QVariant result;
  const int ok = proxy.InvokeMethodByName(QString::fromLatin1(method), FGlobalParam.Str(), QVariant(), QVariant(), rstno,
                                          rststr, result);
  rstrs = result;
  if (ok != 0)
    if (TVelRecordsetPtr rs = VarToRecordset(result)) return rs;
  // Reached after a failed call and also after a successful one whose result holds no recordset.
  return EmptyRows();
}

TVelRecordsetPtr TVelGlobalObjects::Functions() {
  // The empty fallback is kept like a real result, so a failed call is not repeated on the next
  // request. Setting null through SetFunctions makes the next request load again. Callers share
  // the held recordset, so a change made by one is seen by all.
  if (!FFunctions) FFunctions = Load("GetValidFunction");
  return FFunctions;
}

TVelRecordsetPtr TVelGlobalObjects::Deploys() {
  if (!FDeploys) FDeploys = Load("GetDeploys");
  return FDeploys;
}

TVelFunctionSchemaProvider& TVelGlobalObjects::FunctionSchemaProvider() {
  if (!FFunctionSchemaProvider) {
    FFunctionSchemaProvider = std::make_unique<TVelFunctionSchemaProvider>();
    FFunctionSchemaProvider->SetGlobalParamstr(FGlobalParam.Str());
  }
  return *FFunctionSchemaProvider;
}

TVelSystemLog& TVelGlobalObjects::SystemLog() {
  if (!FSystemLog) {
    FSystemLog = std::make_unique<TVelSystemLog>();
    FSystemLog->SetGlobalParamstr(FGlobalParam.Str());
  }
  return *FSystemLog;
}

TVelTempFileManager& TVelGlobalObjects::TempFiles() {
  if (!FTempFiles) FTempFiles = std::make_unique<TVelTempFileManager>();
  return *FTempFiles;
}

// ---------------------------------------------------------------------------

TVelFunctionProvider::TVelFunctionProvider() : FFunctions(EmptyRows()) {}

const QList<QPair<QString, QString>>& TVelFunctionProvider::FieldMappings() {
  // Built once, on the first call. GetFunctionParamStr writes out every pair and GetProperty
  // searches the same pairs, so a pair added here reaches both.
  static const QList<QPair<QString, QString>> kMappings = {
      {QStringLiteral("功能信息.功能Id"), QStringLiteral("rid")},
      {QStringLiteral("功能信息.功能分类"), QStringLiteral("sKind")},
      {QStringLiteral("功能信息.所属系统"), QStringLiteral("sSystem")},
      {QStringLiteral("功能信息.功能名称"), QStringLiteral("sFunction")},
      {QStringLiteral("功能信息.功能级别"), QStringLiteral("iLevel")},
      {QStringLiteral("功能信息.功能类别"), QStringLiteral("sCatalog")},
      {QStringLiteral("功能信息.功能分组"), QStringLiteral("sGroup")},
      {QStringLiteral("功能信息.显示名称"), QStringLiteral("sCaption")},
      {QStringLiteral("功能信息.功能类名"), QStringLiteral("sClassName")},
      {QStringLiteral("功能信息.功能参数"), QStringLiteral("sParameter")},
      {QStringLiteral("功能信息.功能提示"), QStringLiteral("sHint")},
      {QStringLiteral("功能信息.功能权限"), QStringLiteral("sGrant")},
  };
  return kMappings;
}

void TVelFunctionProvider::Initialize() {
  // A temporary loader reads the catalogue afresh on each call, past the rows cached in the
  // session instance. Load never returns null, so Clone can follow directly.
  TVelGlobalObjects loader;
  loader.SetGlobalParamstr(FGlobalParam.Str());
  FFunctions = loader.Functions()->Clone();
}

int TVelFunctionProvider::FindRow(const QString& FunctionName) const {
  // The recordset is dereferenced here and must not be null: the constructor starts with empty
  // rows, and SetFunctions has to be given a real recordset.
  return VelFindRow(*FFunctions, QStringLiteral("sFunction"), FunctionName);
}

bool TVelFunctionProvider::Exists(const QString& FunctionName) const { return FindRow(FunctionName) >= 0; }

QVariant TVelFunctionProvider::GetFunctionParamStr(const QString& FunctionName) const {
  TVelParameters p;
  const int row = FindRow(FunctionName);
  // An unknown function raises nothing here, unlike in GetProperty; callers that must tell the
  // difference ask Exists.
  if (row >= 0)
    for (const auto& [param, column] : FieldMappings()) p.SetValue(param, VelCellText(*FFunctions, row, column));
  return p.Str();
}

QString TVelFunctionProvider::GetProperty(const QString& FunctionName, const QString& PropertyName) const {
  QString column;
  for (const auto& [param, col] : FieldMappings())
    if (param.compare(PropertyName, Qt::CaseInsensitive) == 0) column = col;
  // The property is checked before the function, so a wrong property name raises even when the
  // function is unknown too. For example, "功能信息.功能类名" maps to sClassName, and that cell of the
  // function's row is the answer.
  if (column.isEmpty()) throw EVelError(QStringLiteral("功能定义中不包括属性 ") + PropertyName);
  const int row = FindRow(FunctionName);
  if (row < 0) throw EVelError(QStringLiteral("没有找到功能 ") + FunctionName + QStringLiteral(" 的定义。"));
  return VelCellText(*FFunctions, row, column);
}

QString TVelFunctionProvider::GetClassName(const QString& FunctionName) const {
  return GetProperty(FunctionName, QStringLiteral("功能信息.功能类名"));
}

QString TVelFunctionProvider::GetHint(const QString& FunctionName) const {
  return GetProperty(FunctionName, QStringLiteral("功能信息.功能提示"));
}
