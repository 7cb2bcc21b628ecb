#pragma once
// The builder of definition scripts of version "4.11.01", which keep
// everything in the script: data objects with their elements, forms, grids,
// statistics and logic rules. It reads the sections the current builder
// shares with it through the current builder's readers and the rest the
// old way.
#include "definitions/VelFunctionSchemaBuilderV43102.h"

class TVelFunctionSchemaBuilderV41101 : public TVelFunctionSchemaBuilderV43102 {
public:
  static constexpr const char* ScriptVersion = "4.11.01";

  using TVelFunctionSchemaBuilderV43102::TVelFunctionSchemaBuilderV43102;
  void BuildParsed(const TVelScriptDocument& Doc, const QString& AScript) override;

protected:
  // Shared with the builder of 4.31.01, which reads these sections the
  // 4.11.01 way.
  void Read41101Attribute();
  void Read41101Datas(const TVelScriptElement& Node);
  void Read41101Filters(const TVelScriptElement& Node);
  void Read41101Grids(const TVelScriptElement& Node);
  void Read41101Sessions(const TVelScriptElement& Node);
  void Read41101Sheets(const TVelScriptElement& Node);
  void Read41101SubFunctions(const TVelScriptElement& Node);
  void Read41101Statistics(const TVelScriptElement& Node);
  void Read41101Interferes(const TVelScriptElement& Node);
  void Read41101Logics(const TVelScriptElement& Node);
  void Read41101Reports();
  // The class of the report named Name from the script's Reports element.
  QString ScriptReportClassName(const QString& Name) const;
  // Related functions of this version mark no field pair numeric.
  void ClearNumericRelations();
};
