/*
 * Takes back goods from a booked sale: the sale's lines are fetched into the grid, corrected or
 * deleted, and sent to Tcio_csm_special.Return once the payment dialog has been accepted.
 * SaleLookup fills FLines and FSaleVocno, and the grid, the totals and the buttons are redrawn
 * from FLines after a change. ReturnGoods then runs a fixed order: blocked goods are refused, the
 * refund is agreed, the return is booked, and after that the member's card is rewritten and the
 * drawer opened. A booked or cancelled return ends in ResetReturn, which puts an empty FLines in
 * place for the next sale.
 */
#include "modules/trade/widgets/CsmReturn_frm.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "controls/VelWindowBehaviour.h"
#include "core/cio_csm_special.h"
#include "core/cio_sys_data.h"
#include "core/widgets/VelDialogEnter.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "modules/trade/VelSaleLines.h"
#include "modules/trade/widgets/CsmTillDialogs.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelStoreDevices.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

namespace CsmReturnImpl {

// Chinese literals have to pass through here, because they are decoded explicitly as UTF-8; the
// field and session names built this way must match the server's names exactly.
QString RT(const char* utf8) { return QString::fromUtf8(utf8); }

double Amount(const QLineEdit* box) { return VelRoundMoney(box->text().trimmed().toDouble()); }

// The suite's card key, asked as the window's function; empty when refused.
QString CardKey(const QVariant& Global) {
  // The record stays empty: the request is told apart by the operation name in the session alone.
  // The proxy is silent, so a refusal shows no message here and reaches the caller as an empty
  // key, which Connect turns into its own status text.
  TVelParameters record, session;
  session.SetValue(RT("会话信息.操作名称"), RT("会员卡密钥"));
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(Global)));
  proxy.SetSilenceMode(true);
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(Global, record.Str(), session.Str(), rstno, rststr, rstrs) == 0) return {};
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  if (!rs || rs->IsEmpty()) return {};
  rs->First();
  return rs->AsString(RT("sKey"));
}

}  // namespace CsmReturnImpl

using CsmReturnImpl::Amount;
using CsmReturnImpl::RT;

// ---- TfrmCsmReturnPay -------------------------------------------------------------

TfrmCsmReturnPay::TfrmCsmReturnPay(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(RT("收款"));
  setObjectName(RT("frmCsmReturnPay"));
  auto* form = new QFormLayout(this);
  edt_mAmt = new QLineEdit(this);
  edt_mAmt->setReadOnly(true);
  edt_mPayByCash = new QLineEdit(this);
  // The card part stays hidden at 0 but still takes part in the sums, so UpdateOkButton, the Enter
  // handling and the booking all read it like a visible box.
  edt_mPayByCard = new QLineEdit(RT("0"), this);
  edt_mPayByCard->hide();
  lbl_status = new QLabel(this);
  lbl_status->hide();
  form->addRow(RT("应退金额"), edt_mAmt);
  form->addRow(RT("退款金额"), edt_mPayByCash);
  form->addRow(lbl_status);
  auto* buttons = new QHBoxLayout;
  btn_ok = new QPushButton(RT("确定"), this);
  btn_cancel = new QPushButton(RT("取消"), this);
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  form->addRow(buttons);
  edt_mPayByCash->installEventFilter(this);
  connect(edt_mPayByCash, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
  // The sum is checked again at the click, so the dialog cannot be accepted through this button on
  // a stale enabled state.
  connect(btn_ok, &QPushButton::clicked, this, [this] {
    UpdateOkButton();
    if (btn_ok->isEnabled()) accept();
  });
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Enter in the cash box confirms the refund when it adds up.
  VelConfirmOnEnterInLastInput(this, btn_ok);
}

TfrmCsmReturnPay::~TfrmCsmReturnPay() = default;

// Prepares the reader before the dialog is shown. A reader held by another window, a missing key
// or a failing device leaves FVipCard empty; the refund can go on without it, and RefreshCard then
// returns false without touching a card.
void TfrmCsmReturnPay::Connect(const QString& SectorKey) {
  const QString owner = VelReaderOwner();
  if (!owner.isEmpty()) {
    lbl_status->setText(RT("读卡器已经被“%1”所占用，会员卡不会更新。").arg(owner));
    return;
  }
  try {
    const TVelDeviceSettings devices = TVelDeviceSettings::Load();
    // Thrown into the catch below, so that a missing key or reader setting ends the same way as a
    // device that fails to initialise.
    if (SectorKey.isEmpty() || devices.CardReader.trimmed().isEmpty()) throw EVelError(RT("连接读卡器失败。"));
    FVipCard = std::make_unique<TVelMekVipCard>(SectorKey, VelCardReaderDriver(devices.CardReader));
    FVipCard->Initialize();
    lbl_status->clear();
  } catch (const std::exception& e) {
    // Drops a reader object that was created but failed in Initialize, so RefreshCard does not
    // find a half-opened one.
    FVipCard.reset();
    lbl_status->setStyleSheet(RT("color: red"));
    lbl_status->setText(QString::fromUtf8(e.what()));
  }
}

void TfrmCsmReturnPay::UpdateOkButton() {
  // The sum is rounded again before the exact comparison: 0.1 + 0.2 gives 0.30000000000000004 in
  // binary and would not equal a due amount of 0.3. A partial refund or one above the due amount
  // keeps the button disabled.
  btn_ok->setEnabled(VelRoundMoney(Amount(edt_mPayByCash) + Amount(edt_mPayByCard)) == Amount(edt_mAmt));
}

// The caller must set edt_mAmt before showing the dialog, as the full amount is proposed in cash
// from it. The button is updated once more at the end because the card box has no textChanged
// handler.
void TfrmCsmReturnPay::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  edt_mPayByCash->setText(edt_mAmt->text());
  edt_mPayByCard->setText(RT("0"));
  edt_mPayByCash->setFocus();
  UpdateOkButton();
}

bool TfrmCsmReturnPay::eventFilter(QObject* Watched, QEvent* Event) {
  // Enter replaces what was typed by the due amount less the card part, never below 0: with 50 due
  // and 0 by card the box becomes 50.00. The event is not swallowed here and goes on to the checks
  // below.
  if (Watched == edt_mPayByCash && VelIsEnterEvent(Event)) {
    const double cash = VelRoundMoney(Amount(edt_mAmt) - Amount(edt_mPayByCard));
    edt_mPayByCash->setText(QString::asprintf("%0.2f", cash < 0 ? 0.0 : cash));
    edt_mPayByCash->selectAll();
    UpdateOkButton();
  }
  if (Watched == edt_mPayByCash && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    const QString text = key->text();
    // Filters typed characters to digits, one decimal point and a minus in an empty box. Keys
    // without printable text, such as Backspace or Tab, pass through untouched.
    if (!text.isEmpty() && text.at(0).isPrint()) {
      const QChar ch = text.at(0);
      const bool digit = ch.isDigit();
      const bool dot = ch == QLatin1Char('.') && !edt_mPayByCash->text().contains(QLatin1Char('.'));
      const bool minus = ch == QLatin1Char('-') && edt_mPayByCash->text().isEmpty();
      if (!digit && !dot && !minus) return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

// Must run after the return is booked, since it changes the card itself. Amt is added to the
// balance and Credit is taken off the credits, so a positive Credit lowers them. Without a reader
// or a card it returns false silently; an unreadable text or the wrong card is reported and
// nothing is written.
bool TfrmCsmReturnPay::RefreshCard(double Credit, double Amt) {
  if (!FVipCard || !FVipCard->Connected() || !FVipCard->HasCard()) return false;
  std::uint32_t serial = 0;
  QString text;
  if (!FVipCard->GetCardNo(serial) || !FVipCard->ReadValue(serial, text)) return false;
  TVelMekVipCardInfo info;
  try {
    info.SetText(text);
  } catch (const EVelError& e) {
    VelDialogs::ShowWarning(e.Message());
    return false;
  }
  // The card on the reader may be another member's; comparing the number stored on it with the
  // sale's card number keeps this refund off a foreign card.
  if (info.CardNo() != CardNo) {
    VelDialogs::ShowWarning(RT("请放置卡号为 %1 的会员卡。").arg(CardNo));
    return false;
  }
  info.SetBalance(VelRoundMoney(info.Balance() + Amt));
  info.SetCredits(info.Credits() - Credit);
  bool written = false;
  try {
    // Written back under the serial number read above, so reading and writing refer to the same
    // card.
    written = FVipCard->SaveValue(serial, info.Text());
    FVipCard->Beep();
  } catch (const std::exception&) {
    written = false;
  }
  // The booking already stands at this point, so a failed write leads to a warning that points to
  // the balance synchronisation, not to an undo.
  if (!written) VelDialogs::ShowWarning(RT("会员卡未更新，请用“会员卡余额同步”同步。"));
  return written;
}

// ---- TfrmCsmReturn -------------------------------------------------------------------

TfrmCsmReturn::TfrmCsmReturn(QWidget* AOwner, bool IsMdiChild) : TfrmCsmTill(AOwner, IsMdiChild) {
  setObjectName(RT("frmCsmReturn"));
  setWindowTitle(RT("客户退货"));
  auto* outer = new QVBoxLayout(this);
  edt_sVipName = MakeEdit("edt_sVipName", true);
  dat_dTrxDate = MakeEdit("dat_dTrxDate", true);
  edt_sSalesman = MakeEdit("edt_sSalesman", true);
  edt_sCardNo = MakeEdit("edt_sCardNo", true);
  outer->addLayout(MakeHead({{"会员卡号", edt_sCardNo}, {"会员姓名", edt_sVipName}, {"销售日期", dat_dTrxDate}, {"销售人员", edt_sSalesman}}));
  edt_sVocno = MakeEdit("edt_sVocno", false);
  MakeBody(outer, edt_sVocno, "销售单号[F12]");
  auto* buttons = new QHBoxLayout;
  btn_Cancel = MakeButton(buttons, "btn_Cancel", "取消退货[ESC]", [this] { CancelReturn(); });
  btn_Delete = MakeButton(buttons, "btn_Delete", "删除[DEL]", [this] { DeleteLine(); });
  btn_Qty = MakeButton(buttons, "btn_Qty", "数量[F2]", [this] { EditLine(); });
  btn_OK = MakeButton(buttons, "btn_OK", "退货[F10]", [this] { ReturnGoods(); });
  outer->addLayout(buttons);
  edt_sVocno->installEventFilter(this);
}

TfrmCsmReturn::~TfrmCsmReturn() = default;

bool TfrmCsmReturn::FormInit() {
  if (!TVelForm::FormInit()) return false;
  // InitTill has to come before ResetReturn, which clones the structure of FEmpty for the empty
  // line set.
  FEmpty = InitTill();
  ResetReturn();
  const QString owner = VelReaderOwner();
  // A busy reader is just announced; the window still opens, and returns can be booked without
  // updating the card.
  if (!owner.isEmpty()) VelDialogs::ShowInfo(RT("读卡器已经被“%1”所占用，请先关闭功能“%1”").arg(owner));
  edt_sVocno->setFocus();
  return true;
}

void TfrmCsmReturn::ResetReturn() {
  FVipCode.clear();
  FSaleVocno.clear();
  edt_sCardNo->clear();
  edt_sVipName->clear();
  edt_sVocno->clear();
  dat_dTrxDate->clear();
  edt_sSalesman->clear();
  // The goods go back to the store of the sale they were sold from: no
  // store before a sale is chosen.
  edt_sStore->clear();
  // A fresh line set from the empty structure, so FLines is valid for the redraw and the totals
  // that follow even when no sale is loaded.
  FLines = std::make_unique<TVelSaleLines>(FEmpty->CloneStructure(), FTableName, QStringList{});
  ShowReturnLines();
  CalcTotals();
  UpdateActions();
}

// Finds the sale in two steps: the companion function lists sales to choose from, then the chosen
// number is queried for its lines. FLines and the head boxes are replaced after both steps
// succeed, so a cancelled choice or an empty answer leaves the lines of the current return in
// place.
void TfrmCsmReturn::SaleLookup() {
  const TVelRecordsetPtr rows = VelCompanionRows(GlobalParamstr(), FFunction + RT("-取单"));
  if (!rows) return;
  // The booked sales whose number holds the typed part (all when empty).
  const QString part = edt_sVocno->text().trimmed();
  TVelRecordsetPtr matching = rows->CloneStructure();
  for (rows->First(); !rows->Eof(); rows->Next()) {
    if (!rows->AsString(FTableName + RT("_sVocno")).contains(part, Qt::CaseInsensitive)) continue;
    QVariantList values;
    // Values are copied by position, which works because the target was cloned from the structure
    // of the same recordset.
    for (int f = 0; f < rows->FieldCount(); ++f) values << rows->Value(f);
    matching->AppendRecord(values);
  }
  TVelRecordsetPtr sale = matching->IsEmpty() ? nullptr : VelChooseSale(matching, FTableName, this);
  if (matching->IsEmpty()) {
    VelDialogs::ShowInfo(RT("销售单不存在"));
    edt_sVocno->selectAll();
    edt_sVocno->setFocus();
    return;
  }
  // No sale here means that the choice was left without picking one, as the empty list was dealt
  // with above; this needs no message.
  if (!sale) return;
  const QString vocno = sale->AsString(FTableName + RT("_sVocno"));
  edt_sVocno->setText(vocno);
  FSessionParam.SetValue(RT("sVocno"), vocno);
  TVelRecordsetPtr lines;
  if (!Query(RT("销售单选择"), FSessionParam, lines)) return;
  if (lines->IsEmpty()) {
    VelDialogs::ShowInfo(RT("销售单不存在"));
    edt_sVocno->selectAll();
    edt_sVocno->setFocus();
    return;
  }
  // The sale's head fields are repeated on its lines, so the first line is enough to fill the
  // boxes.
  lines->First();
  const auto head = [&](const char* f) { return lines->AsString(FTableName + QLatin1Char('_') + QString::fromLatin1(f)); };
  FVipCode = head("sVipCode");
  edt_sCardNo->setText(head("sCardNo"));
  edt_sVipName->setText(head("sVipName"));
  dat_dTrxDate->setText(head("dTrxDate"));
  edt_sSalesman->setText(head("sSalesman"));
  edt_sStore->setText(head("sStore"));
  // Each line offers what may still come back.
  const int qty = lines->FieldIndex(FTableName + RT("_nQty"));
  const int remain = lines->FieldIndex(FTableName + RT("_nRemainQty"));
  for (lines->First(); !lines->Eof(); lines->Next()) {
    lines->Edit();
    // A line with nQty 5 and nRemainQty 3 therefore starts in the grid with 3. This has to happen
    // before TVelSaleLines takes over the recordset.
    lines->SetValue(qty, lines->Value(remain));
    lines->Post();
  }
  FLines = std::make_unique<TVelSaleLines>(lines, FTableName, QStringList{});
  FLines->Reindex();
  // Kept apart from the edit box, which is cleared below for the next entry; ReturnGoods sends
  // this value as sRefno.
  FSaleVocno = vocno;
  ShowReturnLines();
  CalcTotals();
  UpdateActions();
  edt_sVocno->clear();
}

// Lines whose sAllowBack is "否" are shown in red, by the same test with which ReturnGoods refuses
// them. The row numbers are collected anew at each redraw because deleting a line shifts those
// after it.
void TfrmCsmReturn::ShowReturnLines() {
  QVector<int> red;
  const TVelRecordsetPtr& rs = FLines->Recordset();
  for (int row = 0; row < rs->RecordCount(); ++row)
    if (VelLineValue(rs, FTableName, row, RT("sAllowBack")).toString().trimmed() == RT("否")) red << row;
  TfrmCsmTill::ShowLines(red);
}

// The state of btn_OK is more than display: ReturnGoods checks it first, so F10 is held back by it
// too when there are no lines.
void TfrmCsmReturn::UpdateActions() {
  const bool rows = FLines && FLines->Count() > 0;
  btn_OK->setEnabled(rows);
  btn_Qty->setEnabled(rows && CurrentRow() >= 0);
  btn_Delete->setEnabled(rows && CurrentRow() >= 0);
}

void TfrmCsmReturn::EditLine() {
  const int row = CurrentRow();
  if (row < 0) return;
  const TVelRecordsetPtr& rs = FLines->Recordset();
  TfrmLineEdit dialog(this);
  dialog.Load(rs, FTableName, row);
  // The dialog stays until the line keeps within what the sale allows.
  for (;;) {
    if (VelDialogs::ExecModal(&dialog) != mrOk) return;
    const double qty = dialog.flt_nQty->value();
    // The amount is rounded before the discount comes off: 3 pieces at 9.99 with 1.00 discount
    // give 29.97 and then 28.97, which is compared with mMaxAmt.
    const double total = VelRoundMoney(VelRoundMoney(qty * dialog.flt_nActualPrice->value()) - dialog.flt_mDiscountAmt->value());
    if (qty > VelLineValue(rs, FTableName, row, RT("nMaxQty")).toDouble()) {
      VelDialogs::ShowInfo(RT("退货数量不能大于销售数量"));
      // Shows the same dialog again with the entered values kept; the line itself stays unchanged
      // until both limits hold.
      continue;
    }
    if (total > VelLineValue(rs, FTableName, row, RT("mMaxAmt")).toDouble()) {
      VelDialogs::ShowInfo(RT("退货金额不能大于销售金额"));
      continue;
    }
    break;
  }
  FLines->EditLine(row, dialog.flt_nQty->value(), dialog.flt_nDiscount->value(), dialog.flt_nActualPrice->value(),
                   dialog.flt_mDiscountAmt->value());
  ShowReturnLines();
  CalcTotals();
}

void TfrmCsmReturn::DeleteLine() {
  const int row = CurrentRow();
  if (row < 0) return;
  FLines->DeleteLine(row);
  ShowReturnLines();
  CalcTotals();
  UpdateActions();
}

void TfrmCsmReturn::CancelReturn() {
  if (VelDialogs::MessageBox(RT("是否确定需要取消当前交易？"), RT("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  ResetReturn();
}

// Builds the rows for the server from what the grid shows. A visible column loses its table prefix
// and carries its value; for a table T, T_nQty is sent as nQty. A hidden one keeps its full name
// and is sent empty, so hiding a grid column also withholds its values from the booking.
TVelRecordsetPtr TfrmCsmReturn::ReturnLines() const {
  const TVelRecordsetPtr& rs = FLines->Recordset();
  // The fields of the grid's visible columns.
  QSet<QString> visible;
  for (const TVelGridColumn& c : grd_sys_data->Columns())
    if (c.Visible && !c.FieldName.isEmpty()) visible.insert(c.FieldName.toLower());
  const QString prefix = FTableName + QLatin1Char('_');
  TVelRecordsetPtr out = TVelRecordset::Create();
  QVector<bool> shown;
  for (const TVelFieldDef& f : rs->FieldDefs()) {
    const QString own = f.Name.startsWith(prefix, Qt::CaseInsensitive) ? f.Name.mid(prefix.size()) : f.Name;
    const bool isShown = visible.contains(f.Name.toLower());
    out->AddField(isShown ? own : f.Name, f.DataType, f.Size);
    // One flag per field in the order of the field list; the loop below relies on this to match
    // values with the fields added above.
    shown << isShown;
  }
  for (int row = 0; row < rs->RecordCount(); ++row) {
    QVariantList values;
    for (int f = 0; f < shown.size(); ++f) values << (shown[f] ? rs->ValueAt(row, f) : QVariant());
    out->AppendRecord(values);
  }
  return out;
}

void TfrmCsmReturn::ReturnGoods() {
  if (!btn_OK->isEnabled()) return;
  const TVelRecordsetPtr& rs = FLines->Recordset();
  // Collects the codes of all blocked lines, so the operator sees them in one message and can
  // delete them before trying again.
  QString blocked;
  for (int row = 0; row < rs->RecordCount(); ++row)
    if (VelLineValue(rs, FTableName, row, RT("sAllowBack")).toString().trimmed() == RT("否"))
      blocked += VelLineValue(rs, FTableName, row, RT("sItemCode")).toString() + RT("\r\n");
  if (!blocked.isEmpty()) {
    VelDialogs::ShowInfo(RT("下列编码的商品不允许进行退货，请先从列表中删除，再进行退货处理。\r\n\r\n") + blocked);
    return;
  }
  TfrmCsmReturnPay dialog(this);
  dialog.edt_mAmt->setText(VelPlainNumber(FLines->TotalDisAmt()));
  dialog.CardNo = edt_sCardNo->text().trimmed();
  // The key is requested and the reader opened just for sales that carry a card number; other
  // refunds do not touch the reader.
  if (!dialog.CardNo.isEmpty()) dialog.Connect(CsmReturnImpl::CardKey(GlobalParamstr()));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;

  // The session is filled after the dialog is accepted, since the cash and card amounts come from
  // its boxes. They stay readable because the dialog object lives until this method ends.
  FillHeader(-1, edt_sCardNo->text().trimmed(), FVipCode, edt_sVipName->text());
  FSessionParam.SetValue(RT("sRefno"), FSaleVocno);
  FSessionParam.SetValue(RT("sSalesman"), edt_sSalesman->text());
  FSessionParam.SetValue(RT("mPayByCash"), dialog.edt_mPayByCash->text());
  FSessionParam.SetValue(RT("mPayByCard"), dialog.edt_mPayByCard->text());
  FSessionParam.SetValue(RT("mTotalDisAmt"), FLines->TotalDisAmt());
  FSessionParam.SetValue(RT("sStatus"), RT("完成"));

  Tcio_csm_special proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // On a refused booking the lines stay as they are, so the return can be corrected and sent
  // again; card and drawer are not reached.
  if (proxy.Return(GlobalParamstr(), VarFromRecordset(ReturnLines()), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  // After a successful call rstno carries the change in credits. It is negated because RefreshCard
  // subtracts: an rstno of -12 becomes a Credit of 12, and 100 credits on the card become 88.
  dialog.RefreshCard(-rstno, dialog.edt_mPayByCard->text().toDouble());
  // A cash refund opens the drawer.
  const TVelDeviceSettings devices = TVelDeviceSettings::Load();
  if (dialog.edt_mPayByCash->text().toDouble() > 0 && !devices.CashDrawer.trimmed().isEmpty()) {
    try {
      TVelDevicePort drawer(VelCashDrawerName, devices.CashDrawer);
      TVelCashDrawer(drawer).Open();
    } catch (const std::exception& e) {
      // A drawer that does not open is merely reported, as the return is already booked and the
      // window must still be reset.
      VelDialogs::ShowWarning(QString::fromUtf8(e.what()));
    }
  }
  ResetReturn();
}

bool TfrmCsmReturn::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() != QEvent::KeyPress) return TVelForm::eventFilter(Watched, Event);
  auto* key = static_cast<QKeyEvent*>(Event);
  if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && Watched == edt_sVocno) {
    SaleLookup();
    return true;
  }
  static const QSet<int> windowKeys{Qt::Key_Escape, Qt::Key_Delete, Qt::Key_F2, Qt::Key_F10, Qt::Key_F12, Qt::Key_Up, Qt::Key_Down};
  // These keys act on the window even while the sale number box has the focus, so Delete removes
  // the grid line and not a character. Returning true keeps the box from handling the key as well.
  if (windowKeys.contains(key->key())) {
    keyPressEvent(key);
    return true;
  }
  return TVelForm::eventFilter(Watched, Event);
}

void TfrmCsmReturn::keyPressEvent(QKeyEvent* Event) {
  // Accepted up front for the keys handled here; the default branch takes this back before passing
  // the event on to TVelForm. MoveRow gets the key first, and the switch sees just what it did not
  // use.
  Event->accept();
  if (MoveRow(Event->key())) return;
  switch (Event->key()) {
    case Qt::Key_Escape: CancelReturn(); return;
    case Qt::Key_Delete: DeleteLine(); return;
    case Qt::Key_F2: EditLine(); return;
    case Qt::Key_F10: ReturnGoods(); return;
    case Qt::Key_F12: edt_sVocno->setFocus(); return;
    default: Event->ignore(); TVelForm::keyPressEvent(Event);
  }
}
