/*
 * Covers both ends of a stock take: one action queries the stock up to a chosen date and writes it
 * to an Excel sheet, the other opens an import window and inserts its lines as records. Both get
 * their layout from VelCheckListSchema and their table from OperationTable. During an import,
 * Execute and LoadLine share FTableName and FVocno, which Execute must set before the window
 * starts to load.
 */
#include "modules/trade/widgets/smlt_stk_check_list.h"

#include "base/VelClock.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "modules/trade/VelStockTake.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/dialogs/widgets/VelFileDialogs.h"
#include "platform/office/VelExcel.h"
#include "runtime/widgets/VelSuiteLocation.h"
#include "runtime/widgets/sys_data_loader_frm.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace StkCheckListImpl {

QString CL(const char* utf8) { return QString::fromUtf8(utf8); }

const char* const kLotColumn = "stk_trx_detail_sRotno";

// The function's operation table: the session's, else the ledger.
QString OperationTable(const TVelParameters& Session) {
  // Trimmed first, so a name made only of blanks also falls back to stk_trx_detail.
  const QString table = Session.GetValue(CL("会话信息.操作表名")).toString().trimmed();
  return table.isEmpty() ? QStringLiteral("stk_trx_detail") : table;
}

TVelSheetColumn SheetColumn(const TVelGridColumnInfo& c) {
  TVelSheetColumn column;
  column.TitleParts = QStringList{c.Caption().isEmpty() ? c.FullName() : c.Caption()};
  // The type comes from the part after the last underscore: stk_trx_detail_nRecQty gives nRecQty,
  // which starts with a small n and is a number; stk_trx_detail_sRotno gives sRotno and is text.
  const bool number = c.FullName().section(QLatin1Char('_'), -1).startsWith(QLatin1Char('n'));
  column.DataType = number ? TVelFieldType::ftFloat : TVelFieldType::ftWideString;
  // Whole-number division: a grid width of 100 gives 14. A column without a positive width gets 0.
  column.Width = c.Width() > 0 ? c.Width() / 7 : 0;
  return column;
}

}  // namespace StkCheckListImpl

using StkCheckListImpl::CL;

Tfrm_smlt_stk_gen_check_list_config::Tfrm_smlt_stk_gen_check_list_config(QWidget* Parent) : QDialog(Parent) {
  setObjectName(CL("frm_smlt_stk_gen_check_list_config"));
  setWindowTitle(CL("生成盘点表"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  dat_enddate = new QDateEdit(QDate::currentDate(), this);
  dat_enddate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
  dat_enddate->setCalendarPopup(true);
  form->addRow(CL("盘点表截止日期"), dat_enddate);
  // Both boxes start unchecked, so by default the lot column and the zero stock are left out.
  chk_ConsiderRotno = new QCheckBox(CL("详细到跟踪批号"), this);
  chkShowZero = new QCheckBox(CL("显示库存为0的记录"), this);
  form->addRow(chk_ConsiderRotno);
  form->addRow(chkShowZero);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  btn_ok = new QPushButton(CL("确定"), this);
  btn_cancel = new QPushButton(CL("取消"), this);
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  layout->addLayout(buttons);
  // The date edit holds only valid dates; an unset one is refused.
  connect(btn_ok, &QPushButton::clicked, this, [this] {
    if (!dat_enddate->date().isValid()) {
      VelDialogs::ShowInfo(CL("盘点表截止日期不能为空。"));
      return;
    }
    accept();
  });
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

std::unique_ptr<TVelFunctionSchema> VelCheckListSchema(const QVariant& GlobalParamstr, const QString& FunctionName) {
  TVelParameters global(GlobalParamstr);
  // The layout belongs to a function of its own, named after the caller: function X looks up
  // "X-事务-商品盘点表". The name has to be in the parameters before Initialize runs.
  global.SetValue(CL("功能信息.功能名称"), FunctionName + CL("-事务-商品盘点表"));
  auto schema = std::make_unique<TVelFunctionSchema>();
  schema->SetGlobalParamstr(global.Str());
  schema->Initialize();
  return schema;
}

bool Tsmlt_stk_gen_check_list::WriteList(const TVelFunctionSchema& Layout, const TVelRecordset& Rows, bool ConsiderRotno,
                                         const QString& FileName) {
  const TVelGridInfo* grid = Layout.Grids().Default();
  QVector<TVelSheetColumn> columns;
  QVector<int> fields;
  // Without a default grid the loop does not run, and the empty column list leads to the warning
  // below.
  for (int i = 0; grid && i < grid->ColumnCount(); ++i) {
    const TVelGridColumnInfo& c = *grid->Column(i);
    if (!c.Visible()) continue;
    if (!ConsiderRotno && c.FullName().compare(QLatin1String(StkCheckListImpl::kLotColumn), Qt::CaseInsensitive) == 0) continue;
    columns << StkCheckListImpl::SheetColumn(c);
    // Grows in step with columns, so one index serves both. A column the recordset lacks keeps its
    // place with a negative index and is exported as empty cells.
    fields << Rows.FieldIndex(c.FullName());
  }
  if (columns.isEmpty()) {
    VelDialogs::ShowWarning(CL("未发现盘点表的格式定义。"));
    return false;
  }
  return ExportSheetToExcel(
      columns, Rows.RecordCount(),
      [&](int row, int column) { return fields[column] < 0 ? QVariant() : Rows.ValueAt(row, fields[column]); }, FileName);
}

TVelActionResult Tsmlt_stk_gen_check_list::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionNode::Execute(rec);
  const QString table = StkCheckListImpl::OperationTable(SessionParam);
  Tfrm_smlt_stk_gen_check_list_config config;
  if (VelDialogs::ExecModal(&config) != mrOk) return result;
  FConsiderRotno = config.chk_ConsiderRotno->isChecked();
  const QString date = config.dat_enddate->date().toString(QStringLiteral("yyyy-MM-dd"));
  // A fresh session is sent instead of SessionParam, so the action's other session values do not
  // reach the query.
  TVelParameters session;
  // The condition drops groups whose balance is zero: nRecQty 10 and nIssQty 10 sum to 0 and are
  // left out. arg puts the table name in for both %1 marks.
  if (!config.chkShowZero->isChecked())
    session.SetValue(QStringLiteral("havingstr"), QStringLiteral("HAVING sum(%1.nRecQty - %1.nIssQty) <> 0 ").arg(table));
  session.SetValue(CL("细到跟踪批号"), FConsiderRotno ? CL("是") : CL("否"));
  session.SetValue(QStringLiteral("enddate"), date);
  session.SetValue(QStringLiteral("wherestr"), QStringLiteral("WHERE %1.dTrxDate <= '%2'").arg(table, date));
  session.SetValue(CL("会话信息.操作名称"), CL("库存情况"));
  session.SetValue(CL("会话信息.操作表名"), table);
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) != 1) return result;
  const TVelRecordsetPtr rows = VarToRecordset(rstrs);
  // Only a missing recordset ends the action here; one without rows still goes on to the file
  // dialog.
  if (!rows) return result;
  const QString function = GlobalParam.GetValue(CL("功能信息.功能名称")).toString();
  const std::unique_ptr<TVelFunctionSchema> layout = VelCheckListSchema(GlobalParamstr(), function);
  const QString proposed = GlobalParam.GetValue(CL("产品信息.产品名称")).toString() + QLatin1Char('-') + function + QLatin1Char('-') +
                           VelNow().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss")) + QStringLiteral(".xlsx");
  const QString file = VelFileDialogs::SaveFileName(nullptr, CL("生成盘点表"), CL("Excel文件(*.xlsx)|*.xlsx"), proposed);
  if (file.isEmpty()) return result;
  if (WriteList(*layout, *rows, FConsiderRotno, file)) VelDialogs::ShowInfo(CL("数据保存完毕"));
  return result;
}

TVelActionResult Tsmlt_stk_load_check_list::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionNode::Execute(rec);
  // The member outlives a run, so it is emptied to keep a new import from continuing under the
  // previous sVocno.
  FVocno.clear();
  FTableName = StkCheckListImpl::OperationTable(SessionParam);
  // Declared before the loader, which is given only a raw pointer to it, so the layout is
  // destroyed after the loader.
  const std::unique_ptr<TVelFunctionSchema> layout =
      VelCheckListSchema(GlobalParamstr(), GlobalParam.GetValue(CL("功能信息.功能名称")).toString());
  Tfrm_sys_data_loader loader;
  loader.setWindowTitle(CL("数据装入"));
  loader.SetGlobalParamstr(GlobalParamstr());
  loader.SetFunctionSchema(layout.get());
  loader.SetOnLoad([this](QObject*, TVelParameters& line, bool& success, QString& error) { LoadLine(line, success, error); });
  loader.FormInit();
  loader.ShowModal();
  return result;
}

void Tsmlt_stk_load_check_list::LoadLine(TVelParameters& Line, bool& Success, QString& ErrorMsg) {
  TVelParameters session;
  // False means there is nothing to insert for this line; it is reported as a success and no call
  // is made.
  if (!VelStockTakeLoadLine(Line, FTableName, FVocno, session)) {
    Success = true;
    return;
  }
  Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
  // The refusal is the line's status in the import window, not a box.
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  Success = proxy.insert(GlobalParamstr(), RecordParamstr(), session.Str(), rstno, rststr, rstrs) == 1;
  if (!Success) {
    ErrorMsg = rststr;
    return;
  }
  const TVelRecordsetPtr stored = VarToRecordset(rstrs);
  // The first stored record that carries a sVocno sets FVocno, which VelStockTakeLoadLine is given
  // for the following lines. Once set, it is not replaced during the run.
  if (FVocno.isEmpty() && stored && !stored->IsEmpty() && stored->HasField(QStringLiteral("stk_trx_detail_sVocno")))
    FVocno = stored->TextAt(0, stored->FieldIndex(QStringLiteral("stk_trx_detail_sVocno")));
  // The stored record is also shown at once when the action has a grid.
  if (DBGrid()) DBGrid()->GridAppendRecord(rstrs);
}
