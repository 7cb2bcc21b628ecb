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

#include <QDomDocument>

#include "definitions/VelFunctionSchema.h"

class TVelFunctionSchemaBuilderV43102 : public TVelFunctionSchemaBuilder {
public:
  static constexpr const char* ScriptVersion = "4.31.02";

  explicit TVelFunctionSchemaBuilderV43102(TVelFunctionSchema& FunctionSchema);
  ~TVelFunctionSchemaBuilderV43102() override;

  void Build(const QString& AScript) override;

  // Registers the reader of a script section; a tag registered already
  // raises "节点X已经注册。".
  void RegisterNodeHandler(const QString& TagName, TVelXmlNodeHandleProc Reader);

  // Every "$name" of the wildcards, in list order, replaced by its value
  // (capitals ignored).
  QString ReplaceWildcards(const QString& Text) const;

protected:
  // Shared with the builders of earlier script versions.
  using TReader = void (TVelFunctionSchemaBuilderV43102::*)(const QDomElement&);
  void Register(const char* TagName, TReader Reader);

  QDomElement Root() const { return FXmlDoc.documentElement(); }
  QDomElement Section(const QString& Name) const;
  // The Parameters child of an item chosen by the current database kind.
  QDomElement ParametersUseIn(const QDomElement& Item) const;
  static void ReadParameterList(const QDomElement& Parameters, TVelKeyValues& Target);
  QString DatabaseKindName() const;

  void ReadWildcards();
  void ReadAttribute();
  void LoadDesignRows();
  TVelRecordsetPtr GetDesignRecordset(const QString& Name) const;

  // Data objects and elements.
  void ReadDatas();
  std::unique_ptr<TVelElementInfo> ReadElement(const TVelRecordset& Row) const;
  QString FindSequenceNo(const QString& TableName, const QString& FieldName) const;
  void ApplyParameterBindings();
  void BuildStatistics();

  // Script sections.
  void ReadButtons(const QDomElement& Node);
  void ReadDataMinings(const QDomElement& Node);
  void ReadElementMasks(const QDomElement& Node);
  void ReadFilters(const QDomElement& Node);
  void ReadFunctionLinks(const QDomElement& Node);
  void ReadNodes(const QDomElement& Node);
  void ReadParameters(const QDomElement& Node);
  void ReadRelFunctions(const QDomElement& Node);
  void ReadSheets(const QDomElement& Node);
  void ReadSubFunctions(const QDomElement& Node);
  void ReadTraces(const QDomElement& Node);
  void ReadMappings(const QDomElement& Node);

  // Forms, grids, reports and interferes.
  QString RowObjectName(const QString& Name) const;
  TVelDataInfo* DataOfDataName() const;
  void ReadSessions();
  void ReadScriptSessions();
  void ReadGrids();
  void ReadScriptGrids();
  void ReadReports();
  void ReadInterferes();
  void BuildFormFromData(TVelFormInfo& Form, const TVelDataInfo& Data) const;
  void BuildFormFromXml(TVelFormInfo& Form, const QDomElement& Session) const;
  void BuildGridFromData(TVelGridInfo& Grid, const TVelDataInfo& Data) const;
  void BuildGridFromXml(TVelGridInfo& Grid, const QDomElement& GridNode) const;
  void ApplyDataSelection(const TVelRecordset& Row);

  QDomDocument FXmlDoc;
  TVelObjectList<TVelXmlNodeHandler> FXmlNodeHandlers;
  TVelKeyValues FWildcards;
  TVelParameters FSchemaParam;
  QString FDataName;
  TVelRecordsetPtr FSequenceNos;
};
