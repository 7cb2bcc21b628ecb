/*
 * All overloads share one table of schemas. The form without arguments hands over the provider's
 * own set, the form with a name puts that name into a copy of the set, and the form with a set
 * looks up, builds and inserts.
 */
#include "definitions/VelFunctionSchemaProvider.h"

namespace VelFunctionSchemaProviderImpl {
const QString kFunctionName = QStringLiteral("功能信息.功能名称");
}  // namespace VelFunctionSchemaProviderImpl

TVelFunctionSchemaProvider::TVelFunctionSchemaProvider() = default;
TVelFunctionSchemaProvider::~TVelFunctionSchemaProvider() = default;

TVelFunctionSchemaPtr TVelFunctionSchemaProvider::Get() { return Get(FGlobalParam); }

TVelFunctionSchemaPtr TVelFunctionSchemaProvider::Get(const QString& FunctionName) {
  // A cached name needs no request set: the key is the name as given.
  const auto found = FCaches.constFind(FunctionName);
  if (found != FCaches.constEnd()) return found.value();
  // The name goes into a copy, so the function name in FGlobalParam stays as it was.
  TVelParameters request(FGlobalParam.Str());
  request.SetValue(VelFunctionSchemaProviderImpl::kFunctionName, FunctionName);
  return Get(request);
}

TVelFunctionSchemaPtr TVelFunctionSchemaProvider::Get(const TVelParameters& GlobalParam) {
  const QString key = GlobalParam.GetValue(VelFunctionSchemaProviderImpl::kFunctionName).toString();
  const auto found = FCaches.constFind(key);
  // On a hit only the name counted: other values in GlobalParam have no effect on the schema
  // returned.
  if (found != FCaches.constEnd()) return found.value();
  auto schema = std::make_shared<TVelFunctionSchema>();
  schema->SetGlobalParamstr(GlobalParam.Str());
  schema->Initialize();
  FCaches.insert(key, schema);
  return schema;
}

void TVelFunctionSchemaProvider::Release(const TVelFunctionSchemaPtr& FunctionSchema) { Q_UNUSED(FunctionSchema); }
