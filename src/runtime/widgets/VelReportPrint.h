#pragma once
// Report printing from a function window: "打印" offers the reports of a
// function schema in a choice dialog, asks the window (its IVelDataQuery)
// for each chosen report's rows and shows them in a print preview, which
// prints or writes a PDF. A report's rows are the named query of its name
// ("QueryName"); the report is laid out as a table of those rows with the
// report's name as its title.
#include "core/VelParameters.h"
#include "core/widgets/VelForm.h"
#include "definitions/VelBaseAction.h"
#include "platform/ado/VelRecordset.h"

#include <QVariant>

class QButtonGroup;
class QListWidget;
class QRadioButton;
class IVelDataQuery;
class TVelFunctionSchema;
class TVelReportInfo;

// "打印": the report choice, "全部打印" (every report) or "打印选中部分" (the
// selected one); modal result mrOk on 确定.
class Tfrm_sys_report_print : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_report_print, TVelForm)

public:
  explicit Tfrm_sys_report_print(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  void AddReport(const QString& Name, const QString& Hint);
  // The chosen report; -1 for "全部打印".
  int SelectedIndex() const;
  QListWidget* Reports() const { return lst_reports; }
  QRadioButton* AllButton() const { return rdo_all; }
  QRadioButton* SelectedButton() const { return rdo_selected; }

private:
  QListWidget* lst_reports;
  QRadioButton* rdo_all;
  QRadioButton* rdo_selected;
};

// Prints one report with the rows given.
class TVelReportPrintExecutor {
public:
  explicit TVelReportPrintExecutor(const TVelReportInfo* ReportInfo);
  void SetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  void SetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }
  // The rows laid out as a table under the report's name, in a preview.
  void Print(const TVelRecordsetPtr& DataSet);

private:
  const TVelReportInfo* FReportInfo;
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;
};

// The print action of a window, with the window's three parameter sets.
class TVelReportPrint : public TVelActionParameterSets {
public:
  // Whose reports are offered (borrowed).
  void SetFunctionSchema(const TVelFunctionSchema* Value) { FFunctionSchema = Value; }
  // Supplies the rows of the reports (borrowed).
  void SetDataQuery(IVelDataQuery* Value) { FDataQuery = Value; }
  void Initialize() {}
  // Lets the user choose and prints; "没有可打印的报表。" without reports.
  // A report whose rows cannot be had is left out (the window has said why).
  void Execute();

private:
  void PrintReport(const TVelReportInfo* Report);
  const TVelFunctionSchema* FFunctionSchema = nullptr;
  IVelDataQuery* FDataQuery = nullptr;
};
