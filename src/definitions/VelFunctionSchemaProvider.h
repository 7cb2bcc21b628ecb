#pragma once
// The function schema cache. Building a schema costs a script download and
// a design-row call to the business server plus the parse and build; every
// window of a function needs it when it opens. The provider keeps every
// schema it has built, keyed by the function name exactly as given
// (capitals matter, nothing is trimmed), for its own life: no expiry, no
// refresh, so a script changed on the server is seen by a new provider.
//
// Only fully built schemas are kept: a build that raises passes its error to
// the caller unchanged and the next request tries again. A schema keeps the
// global parameters of the request that built it.
//
// Used on the user-interface thread only.
#include "core/VelParameters.h"
#include "definitions/VelFunctionSchema.h"

#include <QHash>
#include <QString>
#include <memory>

using TVelFunctionSchemaPtr = std::shared_ptr<TVelFunctionSchema>;

class TVelFunctionSchemaProvider {
public:
  TVelFunctionSchemaProvider();
  ~TVelFunctionSchemaProvider();
  TVelFunctionSchemaProvider(const TVelFunctionSchemaProvider&) = delete;
  TVelFunctionSchemaProvider& operator=(const TVelFunctionSchemaProvider&) = delete;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }

  // The schema of the function named by "功能信息.功能名称" of the
  // provider's global set.
  TVelFunctionSchemaPtr Get();
  // The schema of FunctionName, built (when it is not cached yet) with the
  // provider's global parameters and that name.
  TVelFunctionSchemaPtr Get(const QString& FunctionName);
  // The schema of the function named by "功能信息.功能名称" of GlobalParam
  // (the empty name when there is none), built with the whole set.
  TVelFunctionSchemaPtr Get(const TVelParameters& GlobalParam);
  // Nothing: the schema stays cached. Callers call it when they are done.
  void Release(const TVelFunctionSchemaPtr& FunctionSchema);

  int Count() const { return int(FCaches.size()); }

private:
  QHash<QString, TVelFunctionSchemaPtr> FCaches;
  TVelParameters FGlobalParam;
};
