/*
 * Prints a function's stored reports in three steps: the user chooses a report, the action gathers
 * the rows, and an executor created by class name supplies the final recordset and shows the
 * report. The base executor reports on the rows it was given, while the voucher executor uses them
 * only to find voucher ids and reads the rows of those vouchers again from the server. Global and
 * session parameters carry the context between the steps; the voucher executor depends on the
 * operation table name in the session, which the action fills in when it is empty.
 */
#include "reports/widgets/VelReportPrint.h"

#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "reports/widgets/VelReport.h"
#include "reports/widgets/sys_report_print_frm.h"
#include "runtime/widgets/VelSuiteLocation.h"

namespace VelReportPrintImpl {
QString RP(const char* utf8) { return QString::fromUtf8(utf8); }

// A copy of one view row of a recordset.
TVelRecordsetPtr RowCopy(const TVelRecordset& Rows, int ViewRow) {
  // The copy has the same fields in the same order, so the values can be appended by position.
  TVelRecordsetPtr copy = Rows.CloneStructure();
  QVariantList values;
  for (int f = 0; f < Rows.FieldCount(); ++f) values << Rows.ValueAt(ViewRow, f);
  copy->AppendRecord(values);
  copy->First();
  return copy;
}
}  // namespace VelReportPrintImpl

using namespace VelReportPrintImpl;

TVelReportPrintExecutor::TVelReportPrintExecutor(const TVelReportInfo* ReportInfo) : FReportInfo(ReportInfo) {}
TVelReportPrintExecutor::~TVelReportPrintExecutor() = default;

void TVelReportPrintExecutor::Print(const TVelRecordsetPtr& DataSet) {
  // Set before GetRecordset runs below, which reads it.
  FDataSet = DataSet;
  TVelReport report;
  report.SetGlobalParamstr(FGlobalParam.Str());
  report.SetSessionParamstr(FSessionParam.Str());
  report.SetReportName(FReportInfo ? FReportInfo->Name() : QString());
  report.SetDataQuery(FDataQuery);
  report.Show(GetRecordset());
}

QVariant TVelReportPrintExecutor::GetRecordset() { return FDataSet ? VarFromRecordset(FDataSet) : QVariant(); }

QVariant TVelVoucherReportPrintExecutor::GetRecordset() {
  // Without rows, without a "_vid" field or without a numeric id there is nothing to look up, and
  // the given rows are reported as they are.
  if (!FDataSet || FDataSet->IsEmpty()) return TVelReportPrintExecutor::GetRecordset();
  const QString table = FSessionParam.GetValue(RP("会话信息.操作表名")).toString().trimmed();
  const int field = FDataSet->FieldIndex(table + RP("_vid"));
  QStringList vids;
  for (int v = 0; field >= 0 && v < FDataSet->RecordCount(); ++v) {
    // Voucher ids are numbers: anything else names no voucher.
    bool ok = false;
    const qint64 vid = FDataSet->TextAt(v, field).trimmed().toLongLong(&ok);
    // The id is written back from the number, so "007" and "7" count as one voucher.
    if (ok && !vids.contains(QString::number(vid))) vids << QString::number(vid);
  }
  if (vids.isEmpty()) return TVelReportPrintExecutor::GetRecordset();
  // Rows with the ids 7, 7 and 9 of a table T give " WHERE T.vid IN (7, 9)".
  FSessionParam.SetValue(RP("wherestr"), RP(" WHERE %1.vid IN (%2)").arg(table, vids.join(RP(", "))));
  FSessionParam.SetValue(RP("会话信息.操作名称"), RP("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(FGlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(FGlobalParam.Str(), TVelParameters().Str(), FSessionParam.Str(), rstno, rststr, rstrs) == 0)
    return QVariant();
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows) return QVariant();
  if (rows->HasField(table + RP("_orderno"))) rows->SetSort(table + RP("_orderno"));
  rows->First();
  return VarFromRecordset(rows);
}

const TVelReportInfo* VelChooseReport(const TVelFunctionSchema* Schema, const TVelParameters& Global, bool* PrintAll) {
  Tfrm_sys_report_print dialog;
  dialog.SetFunctionName(Global.GetValue(RP("功能信息.功能名称")).toString());
  const int count = Schema ? Schema->Reports().Count() : 0;
  // The dialog's index is used below as the schema's index, so the reports have to be added in
  // schema order with none skipped.
  for (int i = 0; i < count; ++i) dialog.AddReport(Schema->Reports().GetItem(i)->Name(), Schema->Reports().GetItem(i)->Hint());
  if (dialog.ShowModal() != mrOk || dialog.SelectedIndex() < 0) return nullptr;
  // Written only on OK: after a cancel the caller still has its own initial value.
  if (PrintAll) *PrintAll = dialog.PrintAll();
  return Schema->Reports().GetItem(dialog.SelectedIndex());
}

void VelPrintReport(const TVelReportInfo* Report, const QString& DefaultClass, const QVariant& Global,
                    const QVariant& Session, IVelDataQuery* DataQuery, const TVelRecordsetPtr& Rows) {
  const QString name = Report->ReportClassName().trimmed().isEmpty() ? DefaultClass : Report->ReportClassName().trimmed();
  std::unique_ptr<TVelReportPrintExecutor> executor = VelClassRegistry().Create<TVelReportPrintExecutor>(name, Report);
  executor->SetGlobalParamstr(Global);
  executor->SetSessionParamstr(Session);
  executor->SetDataQuery(DataQuery);
  executor->Print(Rows);
}

TVelRecordsetPtr TVelReportPrint::ChosenRows(bool All, bool& Refused) const {
  Refused = false;
  IVelActionGrid* grid = DBGrid();
  const TVelRecordsetPtr rows = grid ? grid->GridDataSet() : nullptr;
  if (!rows) return TVelRecordset::Create();
  // A clone, because Execute may set a filter on the result, which must not reach the list on
  // screen.
  if (All) return rows->Clone();
  // With a check column the ticks alone decide: nothing ticked refuses the print instead of
  // falling back to the current row.
  if (auto* eh = dynamic_cast<TVelDBGridEh*>(grid->GridObject()); eh && eh->ShowCheckColumn()) {
    TVelRecordsetPtr ticked = VarToRecordset(eh->_CheckedRecord());
    if (!ticked || ticked->IsEmpty()) {
      VelDialogs::ShowInfo(RP("请勾选需要打印的记录。"));
      Refused = true;
      return nullptr;
    }
    return ticked;
  }
  const int row = grid->GridCurrentRow();
  // Without a valid current row the result has the fields but no rows, and the report still opens.
  if (row < 0 || row >= rows->RecordCount()) return rows->CloneStructure();
  return RowCopy(*rows, row);
}

TVelActionResult TVelReportPrint::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  // The voucher executor builds its field names and where clause from this value; one already set
  // is kept.
  if (SessionParam.GetValue(RP("会话信息.操作表名")).toString().isEmpty())
    SessionParam.SetValue(RP("会话信息.操作表名"), FTableName);
  bool all = false;
  const TVelReportInfo* report = VelChooseReport(FunctionSchema(), GlobalParam, &all);
  if (!report) return result;
  auto* eh = DBGrid() ? dynamic_cast<TVelDBGridEh*>(DBGrid()->GridObject()) : nullptr;
  if (eh) eh->BeginUpdate();
  // Ends the grid's update on each way out from here, exceptions included.
  struct TResume {
    TVelDBGridEh* Grid;
    ~TResume() {
      if (Grid) Grid->EndUpdate();
    }
  } resume{eh};
  bool refused = false;
  TVelRecordsetPtr rows = ChosenRows(all, refused);
  if (refused) return result;
  const QString system = GlobalParam.GetValue(RP("功能信息.所属系统")).toString();
  const QString status = FTableName + RP("_sStatus");
  // For a system S the switch is the global parameter "S.只能打印确认状态的单据"; at 是 only the confirmed
  // rows stay. Rows without the status field are not filtered.
  if (GlobalParam.GetValue(system + RP(".只能打印确认状态的单据")).toString() == RP("是") && rows->HasField(status))
    rows->SetFilter(status + RP(" = '2-确认'"));
  VelPrintReport(report, FDefaultPrintClass, GlobalParamstr(), SessionParamstr(), DataQuery(), rows);
  return result;
}
