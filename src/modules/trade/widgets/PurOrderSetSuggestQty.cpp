/*
 * Has the data service set suggested quantities for the orders of the selected rows, from a date
 * range and a percentage. Execute takes the three values from the dialog, and SetSuggestQty does
 * the work in two steps: one query fetches the lines of those orders, then one update per line
 * sends the line's fields together with the three values. The quantity itself is not computed
 * here.
 */
#include "modules/trade/widgets/PurOrderSetSuggestQty.h"

#include "controls/VelDateTimeEdit.h"
#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "core/VelSqlUtils.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelDialogForm.h"
#include "definitions/VelDataRepository.h"
#include "editors/widgets/VelProgress.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QLabel>
#include <QPushButton>

namespace {
QString PoT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TfrmPurOrderSetSuggestQtySet::TfrmPurOrderSetSuggestQtySet(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(PoT("建议数量设置"));
  setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(320, 200);
  Label1 = new QLabel(PoT("按照下面时间段内的销售数量计算建议数量："), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  Label1->setGeometry(16, 12, 290, 20);
  // Generic so that one routine places both editor types and returns each with its own type; the
  // height stays as the control made it.
  auto place = [this](auto* e, const char* name, const QString& caption, int top) {
    e->setObjectName(QString::fromLatin1(name));
    e->_EditLabel()->SetCaption(caption);
    e->Set_LabelPosition(lpLeft);
    e->SetBounds(100, top, 150, e->height());
    return e;
  };
  dat_begin = place(new TVelDateTimeEdit(this), "dat_begin", PoT("开始日期"), 42);
  dat_end = place(new TVelDateTimeEdit(this), "dat_end", PoT("截止日期"), 76);
  for (TVelDateTimeEdit* e : {dat_begin, dat_end}) {
    e->Set_Kind(TDateTimeKind::dtkDate);
    e->Set_Empty(false);
  }
  flt_percent = place(new TVelFloatEdit(this), "flt_percent", PoT("上浮比例"), 110);
  flt_percent->Set_Empty(true);
  auto* unit = new QLabel(QStringLiteral("%"), this);
  unit->setGeometry(256, 112, 20, 20);
  btn_ok = TVelDialogForm::MakeOkButton(this, QStringLiteral("btn_ok"), 150, 156);
  BitBtn2 = TVelDialogForm::MakeCancelButton(this, QStringLiteral("BitBtn2"), 231, 156);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
}

bool TfrmPurOrderSetSuggestQtySet::FormInit() {
  const bool result = TVelForm::FormInit();
  // Set after the base class has initialised, so the percentage starts at 0 when the dialog opens.
  flt_percent->Set_Value(0);
  return result;
}

void TfrmPurOrderSetSuggestQtySet::btn_okClick() {
  // The dates must be filled while the percentage may be blank, as Set_Empty in the constructor
  // decides; the first invalid editor ends the check and the dialog stays open.
  if (!dat_begin->_Validity() || !dat_end->_Validity() || !flt_percent->_Validity()) return;
  SetModalResult(mrOk);
}

TVelActionResult TPurOrderSetSuggestQty::Execute(QVariant& rec) {
  TVelActionButton::Execute(rec);
  const int selected = int(VelActionSelectedRows(*this).size());
  if (selected == 0) return arTrue;
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  TfrmPurOrderSetSuggestQtySet dialog;
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.FormInit();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return arTrue;
  FBeginDate = dialog.dat_begin->_Value();
  FEndDate = dialog.dat_end->_Value();
  // A blank percentage is sent as 0 rather than as an empty value.
  FPercent = VarIsEmptyOrNull(dialog.flt_percent->_Value()) ? QVariant(0) : dialog.flt_percent->_Value();
  // The selected count is only a first maximum; SetSuggestQty replaces it once the number of lines
  // is known.
  ExecuteWithProgress(PoT("设置建议数量"), selected, [this](TVelProgressIndicator* Progress, QObject*) { SetSuggestQty(Progress); });
  return arTrue;
}

void TPurOrderSetSuggestQty::SetSuggestQty(TVelProgressIndicator* Progress) {
  // The order of every selected row, as often as it was selected; only
  // whole numbers reach the condition.
  QStringList vids;
  const TVelRecordsetPtr data = DBGrid() ? DBGrid()->GridDataSet() : nullptr;
  const int field = data ? data->FieldIndex(FTableName + QStringLiteral("_vid")) : -1;
  for (const TVelBookmark bookmark : VelActionSelectedRows(*this)) {
    // Without data or without the _vid column each row becomes -1 and is skipped, which leaves
    // vids empty and ends the method.
    const int row = data && field >= 0 ? data->ViewRowOf(bookmark) : -1;
    if (row < 0) continue;
    const QString vid = data->ValueAt(row, field).toString().trimmed();
    if (VelIsPlainNumber(vid)) vids << vid;
  }
  // Without this check the condition would be built from an empty list.
  if (vids.isEmpty()) return;
  Tcio_sys_data proxy(GlobalParam.GetValue(PoT("帐套信息.帐套位置")).toString());
  SessionParam.Clear();
  SessionParam.SetValue(PoT("会话信息.操作表名"), FTableName);
  SessionParam.SetValue(PoT("wherestr"), MakeInWhereString(FTableName + QStringLiteral(".vid"), vids, true));
  SessionParam.SetValue(PoT("会话信息.操作名称"), PoT("查询"));
  if (proxy.query(GlobalParamstr(), QVariant(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
  // Holds the lines through its own pointer, because the updates below write their answers into
  // rstrs.
  const TVelRecordsetPtr lines = VarToRecordset(rstrs);
  if (!lines || lines->IsEmpty()) return;
  Progress->SetMax(lines->RecordCount());
  for (lines->First(); !lines->Eof(); lines->Next()) {
    Progress->SetText(PoT("正在进行建议数量设置 (%1 / %2)").arg(Progress->Position()).arg(Progress->Max()));
    if (Progress->Abort()) return;
    SessionParam.Clear();
    const QStringList names = lines->FieldNames();
    // Copies the line's fields first; the dates, percentage and operation come after so that a
    // field of the same name cannot replace them.
    for (int i = 0; i < names.size(); ++i) SessionParam.SetValue(names[i], lines->Value(i));
    SessionParam.SetValue(QStringLiteral("dBeginDate"), FBeginDate);
    SessionParam.SetValue(QStringLiteral("dEndDate"), FEndDate);
    SessionParam.SetValue(QStringLiteral("nPercent"), FPercent);
    SessionParam.SetValue(PoT("会话信息.操作表名"), FTableName);
    SessionParam.SetValue(PoT("会话信息.操作名称"), PoT("设置建议数量"));
    // The first refusal ends the run; lines already updated stay so, as each had its own call.
    if (proxy.update(GlobalParamstr(), QVariant(), SessionParamstr(), rstno, rststr, rstrs) != 1) return;
    Progress->StepIt();
  }
}
