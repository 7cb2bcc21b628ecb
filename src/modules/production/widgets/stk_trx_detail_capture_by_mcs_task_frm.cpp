/*
 * Books the finished quantities of a processing ticket into stock, split by quality rank. The
 * capture form calls GenerateRecord for a row; it opens the dialog with the ticket's worker and
 * quantity filled in, and after OK copies the ticket's values into FSession. InsertRankRecord then
 * runs once per rank on that shared set, changing just the person, rank and quantity before each
 * insert. FSession therefore has to be filled before the first rank is stored.
 */
#include "modules/production/widgets/stk_trx_detail_capture_by_mcs_task_frm.h"

#include "base/VelVariant.h"
#include "controls/VelEdit.h"
#include "platform/dialogs/VelDialogs.h"

#include <QLabel>
#include <QPushButton>

namespace StkTrxDetailCaptureByMcsTaskImpl {
QString T(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace StkTrxDetailCaptureByMcsTaskImpl

using StkTrxDetailCaptureByMcsTaskImpl::T;

Tfrm_stk_trx_detail_capture_by_mcs_task_gaf::Tfrm_stk_trx_detail_capture_by_mcs_task_gaf(QWidget* AOwner) : TVelDialogForm(AOwner) {
  setWindowTitle(T("入库"));
  setObjectName(T("frm_stk_trx_detail_capture_by_mcs_task_gaf"));
  SetClientSize(this, 320, 215);
  lbl_prompt = MakeLabel(this, T("lbl_prompt"), QRect(16, 12, 290, 20));
  // Generic because the rows mix TVelFloatEdit and TVelEdit; returning e keeps the concrete type
  // for the member. The caption sits to the left, so the edit starts at 110 to leave it room.
  auto place = [this](auto* e, const char* name, const char* caption, int top) {
    e->setObjectName(QString::fromLatin1(name));
    e->_EditLabel()->SetCaption(T(caption));
    e->Set_LabelPosition(lpLeft);
    e->SetBounds(110, top, 180, e->height());
    return e;
  };
  flt_nHGQty = place(new TVelFloatEdit(this), "flt_nHGQty", "合格数量", 42);
  flt_nGFQty = place(new TVelFloatEdit(this), "flt_nGFQty", "工废数量", 72);
  flt_nLFQty = place(new TVelFloatEdit(this), "flt_nLFQty", "料废数量", 102);
  edt_sWorker = place(new TVelEdit(this), "edt_sWorker", "工人姓名", 132);
  MakeBevel(this, T("Bevel1"), QRect(10, 165, 300, 2));
  btnOK = MakeOkButton(this, T("btnOK"), 150, 178);
  btnCancel = MakeCancelButton(this, T("btnCancel"), 231, 178);
  connect(btnOK, &QPushButton::clicked, this, [this] { btnOKClick(); });
}

double Tfrm_stk_trx_detail_capture_by_mcs_task_gaf::Quantity(TVelFloatEdit* Edit) {
  const QVariant v = Edit->_Value();
  return VarIsEmptyOrNull(v) ? 0.0 : v.toDouble();
}

void Tfrm_stk_trx_detail_capture_by_mcs_task_gaf::btnOKClick() {
  // Stops at the first negative quantity in screen order and leaves the dialog open; an empty edit
  // counts as 0 and passes.
  for (TVelFloatEdit* e : {flt_nHGQty, flt_nGFQty, flt_nLFQty}) {
    if (Quantity(e) >= 0) continue;
    VelDialogs::MessageBox(T("数量不能为负数。"), T("信息"), TVelMsgIcon::Information, mbOK);
    e->setFocus();
    return;
  }
  SetModalResult(mrOk);
}

bool Tfrm_stk_trx_detail_capture_by_mcs_task::InsertRankRecord(const QString& Rank, const QString& Worker, double Quantity) {
  // A rank without quantity is no failure, so it must not spoil the caller's combined result.
  if (Quantity == 0) return true;
  FSession.SetValue(T("sPerson"), Worker);
  FSession.SetValue(T("sRank"), Rank);
  FSession.SetValue(T("nRecQty"), Quantity);
  QVariant stored;
  if (InsertTargetRecord(FSession, stored, true)) return true;
  // The service has said why; which rank it was is said here.
  VelDialogs::MessageBox(T("加工任务单 %1 的“%2”入库记录没有生成。").arg(FSession.GetValue(T("sRefno")).toString(), Rank), T("信息"),
                         TVelMsgIcon::Information, mbOK);
  return false;
}

void Tfrm_stk_trx_detail_capture_by_mcs_task::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  // Set after the inherited step, so that false is the value in force when this method returns.
  SetSessionBeforeCapture(false);
}

bool Tfrm_stk_trx_detail_capture_by_mcs_task::GenerateRecord(bool& Abort) {
  Q_UNUSED(Abort);
  TVelParameters& params = CaptureParam();
  Tfrm_stk_trx_detail_capture_by_mcs_task_gaf dialog(this);
  dialog.SetGlobalParamstr(GlobalParamstr());
  dialog.lbl_prompt->setText(T("对加工任务单 %1 进行入库").arg(params.GetValue(T("sRefno")).toString()));
  dialog.edt_sWorker->Set_Value(params.GetValue(T("sWorker")));
  dialog.flt_nHGQty->Set_Value(params.GetValue(T("nRecQty")));
  // Cancel leaves before FSession is touched.
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  const QString worker = dialog.edt_sWorker->_Value().toString();
  // Emptied first, or fields of the previously handled ticket would travel into this one's
  // records.
  FSession.Clear();
  FSession.AddParamstr(params.Str());
  // Every rank is tried; the row is generated only when all were stored.
  bool stored = InsertRankRecord(T("合格"), worker, dialog.Quantity(dialog.flt_nHGQty));
  // The call stands left of && so that it runs even when an earlier rank failed. With 95, 3 and 0
  // entered, two records are inserted and the third call returns true at once.
  stored = InsertRankRecord(T("工废"), worker, dialog.Quantity(dialog.flt_nGFQty)) && stored;
  stored = InsertRankRecord(T("料废"), worker, dialog.Quantity(dialog.flt_nLFQty)) && stored;
  return stored;
}
