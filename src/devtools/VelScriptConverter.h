#pragma once
// Writes the stored design of one function as a function design script
// ("4.31.02"): the design rows the business server answers (GetFunctionSchema)
// become the script's sections, an existing script of the function in the
// program's Script folder gives its data, node, session and grid sections,
// and every hand-over of the function is written to a script file of its
// own beside the main one.
//
//   TVelScriptConverter converter;
//   converter.SetGlobalParamstr(global);      // names the suite ("帐套信息.帐套位置")
//   converter.Convert("销售管理-销售订单", folder + "/功能设计-0001-销售管理-销售订单.txt");
#include "core/VelParameters.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

class TVelRecordset;
class TVelXmlNode;
using TVelRecordsetPtr = std::shared_ptr<TVelRecordset>;

class TVelScriptConverter {
public:
  TVelScriptConverter();
  virtual ~TVelScriptConverter();
  TVelScriptConverter(const TVelScriptConverter&) = delete;
  TVelScriptConverter& operator=(const TVelScriptConverter&) = delete;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  // The folder (ending with a separator) whose Script folder holds the
  // scripts merged into a conversion; the program's folder unless set.
  QString ProgramFolder() const { return FProgramFolder; }
  void SetProgramFolder(const QString& Value) { FProgramFolder = Value; }

  // Writes the script of FunctionName to OutputFileName and its hand-over
  // scripts beside it. A design request the server refuses writes nothing
  // and raises nothing (the proxy has shown the message); any other
  // failure raises, and then no main file is written.
  virtual void Convert(const QString& FunctionName, const QString& OutputFileName);

private:
  // The recordset of the design entry Name, read from the design result
  // once per conversion; its rows stay unchanged until the conversion ends
  // (the document borrows their text). Writers read it by row number.
  const TVelRecordset& OpenDesignRecordset(const QString& Name);
  void LoadLookups(const TVelRecordset& Lookups);
  void WriteAttribute(TVelXmlNode& Root, const TVelRecordset& Functions);
  void MergeExistingScript(TVelXmlNode& Root);

  QStringList KeyFields();
  void WriteDatas(TVelXmlNode& Root, const TVelRecordset& Data, const TVelRecordset& Elements);
  void WriteSession(TVelXmlNode& Sessions, const TVelRecordset& Elements, bool RecordForm);
  void WriteLookup(TVelXmlNode& Item, QStringView FieldName) const;
  void WriteGrids(TVelXmlNode& Root, const TVelRecordset& Elements);
  void WriteStatistics(TVelXmlNode& Root, const TVelRecordset& Elements);

  void WriteButtons(TVelXmlNode& Root, const TVelRecordset& Buttons);
  void WriteNodes(TVelXmlNode& Root, const TVelRecordset& Nodes);
  void WriteHyperlinks(TVelXmlNode& Root, const TVelRecordset& Hyperlinks);
  void WriteReports(TVelXmlNode& Root, const TVelRecordset& Buttons);

  void WriteTraces(TVelXmlNode& Root, const TVelRecordset& Traces, const TVelRecordset& Relations);
  void WriteParameters(TVelXmlNode& Root, const TVelRecordset& Parameters);
  void WriteRelations(TVelXmlNode& Root, const TVelRecordset& Relations);
  static void WriteLogics(TVelXmlNode& Root, const TVelRecordset& Logics);

  void WriteHandOverNodes(TVelXmlNode& Root, const TVelRecordset& Buttons);
  void WriteHandOverFunctions(const TVelRecordset& Captures);
  QString HandOverFileName(const QVariant& Caption, int Index) const;

  // A query through the query object; false when it failed.
  bool QueryBySQL(const QString& Sql, TVelRecordsetPtr& Result);

  TVelParameters FGlobalParam;
  TVelParameters FRecordParam;
  TVelParameters FSessionParam;
  // The design request and the statement sent by QueryBySQL, kept from one
  // call to the next: only the function's name or the statement changes.
  TVelParameters FRequestParam;
  TVelParameters FQueryParam;
  QString FTableName;
  QString FFunctionName;
  QString FFunctionGroup;
  QString FOutputFileName;
  QString FProgramFolder;
  // The lookup table: one (field, "function/condition/mappings") line each.
  QList<QPair<QString, QString>> FLookups;
  // The design entries read by the current (or last) conversion; they are
  // let go at the end of the next one.
  QHash<QString, TVelRecordsetPtr> FDesign;
};

// The sections of a hand-over script (the children of its root element
// Root) put in their fixed order; the other elements follow, the last one
// first.
void VelSortHandOverSections(TVelXmlNode& Root);
