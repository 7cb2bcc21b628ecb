#pragma once
// Printing a function's stored reports. "打印" (TVelReportPrint) lets the
// user choose one of the function's reports and the range (every row, the
// ticked rows or the current row of the function's list) and shows the
// report in the preview. A print executor, chosen by class name per report
// (the report's ReportClassName, else the action's default), supplies the
// recordset: TVelReportPrintExecutor the chosen rows, and
// TVelVoucherReportPrintExecutor every row of the chosen vouchers, read
// again from the server and ordered by "_orderno". Other libraries
// register executors of their own.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionButton.h"

class IVelDataQuery;
class TVelFunctionSchema;
class TVelReportInfo;

class TVelReportPrintExecutor {
  VEL_ROOT_CLASS(TVelReportPrintExecutor, const TVelReportInfo*)
public:
  explicit TVelReportPrintExecutor(const TVelReportInfo* ReportInfo);
  virtual ~TVelReportPrintExecutor();
  TVelReportPrintExecutor(const TVelReportPrintExecutor&) = delete;
  TVelReportPrintExecutor& operator=(const TVelReportPrintExecutor&) = delete;

  IVelDataQuery* DataQuery() const { return FDataQuery; }
  void SetDataQuery(IVelDataQuery* Value) { FDataQuery = Value; }
  QVariant GlobalParamstr() const { return FGlobalParam.Str(); }
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  QVariant SessionParamstr() const { return FSessionParam.Str(); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }

  // Loads the report by its name and shows it on GetRecordset.
  void Print(const TVelRecordsetPtr& DataSet);
  // The recordset to report on: the rows given to Print.
  virtual QVariant GetRecordset();

protected:
  const TVelReportInfo* FReportInfo;
  IVelDataQuery* FDataQuery = nullptr;
  TVelRecordsetPtr FDataSet;
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;
};

class TVelVoucherReportPrintExecutor : public TVelReportPrintExecutor {
  VEL_CLASS(TVelVoucherReportPrintExecutor, TVelReportPrintExecutor)
public:
  using TVelReportPrintExecutor::TVelReportPrintExecutor;
  // Every row of the vouchers of the given rows (their "<表>_vid"), read
  // again through the data query, sorted by "<表>_orderno" when present;
  // nothing when the query fails.
  QVariant GetRecordset() override;
};

// Opens "打印" on the schema's reports; the chosen report and whether every
// row is to print, or nullptr when cancelled.
const TVelReportInfo* VelChooseReport(const TVelFunctionSchema* Schema, const TVelParameters& Global, bool* PrintAll = nullptr);

// Creates the executor the report names (or DefaultClass) and prints the
// rows; a class that is no executor raises the registry's error.
void VelPrintReport(const TVelReportInfo* Report, const QString& DefaultClass, const QVariant& Global,
                    const QVariant& Session, IVelDataQuery* DataQuery, const TVelRecordsetPtr& Rows);

class TVelReportPrint : public TVelActionButton {
  VEL_CLASS(TVelReportPrint, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;

protected:
  QString GetGrantName() const override { return QStringLiteral("打印"); }
  // Also on an empty list: a report may stand without rows.
  bool GetEnabled() const override { return true; }
  QString FTableName;
  QString FDefaultPrintClass = QStringLiteral("TVelReportPrintExecutor");

private:
  TVelRecordsetPtr ChosenRows(bool All, bool& Refused) const;
};

class TVelVoucherReportPrint : public TVelReportPrint {
  VEL_CLASS(TVelVoucherReportPrint, TVelReportPrint)
public:
  TVelVoucherReportPrint() { FDefaultPrintClass = QStringLiteral("TVelVoucherReportPrintExecutor"); }
};

// The same for the characteristic functions.
class TVelPropertyReportPrint : public TVelVoucherReportPrint {
  VEL_CLASS(TVelPropertyReportPrint, TVelVoucherReportPrint)
};
