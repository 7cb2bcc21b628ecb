/*
 * Adapts the general capture window to three hand-overs by overriding single steps of it. For
 * purchase receipts, ConfirmBeforeCapture stores the answers of a settings dialog in fields, and
 * GenerateRecord reads them for the records it makes. For shipping notices the quantity may be
 * lowered before the base step asks for its parameters. For quality checks the generating step is
 * replaced by a message.
 */
#include "modules/trade/widgets/StkTrxDetailCaptureFromPurchase_frm.h"

#include "core/VelDecimal.h"
#include "core/VelParameters.h"
#include "core/widgets/VelInputDialogs.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/ado/VelRecordset.h"
#include "platform/dialogs/VelDialogs.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace StkTrxDetailCaptureImpl {
QString P(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace StkTrxDetailCaptureImpl

using StkTrxDetailCaptureImpl::P;

// A quantity of 2.4 gives 2 units and 0.4 gives none, in which case GenerateRecord asks for no
// serial number and inserts nothing.
int VelUnitCount(double Qty) { return int(TVelDecimal::FromDouble(Qty).Rounded(0).ToDouble()); }

TfrmStkTrxDetailCaptureFromPurchaseConfig::TfrmStkTrxDetailCaptureFromPurchaseConfig(QWidget* AOwner) : TVelDialogForm(AOwner) {
  setWindowTitle(P("设置"));
  auto* layout = new QVBoxLayout(this);
  // Returns the layout of a new box. The radio buttons take that box as their parent through
  // parentWidget, and Qt makes buttons with the same parent exclude each other, so the lot and the
  // supplier mark are chosen independently.
  const auto group = [&](const char* title) {
    auto* box = new QGroupBox(P(title), this);
    layout->addWidget(box);
    return new QVBoxLayout(box);
  };
  const auto radio = [this](QVBoxLayout* into, const char* name, const char* caption, bool checked) {
    auto* r = new QRadioButton(P(caption), into->parentWidget());
    r->setObjectName(P(name));
    r->setChecked(checked);
    into->addWidget(r);
    return r;
  };
  QVBoxLayout* rotno = group("入库批号设置:");
  rdoSetRotnoAsVocno = radio(rotno, "rdoSetRotnoAsVocno", "设为采购单号", false);
  rdoSetRotnoAsNew = radio(rotno, "rdoSetRotnoAsNew", "自动生成新入库批号", true);
  rdoSetRotnoAsEmpty = radio(rotno, "rdoSetRotnoAsEmpty", "不设置", false);
  QVBoxLayout* mark = group("供方标识设置:");
  rdoSetItemNoAsUnitName = radio(mark, "rdoSetItemNoAsUnitName", "设为供方名称", true);
  rdoSetItemNoAsEmpty = radio(mark, "rdoSetItemNoAsEmpty", "不设置", false);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btn_ok = new QPushButton(P("确定"), this);
  btn_ok->setObjectName(P("btn_ok"));
  BitBtn2 = new QPushButton(P("取消"), this);
  BitBtn2->setObjectName(P("BitBtn2"));
  buttons->addWidget(btn_ok);
  buttons->addWidget(BitBtn2);
  layout->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, [this] { SetModalResult(mrOk); });
  connect(BitBtn2, &QPushButton::clicked, this, [this] { SetModalResult(mrCancel); });
}

bool TfrmStkTrxDetailCaptureFromPurchase::ConfirmBeforeCapture() {
  if (!Tfrm_sys_capture::ConfirmBeforeCapture()) return false;
  TfrmStkTrxDetailCaptureFromPurchaseConfig dialog(this);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  // The dialog lives only in this method, so its choices are copied out for the later
  // GenerateRecord calls. Cancelling either step leaves the earlier choices as they were.
  FSetRotnoAsVocno = dialog.rdoSetRotnoAsVocno->isChecked();
  FSetRotnoAsNew = dialog.rdoSetRotnoAsNew->isChecked();
  FSetRotnoAsEmpty = dialog.rdoSetRotnoAsEmpty->isChecked();
  FSetItemNoAsUnitName = dialog.rdoSetItemNoAsUnitName->isChecked();
  FSetItemNoAsEmpty = dialog.rdoSetItemNoAsEmpty->isChecked();
  return true;
}

// Fills the lot and the mark into the shared capture parameters first, so they hold for both ways
// of making the record: the base step for an ordinary line, or the loop below for a serial-managed
// one.
bool TfrmStkTrxDetailCaptureFromPurchase::GenerateRecord(bool& Abort) {
  TVelParameters& params = CaptureParam();
  if (FSetRotnoAsVocno) params.SetValue(P("sRotno"), params.GetValue(P("sRefno")));
  else if (FSetRotnoAsNew) params.SetValue(P("sRotno"), QVariant());  // removed: the target numbers the lot itself
  else params.SetValue(P("sRotno"), QString());
  params.SetValue(P("sItemIdNo"), FSetItemNoAsUnitName ? params.GetValue(P("sUnitName")) : QVariant(QString()));
  if (params.GetValue(P("sSerialNoMgr")).toString().trimmed() != P("是")) return Tfrm_sys_capture::GenerateRecord(Abort);

  // Counted before the loop, because the loop overwrites nRecQty with 1 for each unit.
  const int units = VelUnitCount(params.GetValue(P("nRecQty")).toDouble());
  for (int i = 0; i < units; ++i) {
    QString serial;
    if (!InputTextBox(P("商品序列号"), P("请输入当前的商品序列号"), serial, 0, false)) {
      // Ends the run, not just this line; units already inserted are not taken back here.
      Abort = true;
      return false;
    }
    params.SetValue(P("nRecQty"), 1);
    params.SetValue(P("sSerialNo"), serial);
    QVariant made;
    // A refused unit is passed over and its number is not asked again: of 3 units with one
    // refused, 2 lines are made.
    if (!InsertTargetRecord(params, made, true)) continue;  // the service has said why
    // The next units go into the voucher the first one made.
    const TVelRecordsetPtr rows = VarToRecordset(made);
    QString table = params.GetValue(P("会话信息.操作表名")).toString();
    // The table name is needed for the voucher column, as in "T_sVocno" for table T; when the
    // parameters lack it, it comes from the target function's own settings.
    if (table.isEmpty() && TargetSchema()) table = TVelParameters(TargetSchema()->GlobalParamstr()).GetValue(P("数据信息.表名")).toString();
    const QString vocno = table + P("_sVocno");
    if (rows && !rows->IsEmpty() && rows->HasField(vocno)) {
      rows->First();
      // Stays in the parameters, so the next InsertTargetRecord carries the number.
      params.SetValue(P("sVocno"), rows->AsString(vocno));
    }
  }
  return true;
}

bool TfrmSalShipNotifyCapture::InputCaptureParams() {
  TVelParameters& params = CaptureParam();
  const double balance = params.GetValue(P("nBalQty")).toDouble();
  const double notify = params.GetValue(P("nNotifyQty")).toDouble();
  // With 10 to notify and 4 in stock, yes makes the notice 4 and no keeps 10; a stock of -2 gives
  // 0. Either answer goes on to the base step, and equal quantities raise no question.
  if (balance < notify &&
      VelDialogs::MessageBox(P("当前需要进行通知的数量为 ") + VelFloatToStr(notify) + P(", 库存数量为 ") + VelFloatToStr(balance) +
                                 P("\n\r库存数量小于通知数量，是否需要按照库存数量进行通知单的生成？"),
                             P("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes)
    params.SetValue(P("nNotifyQty"), balance < 0 ? 0.0 : balance);
  return Tfrm_sys_capture::InputCaptureParams();
}

void Tfrm_qcm_item_check_capture::BeforeGenerate() {
  Tfrm_sys_capture::BeforeGenerate();
  // Reset at the start of a run so that its first record shows the message again.
  FSaid = false;
}

// The abort flag is left untouched, so this step does not itself ask for the run to end; FSaid
// keeps the message from appearing for each further record.
bool Tfrm_qcm_item_check_capture::GenerateRecord(bool&) {
  if (!FSaid) VelDialogs::ShowInfo(P("质检记录不在此生成。"));
  FSaid = true;
  return false;
}
