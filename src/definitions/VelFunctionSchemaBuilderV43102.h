#pragma once
// The builder of definition scripts of the current version "4.31.02". It
// joins the script (function facts, actions, filters, links, parameters,
// related functions, sheets, traces, capture mapping, data mining, element
// masks and hand-made forms and grids) with the design rows the business
// server returns for the function (data object, elements, sequence numbers,
// forms, grids, reports and interferes).
#include "core/VelCollections.h"
#include "definitions/VelFunctionSchemaBuilder.h"
#include "definitions/VelXmlUtils.h"
#include "platform/ado/VelRecordset.h"

#include "definitions/VelScriptXml.h"

#include <QScopeGuard>

class TVelDesignFields;

#include "definitions/VelFunctionSchema.h"

class TVelFunctionSchemaBuilderV43102 : public TVelFunctionSchemaBuilder {
public:
  static constexpr const char* ScriptVersion = "4.31.02";

  explicit TVelFunctionSchemaBuilderV43102(TVelFunctionSchema& FunctionSchema);
  ~TVelFunctionSchemaBuilderV43102() override;

  void Build(const QString& AScript) override;
  void BuildParsed(const TVelScriptDocument& Doc, const QString& AScript) override;

  // Registers the reader of a script section; a tag registered already
  // raises "节点X已经注册。".
  void RegisterNodeHandler(const QString& TagName, TVelXmlNodeHandleProc Reader);

  // Every "$name" of the wildcards, in list order, replaced by its value
  // (capitals ignored).
  QString ReplaceWildcards(const QString& Text) const;

protected:
  // Shared with the builders of earlier script versions.
  using TReader = void (TVelFunctionSchemaBuilderV43102::*)(const TVelScriptElement&);
  void Register(const char* TagName, TReader Reader);

  // Holds the script a BuildParsed reads until the guard it answers ends
  // (the tree is the caller's and lives only as long as that call).
  [[nodiscard]] auto HoldScript(const TVelScriptDocument& Doc, const QString& AScript) {
    FXmlDoc = &Doc;
    FScriptText = AScript;
    return qScopeGuard([this] {
      FXmlDoc = nullptr;
      FScriptText.clear();
    });
  }
  TVelScriptElement Root() const { return FXmlDoc ? FXmlDoc->documentElement() : TVelScriptElement(); }
  TVelScriptElement Section(const QString& Name) const;
  // The Parameters child of an item chosen by the current database kind.
  TVelScriptElement ParametersUseIn(const TVelScriptElement& Item) const;
  static void ReadParameterList(const TVelScriptElement& Parameters, TVelKeyValues& Target);
  QString DatabaseKindName() const;

  void ReadWildcards();
  void ReadAttribute();
  // Fetches the design rows; the current version names itself in the
  // session set, 4.31.01 sends nothing there.
  void LoadDesignRows(bool SendScriptVersion = true);
  // "数据信息.数据分片WHERE" for a first data object with a sheet and a table.
  void PublishSheetWhere();
  TVelRecordsetPtr GetDesignRecordset(const QString& Name) const;

  // Data objects and elements.
  void ReadDatas();
  std::unique_ptr<TVelElementInfo> ReadElement(const TVelDesignFields& Row) const;
  // What a version adds to an element read from a default (IsDefault) or an
  // element row: here the sheet key, the sequence number of the SequenceNo
  // rows and the parameter the element's visibility depends on.
  virtual void CompleteElement(TVelElementInfo& Element, const TVelDesignFields& Row, bool IsDefault,
                               const TVelDataInfo& Data) const;
  QString FindSequenceNo(const QString& TableName, const QString& FieldName) const;
  void ApplyParameterBindings();
  // Elements with an aggregate give group-by and result fields; the current
  // version leaves out input-only and hidden elements.
  void BuildStatistics(bool LeaveOutInputAndHidden = true);

  // Script sections.
  void ReadButtons(const TVelScriptElement& Node);
  void ReadDataMinings(const TVelScriptElement& Node);
  void ReadElementMasks(const TVelScriptElement& Node);
  void ReadFilters(const TVelScriptElement& Node);
  void ReadFunctionLinks(const TVelScriptElement& Node);
  void ReadNodes(const TVelScriptElement& Node);
  void ReadParameters(const TVelScriptElement& Node);
  void ReadRelFunctions(const TVelScriptElement& Node);
  void ReadSheets(const TVelScriptElement& Node);
  void ReadSubFunctions(const TVelScriptElement& Node);
  void ReadTraces(const TVelScriptElement& Node);
  void ReadMappings(const TVelScriptElement& Node);

  // Forms, grids, reports and interferes.
  QString RowObjectName(const QString& Name) const;
  TVelDataInfo* DataOfDataName() const;
  void ReadSessions();
  void ReadScriptSessions();
  void ReadGrids();
  void ReadScriptGrids();
  // ReuseByName: a row names a report already read (current version) or
  // always adds one (4.31.01).
  void ReadReports(bool ReuseByName = true);
  // Style43101: edit buttons take no session or parameters, hyperlinks take
  // their convention.
  void ReadInterferes(bool Style43101 = false);
  void BuildFormFromData(TVelFormInfo& Form, const TVelDataInfo& Data) const;
  // IsAKFromData: an edit takes IsAK from the element of the first data object.
  void BuildFormFromXml(TVelFormInfo& Form, const TVelScriptElement& Session, bool IsAKFromData = true) const;
  // An edit or a grid column with what every version takes from an element.
  std::unique_ptr<TVelEditInfo> EditFromElement(const TVelElementInfo& Element, const QString& EditName) const;
  std::unique_ptr<TVelGridColumnInfo> ColumnFromElement(const TVelElementInfo& Element) const;
  int ElementPrecision(const QString& FullName) const;
  void BuildGridFromData(TVelGridInfo& Grid, const TVelDataInfo& Data) const;
  void BuildGridFromXml(TVelGridInfo& Grid, const TVelScriptElement& GridNode) const;
  void ApplyDataSelection(const TVelRecordset& Row);

  // The script BuildParsed reads (set by HoldScript while it runs).
  const TVelScriptDocument* FXmlDoc = nullptr;
  QString FScriptText;
  TVelObjectList<TVelXmlNodeHandler> FXmlNodeHandlers;
  TVelKeyValues FWildcards;
  TVelParameters FSchemaParam;
  QString FDataName;
  TVelRecordsetPtr FSequenceNos;
};
