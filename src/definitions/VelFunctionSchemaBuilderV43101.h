#pragma once
// The builder of definition scripts of version "4.31.01". The data object,
// its elements, the data-mining items, the interferes and the reports come
// from the design rows the business server returns for the function; forms
// and grids come from the script only, built from the elements or from the
// script's own columns and edits. Filters, sheets, sub-functions and logic
// rules are read the 4.11.01 way.
#include "definitions/VelFunctionSchemaBuilderV41101.h"

class TVelFunctionSchemaBuilderV43101 : public TVelFunctionSchemaBuilderV41101 {
public:
  static constexpr const char* ScriptVersion = "4.31.01";

  using TVelFunctionSchemaBuilderV41101::TVelFunctionSchemaBuilderV41101;
  void BuildParsed(const TVelScriptDocument& Doc, const QString& AScript) override;

protected:
  void CompleteElement(TVelElementInfo& Element, const TVelDesignFields& Row, bool IsDefault,
                       const TVelDataInfo& Data) const override;

private:
  void Read43101DataMinings();
  void Read43101Buttons(const TVelScriptElement& Node);
  void Read43101Mappings(const TVelScriptElement& Node);
  void Read43101Grids(const TVelScriptElement& Node);
  void Read43101Sessions(const TVelScriptElement& Node);
  void BuildGridFromElements(TVelGridInfo& Grid, const TVelDataInfo& Data) const;
  void BuildFormFromElements(TVelFormInfo& Form, const TVelDataInfo& Data) const;
};
