/*
 * Takes the user from choosing reports to a preview of each one. Execute fills the dialog from the
 * schema, reads the choice as an index and calls PrintReport, which has the window's data query
 * fetch the rows and gives them to an executor that shows them in a grid's preview. Dialog rows
 * and schema reports share the same order, so the index is valid for both. The schema and the data
 * query are borrowed and have to stay alive during Execute.
 */
#include "runtime/widgets/VelReportPrint.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

Tfrm_sys_report_print::Tfrm_sys_report_print(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("打印"));
  rdo_all = new QRadioButton(QStringLiteral("全部打印"), this);
  rdo_selected = new QRadioButton(QStringLiteral("打印选中部分"), this);
  rdo_selected->setChecked(true);
  lst_reports = new QListWidget(this);
  // The list can be used only while the selection option is on. It starts enabled, which agrees
  // with the option checked above before this connection exists.
  connect(rdo_selected, &QRadioButton::toggled, lst_reports, &QWidget::setEnabled);
  auto* ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  ok->setObjectName(QStringLiteral("btn_ok"));
  connect(ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(cancel, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
  connect(lst_reports, &QListWidget::itemDoubleClicked, ok, &QPushButton::click);
  auto* choice = new QHBoxLayout;
  choice->addWidget(rdo_all);
  choice->addWidget(rdo_selected);
  choice->addStretch();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(choice);
  layout->addWidget(lst_reports, 1);
  layout->addLayout(buttons);
  resize(360, 300);
}

void Tfrm_sys_report_print::AddReport(const QString& Name, const QString& Hint) {
  auto* item = new QListWidgetItem(Name, lst_reports);
  item->setToolTip(Hint);
  // Preselects the first report, so confirming at once prints report 0. Without a current row
  // SelectedIndex would return -1, which means all reports.
  if (lst_reports->count() == 1) lst_reports->setCurrentRow(0);
}

int Tfrm_sys_report_print::SelectedIndex() const { return rdo_all->isChecked() ? -1 : lst_reports->currentRow(); }

TVelReportPrintExecutor::TVelReportPrintExecutor(const TVelReportInfo* ReportInfo) : FReportInfo(ReportInfo) {}

void TVelReportPrintExecutor::Print(const TVelRecordsetPtr& DataSet) {
  TVELDBGrids grid;
  // A null recordset is replaced by a new empty one, so the grid gets a recordset in either case.
  grid.Set_RecordSet(VarFromRecordset(DataSet ? DataSet : TVelRecordset::Create()));
  grid.PrintPreview(FReportInfo ? FReportInfo->Name() : QString());
}

void TVelReportPrint::Execute() {
  const int count = FFunctionSchema ? FFunctionSchema->Reports().Count() : 0;
  if (count == 0) {
    VelDialogs::ShowInfo(QStringLiteral("没有可打印的报表。"));
    return;
  }
  Tfrm_sys_report_print dialog;
  dialog.SetGlobalParamstr(GlobalParam.Str());
  for (int i = 0; i < count; ++i) {
    const TVelReportInfo* r = FFunctionSchema->Reports().GetItem(i);
    dialog.AddReport(r->Name(), r->Hint());
  }
  if (dialog.ShowModal() != mrOk) return;
  const int chosen = dialog.SelectedIndex();
  // With three reports, chosen 1 prints only the second, while -1 prints all three, one preview
  // after another.
  for (int i = 0; i < count; ++i)
    if (chosen < 0 || chosen == i) PrintReport(FFunctionSchema->Reports().GetItem(i));
}

void TVelReportPrint::PrintReport(const TVelReportInfo* Report) {
  TVelParameters query;
  query.AddParamstr(SessionParam.Str());
  // Set after the session parameters are merged, so a "QueryName" among them does not replace the
  // report's name.
  query.SetValue(QStringLiteral("QueryName"), Report->Name());
  QVariant rows;
  // Leaves only this report; the loop in Execute goes on with the next one.
  if (!FDataQuery || !FDataQuery->QueryData(query.Str(), rows)) return;
  TVelReportPrintExecutor executor(Report);
  executor.SetGlobalParamstr(GlobalParam.Str());
  executor.SetSessionParamstr(SessionParam.Str());
  executor.Print(VarToRecordset(rows));
}
