#pragma once
// TVelReport: a business report, a definition of the report engine that
// belongs to one function under a name of its own, kept by the business
// server. A caller gives it the global parameters of its window (the
// function is "功能信息.功能名称"), usually session parameters, and the report
// name (which loads the definition), then shows or prints it on a recordset.
//
// Around the engine it adds: the master data set "Master" holding the
// caller's rows; the prompts "[报表会话:名称]" of the text objects asked in
// one dialog "报表会话" before a run; the dataset settings of the hidden
// object "VELMOR_CONFIG" (sort, filter, fetching the rows again through a
// server logic) and the sort-and-filter block "Velmor_Script"; the global
// and session parameters as report variables ("系统参数", "会话参数"); the
// band values and prompt answers of a run for the engine's look-up, where
// "[业务条款:类别]" and "[业务标签:分组]" offer the clause rows of a kind and
// the text blocks of a group (系统管理-业务条款, -业务标签) once per run; logic
// queries of sub-reports asked once per run and SQL queries each time their
// sub-report prints (a "[name]" of the text sent as a value apart, bound by
// the server); and the program's script
// functions in the category "自定义".
//
//   TVelReport r;
//   r.SetGlobalParamstr(global);        // "功能信息.功能名称" = the function
//   r.SetSessionParamstr(session);
//   r.SetReportName("销售订单");          // loads it from the server
//   r.Show(rows);                       // prompts, then the preview window
#include "core/VelParameters.h"
#include "core/VelReportConfig.h"
#include "platform/report/VelRptModel.h"
#include "platform/report/VelRptPrepared.h"
#include "reports/VelReportUserFunctions.h"

#include <QSet>
#include <functional>
#include <memory>

class IVelDataQuery;
class QPrinter;
class TVelFunctionSchema;
class TVelRptEngine;
class TVelRptPreviewWidget;

class TVelReport {
public:
  TVelReport();
  ~TVelReport();
  TVelReport(const TVelReport&) = delete;
  TVelReport& operator=(const TVelReport&) = delete;

  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }
  IVelDataQuery* DataQuery() const { return FDataQuery; }
  void SetDataQuery(IVelDataQuery* Value) { FDataQuery = Value; }

  QString ReportName() const { return FReportName; }
  // A different name loads the definition from the business server
  // (LoadReport); a failed call changes nothing (the proxy said why).
  void SetReportName(const QString& Value);
  // The definition's bytes; an empty or null value marks it missing.
  // Bytes that are no definition raise EVelError.
  QByteArray ReportContent() const { return FReport.SaveToBytes(); }
  void SetReportContent(const QVariant& Value);
  bool ReportFileNotExists() const { return FReportFileNotExists; }
  // "业务报表-<功能>-<报表>.fr3", as messages name a definition.
  QString DefinitionName() const;

  TVelRptReport& Report() { return FReport; }
  const TVelReportConfig& ReportConfig() const { return FReportConfig; }
  // The answers and band values of the current run.
  const TVelParameters& ReportParam() const { return FReportParam; }
  // The master rows as the last run printed them.
  TVelRecordsetPtr MasterDataSet() const { return FDataSet; }

  // Replaces saving to the server (step of the designer's save).
  std::function<void(TVelReport* Sender)> OnSaveReport;

  // Adds a report variable under a category, holding the value as text.
  void AddVariable(const QString& ACategory, const QString& AName, const QVariant& AValue);

  // Asks the prompts and prepares the pages on the recordset (an invalid
  // or null value: one empty row "Field1"); nullptr when the user
  // cancelled the prompts or the report has an error (shown).
  std::shared_ptr<TVelRptPreparedPages> Prepare(const QVariant& Recordset);
  // A missing definition says "报表“业务报表-…”不存在，不能进行打印。";
  // otherwise prepares and opens the preview window (print and export).
  void Show(const QVariant& Recordset);
  // The same without the preview: printed on the printer given, else the
  // default printer, without the print dialog.
  void Print(const QVariant& Recordset, QPrinter* Printer = nullptr);
  // Stores the definition through SaveReport (or OnSaveReport when set);
  // true when stored.
  bool Save();

  // Opens the designer window "报表设计" on the definition; a missing one is
  // offered to be made from a template first ("当前报表文件不存在，是否需要
  // 自动创建？"). The master data set holds one text field per element of
  // the function's first data object.
  void Design();
  // Prepares the report on the function's preview data from the server
  // (after the prompts) into Preview; false when nothing was prepared.
  bool Preview(TVelRptPreviewWidget* Preview);
  // Makes the definition from the list or voucher template with the fields
  // the user ticks and stores it at once; false when the user cancelled or
  // the template is missing (said).
  bool CreateFromTemplate();
  // The schema of the report's function, built on first need; nullptr when
  // the function has none.
  TVelFunctionSchema* FunctionSchema();

private:
  bool AskPrompts();
  void AttachRecordset(const QVariant& Recordset);
  void ApplyScriptBlock();
  bool ApplyConfig();
  void PublishVariables();
  void BeforePrint(TVelRptObject& Object);
  void CopyRow(const TVelRecordset& Rows);
  void RunLogicQuery(TVelRptDataSet& DataSet);
  void RunSqlQuery(TVelRptDataSet& DataSet);
  QVariant LookUp(const QString& Name, bool& Found);
  // The text ("sContent") of a row the user picks in a function's list.
  QString ChooseText(const QString& Function, const QString& Data, const QString& Where, const QString& Caption);
  std::shared_ptr<TVelRptPreparedPages> PrepareReady();
  // Prepare after the prompts were asked.
  std::shared_ptr<TVelRptPreparedPages> PrepareAsked(const QVariant& Recordset);
  bool MissingSaid() const;

  TVelRptReport FReport;
  TVelRecordsetPtr FDataSet;
  IVelDataQuery* FDataQuery = nullptr;
  QSet<QString> FHandledQuery;
  TVelReportConfig FReportConfig;
  bool FReportFileNotExists = false;
  QString FReportName;
  TVelParameters FReportParam;
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;
  TVelReportScriptContext FScript;
  std::unique_ptr<TVelReportUserFunctions> FUserFunctions;
  TVelRptEngine* FEngine = nullptr;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  bool FSchemaTried = false;
};
