/*
 * Creates the schema builder for a script version by looking that version up in a list of
 * factories shared by the whole program. The list starts with three built-in versions, and
 * registration replaces an entry or appends one, so a new version needs no change to the lookup.
 * The two member helpers answer from the builder's own global parameters, which therefore have to
 * be set before they are asked.
 */
#include "definitions/VelFunctionSchemaBuilder.h"

#include "definitions/VelDependencyChecker.h"
#include "definitions/VelFunctionSchemaBuilderV41101.h"
#include "definitions/VelFunctionSchemaBuilderV43101.h"
#include "definitions/VelFunctionSchemaBuilderV43102.h"

#include <vector>

bool TVelFunctionSchemaBuilder::IsDependencyMet(const QString& Dependency) const {
  return CheckFunctionDependency(GlobalParamstr(), Dependency);
}

bool TVelFunctionSchemaBuilder::IsParamYes(const QString& Text) const {
  // Works on a copy because remove() edits in place; "[A]" and "A" ask for the same parameter.
  QString name = Text;
  name.remove(QLatin1Char('[')).remove(QLatin1Char(']'));
  return FGlobalParam.GetValue(name).toString() == QStringLiteral("是");
}

namespace VelFunctionSchemaBuilderUnit {
using TEntries = std::vector<std::pair<QString, TVelSchemaBuilderFactory>>;
// The script versions a schema can be built from. Older scripts are brought
// to one of these versions when they are stored.
template <class TBuilder>
std::pair<QString, TVelSchemaBuilderFactory> Entry() {
  return {QString::fromLatin1(TBuilder::ScriptVersion), [](TVelFunctionSchema& s) {
            return std::unique_ptr<TVelFunctionSchemaBuilder>(std::make_unique<TBuilder>(s));
          }};
}
TEntries BuiltIn() {
  return {Entry<TVelFunctionSchemaBuilderV43102>(), Entry<TVelFunctionSchemaBuilderV43101>(),
          Entry<TVelFunctionSchemaBuilderV41101>()};
}
TEntries& Registered() {
  static TEntries list = BuiltIn();
  return list;
}
}  // namespace VelFunctionSchemaBuilderUnit

void RegisterFunctionSchemaBuilder(const QString& Version, TVelSchemaBuilderFactory Factory) {
  auto& list = VelFunctionSchemaBuilderUnit::Registered();
  for (auto& entry : list)
    if (QString::compare(entry.first, Version, Qt::CaseInsensitive) == 0) {
      // Replaced in place because creation takes the first match; a second entry appended for the
      // same version would never be reached.
      entry.second = std::move(Factory);
      return;
    }
  list.emplace_back(Version, std::move(Factory));
}

// The builder keeps a reference to Schema, so Schema must outlive it.
std::unique_ptr<TVelFunctionSchemaBuilder> CreateFunctionSchemaBuilder(const QString& Version,
                                                                       TVelFunctionSchema& Schema) {
  for (const auto& entry : VelFunctionSchemaBuilderUnit::Registered())
    if (QString::compare(Version, entry.first, Qt::CaseInsensitive) == 0) return entry.second(Schema);
  return nullptr;
}
