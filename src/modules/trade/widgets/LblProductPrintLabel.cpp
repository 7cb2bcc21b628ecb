/*
 * Prints the selected labels one group at a time, each with the layout stored for it. Execute
 * copies the selected rows out of the grid; PrintLabels narrows that copy by filter to one group
 * after another, asks for paper through AskLabelPaper and hands the group to PrintLabelGroup,
 * which fetches the layout, lets CheckEmptyFields object and shows the report. FTableName prefixes
 * the field names they look up, and FIgnoreFieldNames is filled in Execute for CheckEmptyFields.
 */
#include "modules/trade/widgets/LblProductPrintLabel.h"

#include "core/cio_sys_data.h"
#include "definitions/VelDataRepository.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelProgress.h"
#include "modules/trade/VelLabelPrint.h"
#include "platform/dialogs/VelDialogs.h"
#include "reports/widgets/VelReport.h"
#include "runtime/widgets/VelLookupProvider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace LblProductPrintLabelImpl {
QString PL(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace LblProductPrintLabelImpl

using LblProductPrintLabelImpl::PL;

Tfrm_lbl_product_paper::Tfrm_lbl_product_paper(QWidget* AOwner) : TVelDialogForm(AOwner) {
  setWindowTitle(PL("更换标签纸"));
  auto* layout = new QVBoxLayout(this);
  lblPrompt = new QLabel(PL("将要打印下面的标签，请放置正确的标签纸，按“确定”按钮继续，\n\r\n\r如果需要取消打印，请按“取消”按钮。"), this);
  lblPrompt->setWordWrap(true);
  layout->addWidget(lblPrompt);
  pnlPaper = new QLabel(this);
  pnlPaper->setObjectName(QStringLiteral("pnlPaper"));
  pnlPaper->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  pnlPaper->setAlignment(Qt::AlignCenter);
  layout->addWidget(pnlPaper);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok = new QPushButton(PL("确定"), this);
  BitBtn2 = new QPushButton(PL("取消"), this);
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

bool TLblProductPrintLabel::GetEnabled() const {
  const TVelRecordsetPtr rows = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  return rows && !rows->IsEmpty();
}

// Works on a detached copy: PrintLabels filters its recordset, and doing that on the grid's own
// data would hide rows from the user. The answer is arTrue on each way out, including no data and
// nothing selected.
TVelActionResult TLblProductPrintLabel::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  FIgnoreFieldNames.clear();
  for (const char* f : {"sItemDescr", "sCapLabel1", "sCapLabel2", "sCapLabel3", "sRemark"})
    FIgnoreFieldNames << FTableName + QLatin1Char('_') + QString::fromLatin1(f);
  const TVelRecordsetPtr shown = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  if (!shown) return arTrue;
  TVelRecordsetPtr rows = shown->CloneStructure();
  for (const TVelBookmark bm : VelActionSelectedRows(*this)) {
    const int r = shown->ViewRowOf(bm);
    // A bookmark without a row in the current view gives a negative index and is left out, as
    // ValueAt needs a real row.
    if (r < 0) continue;
    QVariantList values;
    for (int f = 0; f < shown->FieldCount(); ++f) values << shown->ValueAt(r, f);
    rows->AppendRecord(values);
  }
  if (rows->IsEmpty()) return arTrue;
  ExecuteWithProgress(PL("打印..."), 0, [&](TVelProgressIndicator* Indicator, QObject*) { PrintLabels(Indicator, *rows); });
  return arTrue;
}

void TLblProductPrintLabel::PrintLabels(TVelProgressIndicator* Indicator, TVelRecordset& Rows) {
  if (FTableName.isEmpty()) FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  if (Rows.IsEmpty()) return;
  if (Indicator) Indicator->SetText(PL("正在进行打印前的准备工作，请稍候"));
  const QString oldFilter = Rows.Filter();
  // Puts the caller's filter back on every way out, whether by return, cancel or exception. The
  // catch keeps a failing SetFilter inside the destructor, where an escaping exception would end
  // the program.
  struct TRestore {
    TVelRecordset& R;
    QString Filter;
    ~TRestore() {
      try {
        R.SetFilter(Filter);
      } catch (...) {
      }
    }
  } restore{Rows, oldFilter};
  for (const auto& group : VelLabelGroups(Rows, FTableName)) {
    if (Indicator) {
      Indicator->SetText(PL("正在准备打印 ") + group.first);
      if (Indicator->Abort()) return;
    }
    // From here the view holds just one group, so row 0 here and in CheckEmptyFields is that
    // group's first label.
    Rows.SetFilter(VelLabelGroupFilter(FTableName, group.first, group.second));
    if (Rows.IsEmpty()) continue;
    Rows.First();
    // Cancel leaves the whole loop, whereas a group that PrintLabelGroup gives up on is skipped
    // and the next one still comes.
    if (!AskLabelPaper(group.first)) return;
    PrintLabelGroup(Rows.ValueAt(0, Rows.FieldIndex(FTableName + PL("_rid"))), Rows);
  }
}

bool TLblProductPrintLabel::AskLabelPaper(const QString& LabelName) const {
  Tfrm_lbl_product_paper dialog;
  dialog.pnlPaper->setText(LabelName);
  return VelDialogs::ExecModal(&dialog) == mrOk;
}

void TLblProductPrintLabel::PrintLabelGroup(const QVariant& Rid, const TVelRecordset& Rows) {
  Tcio_sys_data proxy(GlobalParam.GetValue(PL("帐套信息.帐套位置")).toString());
  TVelParameters session;
  session.SetValue(PL("rid"), Rid);
  session.SetValue(PL("会话信息.操作表名"), FTableName);
  session.SetValue(PL("会话信息.操作名称"), PL("产品标签信息"));
  int no = 0;
  QString text;
  QVariant answer;
  if (proxy.query(GlobalParamstr(), RecordParamstr(), session.Str(), no, text, answer) != 1) return;
  const TVelRecordsetPtr found = VarToRecordset(answer);
  // No recordset, no record and no such column all become -1, then an empty layout, and so end in
  // the one message below.
  const int content = found && !found->IsEmpty() ? found->FieldIndex(PL("oLabelContent")) : -1;
  const QByteArray layout = content >= 0 ? found->BytesAt(0, content) : QByteArray();
  if (layout.isEmpty()) {
    VelDialogs::ShowInfo(PL("未定义当前产品的标签格式。"));
    return;
  }
  if (!CheckEmptyFields(layout, Rows)) return;
  TVelReport report;
  report.SetGlobalParamstr(GlobalParamstr());
  report.SetReportContent(layout);
  // The layout names the label's fields without the table.
  report.Show(VarFromRecordset(TVelLookupProvider::ShortenFieldNames(Rows)));
}

// Judges the group by its first row only. With table T, a layout name t_scolor loses the prefix
// t_, is checked against the ignore list regardless of case, then looked up as T_scolor and,
// failing that, as scolor.
bool TLblProductPrintLabel::CheckEmptyFields(const QByteArray& Layout, const TVelRecordset& Rows) const {
  const QString prefix = FTableName.toLower() + QLatin1Char('_');
  QStringList captions;
  const TVelDataInfo* data = FunctionSchema() ? const_cast<TVelFunctionSchema*>(FunctionSchema())->DefaultDataObject() : nullptr;
  for (const QString& name : VelLayoutMasterFields(Layout)) {
    const QString field = name.startsWith(prefix) ? name.mid(prefix.size()) : name;
    if (FIgnoreFieldNames.contains(prefix + field, Qt::CaseInsensitive)) continue;
    const int column = Rows.HasField(FTableName + QLatin1Char('_') + field) ? Rows.FieldIndex(FTableName + QLatin1Char('_') + field)
                                                                           : Rows.FieldIndex(field);
    if (column >= 0 && !Rows.IsEmpty() && !Rows.TextAt(0, column).trimmed().isEmpty()) continue;
    // Reached for a blank value or a missing column. A field the schema does not know adds no
    // caption and so raises no question; without a schema the group prints unasked.
    for (int i = 0; data && i < data->ElementCount(); ++i)
      if (data->Element(i)->FieldName().compare(field, Qt::CaseInsensitive) == 0) {
        captions << data->Element(i)->Caption();
        break;
      }
  }
  if (captions.isEmpty()) return true;
  return VelDialogs::MessageBox(PL("尚未填写下列字段的内容，是否进行打印？\r\n") + captions.join(PL(", ")), PL("警告"), TVelMsgIcon::Warning,
                                mbYes | mbNo) == mrYes;
}
