#pragma once
// The base of the script builders: one builder per script version fills a
// function schema from the script text (and, for the current version, the
// design rows of the business server).
#include "core/VelParameters.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class TVelScriptDocument;
class TVelFunctionSchema;

class TVelFunctionSchemaBuilder {
public:
  explicit TVelFunctionSchemaBuilder(TVelFunctionSchema& FunctionSchema) : FFunctionSchema(FunctionSchema) {}
  virtual ~TVelFunctionSchemaBuilder() = default;
  TVelFunctionSchemaBuilder(const TVelFunctionSchemaBuilder&) = delete;
  TVelFunctionSchemaBuilder& operator=(const TVelFunctionSchemaBuilder&) = delete;

  // Fills the schema from the script; the base does nothing.
  virtual void Build(const QString& AScript) {}
  // The same for a script already parsed (Doc is AScript's tree), so it is
  // not parsed twice; a builder that reads only the text parses it again.
  virtual void BuildParsed(const TVelScriptDocument& Doc, const QString& AScript) { Build(AScript); }

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& v) { FGlobalParam.SetStr(v); }
  // SetGlobalParamstr(Params.Str()), without building the name index again.
  void SetGlobalParams(const TVelParameters& Params) { FGlobalParam.SetStrOf(Params); }

  // The functions named in Dependency (";" list) are available to the suite.
  bool IsDependencyMet(const QString& Dependency) const;
  // The global parameter named by Text (square brackets removed) is "是".
  bool IsParamYes(const QString& Text) const;

protected:
  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  TVelFunctionSchema& FFunctionSchema;
};

using TVelSchemaBuilderFactory = std::function<std::unique_ptr<TVelFunctionSchemaBuilder>(TVelFunctionSchema&)>;

// Adds (or replaces) the builder of a further script version.
void RegisterFunctionSchemaBuilder(const QString& Version, TVelSchemaBuilderFactory Factory);

// The builder of a script version (compared ignoring capitals), or nullptr
// for a version no builder handles.
std::unique_ptr<TVelFunctionSchemaBuilder> CreateFunctionSchemaBuilder(const QString& Version,
                                                                       TVelFunctionSchema& Schema);
