/*
 * Holds the till's dialogs: splitting an amount over the means of payment, checking a membership
 * card, and entering a lot and serial number. In the payment dialog the boxes are the source of
 * truth: each change copies them into FSplit, which then decides whether OK is enabled and what
 * the change is. Confirming with a card amount opens the card dialog, and the payment is accepted
 * only if that one is. The card dialog listens to the reader from its first showing until it is
 * destroyed. The caller sets the public fields and the amount before a dialog is shown.
 */
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"

#include "base/VelError.h"
#include "controls/VelWindowBehaviour.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/devices/VelRFM1Card.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelLookupProvider.h"

#include <QDoubleValidator>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

namespace CsmFrontCashierPayImpl {

// A money box: two decimals; empty reads as 0.
QLineEdit* MoneyBox(QWidget* Parent, const QString& Name) {
  auto* box = new QLineEdit(Parent);
  box->setObjectName(Name);
  auto* validator = new QDoubleValidator(-99999999.99, 99999999.99, 2, box);
  validator->setNotation(QDoubleValidator::StandardNotation);
  // The C locale fixes the point as decimal sign, matching BoxValue and MoneyText whatever the
  // system's settings.
  validator->setLocale(QLocale::c());
  box->setValidator(validator);
  box->setAlignment(Qt::AlignRight);
  return box;
}

double BoxValue(const QLineEdit* Box) {
  bool ok = false;
  // Half-typed text such as a lone minus sign also counts as 0, so the split can be worked out on
  // every keystroke.
  const double v = QLocale::c().toDouble(Box->text().trimmed(), &ok);
  return ok ? v : 0.0;
}

QString MoneyText(double Value) { return QString::number(Value, 'f', 2); }

// The boxes with their captions, the buttons on a row below.
void LayOut(QDialog* Dialog, const std::vector<std::pair<QString, QWidget*>>& Rows, QPushButton* Ok, QPushButton* Cancel) {
  auto* form = new QFormLayout;
  for (const auto& [caption, box] : Rows) form->addRow(caption, box);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(Ok);
  buttons->addWidget(Cancel);
  auto* layout = new QVBoxLayout(Dialog);
  layout->addLayout(form);
  layout->addLayout(buttons);
}

// Y and N press the buttons only where typing them means nothing.
bool TypingBox(const QWidget* Focus) { return qobject_cast<const QLineEdit*>(Focus) != nullptr; }

}  // namespace CsmFrontCashierPayImpl

using namespace CsmFrontCashierPayImpl;

// ---- TfrmCsmFrontCashierPay --------------------------------------------------

TfrmCsmFrontCashierPay::TfrmCsmFrontCashierPay(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("收款"));
  flt_mAmt = MoneyBox(this, QStringLiteral("flt_mAmt"));
  flt_mAmt->setReadOnly(true);
  flt_mAmt->setEnabled(false);
  flt_mPayByCash = MoneyBox(this, QStringLiteral("flt_mPayByCash"));
  flt_mPayByBank = MoneyBox(this, QStringLiteral("flt_mPayByBank"));
  flt_mPayByCheque = MoneyBox(this, QStringLiteral("flt_mPayByCheque"));
  flt_mPayByCard = MoneyBox(this, QStringLiteral("flt_mPayByCard"));
  // Stays disabled until SetCardPayment allows it.
  flt_mPayByCard->setEnabled(false);
  flt_mPayByCoupon = MoneyBox(this, QStringLiteral("flt_mPayByCoupon"));
  flt_mPayByCredit = MoneyBox(this, QStringLiteral("flt_mPayByCredit"));
  flt_mTrunc = MoneyBox(this, QStringLiteral("flt_mTrunc"));
  flt_change = MoneyBox(this, QStringLiteral("flt_change"));
  flt_change->setReadOnly(true);
  edt_sSalesman = new QLineEdit(this);
  edt_sSalesman->setObjectName(QStringLiteral("edt_sSalesman"));
  auto* salesman = new QWidget(this);
  btn_sSalesman = new QToolButton(salesman);
  btn_sSalesman->setObjectName(QStringLiteral("btn_sSalesman"));
  btn_sSalesman->setText(QStringLiteral("…"));
  // A click on the button leaves the focus where it was.
  btn_sSalesman->setFocusPolicy(Qt::NoFocus);
  lbl_sSalesman = new QLabel(salesman);
  lbl_sSalesman->setObjectName(QStringLiteral("lbl_sSalesman"));
  lbl_sSalesman->setMinimumWidth(80);
  {
    auto* row = new QHBoxLayout(salesman);
    row->setContentsMargins(0, 0, 0, 0);
    edt_sSalesman->setParent(salesman);
    row->addWidget(edt_sSalesman, 1);
    row->addWidget(btn_sSalesman);
    row->addWidget(lbl_sSalesman);
  }
  btn_ok = new QPushButton(QStringLiteral("确定[Y]"), this);
  btn_cancel = new QPushButton(QStringLiteral("取消[N]"), this);
  // Indexed by TVelPaymentSplit::TMeans, so the order must follow that enumeration and not the
  // order of the boxes on screen.
  PayMeans = {flt_mPayByBank, flt_mPayByCard, flt_mPayByCheque, flt_mPayByCash,
              flt_mPayByCoupon, flt_mPayByCredit, flt_mTrunc};

  LayOut(this,
         {{QStringLiteral("应收金额"), flt_mAmt},
          {QStringLiteral("现金金额"), flt_mPayByCash},
          {QStringLiteral("银行卡金额"), flt_mPayByBank},
          {QStringLiteral("支票金额"), flt_mPayByCheque},
          {QStringLiteral("会员卡金额"), flt_mPayByCard},
          {QStringLiteral("价券"), flt_mPayByCoupon},
          {QStringLiteral("挂帐金额"), flt_mPayByCredit},
          {QStringLiteral("去零金额"), flt_mTrunc},
          {QStringLiteral("找零"), flt_change},
          {QStringLiteral("销售人员"), salesman}},
         btn_ok, btn_cancel);

  for (QLineEdit* box : PayMeans) {
    box->installEventFilter(this);
    connect(box, &QLineEdit::textChanged, this, [this] {
      // FFilling is set while the code itself writes a box, so that half-finished updates do not
      // trigger a recalculation.
      if (!FFilling) UpdateOkButton();
    });
  }
  edt_sSalesman->installEventFilter(this);
  connect(btn_sSalesman, &QToolButton::clicked, this, &TfrmCsmFrontCashierPay::LookupSalesman);
  connect(flt_change, &QLineEdit::returnPressed, this, [this] {
    // Enter in the change box confirms, but only while the split can be confirmed.
    if (btn_ok->isEnabled()) btn_ok->click();
  });
  connect(btn_ok, &QPushButton::clicked, this, &TfrmCsmFrontCashierPay::OkClick);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  btn_ok->setEnabled(false);
}

void TfrmCsmFrontCashierPay::SetAmount(double Due) {
  FSplit.SetDue(Due);
  // Shows the amount as the split holds it, not the argument, so the box and the calculation
  // agree.
  flt_mAmt->setText(MoneyText(FSplit.Due()));
  UpdateOkButton();
}

void TfrmCsmFrontCashierPay::SetCardPayment(bool Allowed) { flt_mPayByCard->setEnabled(Allowed); }

void TfrmCsmFrontCashierPay::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  FFilling = true;
  for (QLineEdit* box : {flt_mPayByBank, flt_mPayByCard, flt_mPayByCheque}) box->setText(MoneyText(0));
  FFilling = false;
  if (edt_sSalesman->isEnabled()) edt_sSalesman->setFocus();
  UpdateOkButton();
  // Must come last, since UpdateOkButton may just have enabled the button. The next change of a
  // payment box works the state out again.
  btn_ok->setEnabled(false);
}

void TfrmCsmFrontCashierPay::ReadBoxes() {
  for (int i = 0; i < TVelPaymentSplit::MeansCount; ++i)
    FSplit.SetValue(TVelPaymentSplit::TMeans(i), BoxValue(PayMeans[size_t(i)]));
}

void TfrmCsmFrontCashierPay::FillRemaining(TVelPaymentSplit::TMeans Means) {
  // Fill must see what is in the boxes now, so they are read before it runs. The result is written
  // under FFilling and followed by one explicit update.
  ReadBoxes();
  FSplit.Fill(Means);
  FFilling = true;
  PayMeans[Means]->setText(MoneyText(FSplit.Value(Means)));
  FFilling = false;
  UpdateOkButton();
}

void TfrmCsmFrontCashierPay::UpdateOkButton() {
  ReadBoxes();
  btn_ok->setEnabled(FSplit.CanConfirm());
  // The change follows every box, not only when its box is entered.
  flt_change->setText(MoneyText(FSplit.Change()));
}

bool TfrmCsmFrontCashierPay::eventFilter(QObject* Watched, QEvent* Event) {
  // Enter in the salesman box looks the text up; it never confirms the dialog.
  if (Watched == edt_sSalesman && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      if (!edt_sSalesman->text().trimmed().isEmpty()) LookupSalesman();
      // The key is swallowed even when the box is empty; passed on, it could press the dialog's
      // default button.
      return true;
    }
  }
  // The event is not consumed: after the amount has been filled in, the box still handles it as
  // usual.
  if (VelIsEnterEvent(Event))
    for (int i = 0; i < TVelPaymentSplit::MeansCount; ++i)
      if (Watched == PayMeans[size_t(i)]) FillRemaining(TVelPaymentSplit::TMeans(i));
  return QDialog::eventFilter(Watched, Event);
}

void TfrmCsmFrontCashierPay::keyPressEvent(QKeyEvent* Event) {
  if (!TypingBox(focusWidget())) {
    const QString key = Event->text().toUpper();
    // The typed text is compared in upper case, so y works like Y. With OK disabled the key goes
    // on to QDialog.
    if (key == QLatin1String("Y") && btn_ok->isEnabled()) return btn_ok->click();
    if (key == QLatin1String("N") && btn_cancel->isEnabled()) return btn_cancel->click();
  }
  QDialog::keyPressEvent(Event);
}

void TfrmCsmFrontCashierPay::OkClick() {
  // Works everything out once more from the boxes, so the decision and the card amount below rest
  // on their present content.
  UpdateOkButton();
  if (!btn_ok->isEnabled()) return;
  const double card = FSplit.Value(TVelPaymentSplit::pmCard);
  // Without a card amount the dialog closes at once. With 50 on the card, the second dialog opens
  // with RequireAmt 50, and cancelling it returns here with all boxes kept.
  if (card <= 0) return accept();
  TfrmCsmFrontCashierPayByCard dialog(this);
  // These must be set before ExecModal, because the card dialog starts reading when it is shown.
  dialog.VipCard = VipCard;
  dialog.VipCardNo = VipCardNo;
  dialog.CardNo = CardNo;
  dialog.RequireAmt = card;
  if (VelDialogs::ExecModal(&dialog) == mrOk) accept();
}

void TfrmCsmFrontCashierPay::LookupSalesman() {
  // The lookup is described by the function's schema: the form's sSalesman field names the
  // provider, the matching data element the column to search. If a link is missing, the method
  // returns without a message and the label keeps its text.
  if (!FunctionSchema) return;
  const TVelFormInfo* form = FunctionSchema->Forms().GAF();
  const TVelEditInfo* edit = form ? form->FindEdit(QStringLiteral("sSalesman")) : nullptr;
  if (!edit || edit->Provider().isEmpty()) return;
  if (FunctionSchema->Datas().Count() == 0) return;
  const TVelElementInfo* element = FunctionSchema->Datas().Default()->FindElement(edit->FullName());
  if (!element || element->Reference().isEmpty()) return;
  TVelLookupProvider lookup;
  lookup.SetGlobalParamstr(GlobalParamstr);
  TVelRecordsetPtr rows;
  const QString where = VelSqlLikeContains(element->Reference(), edt_sSalesman->text().trimmed());
  if (!lookup.Lookup(QStringLiteral("选择"), edit->Provider(), where, rows) || !rows || rows->IsEmpty()) return;
  rows->First();
  const int at = rows->FieldIndex(QStringLiteral("sEmployee"));
  // The first returned row supplies the name, which goes into the label and not into the typed
  // box.
  if (at >= 0) lbl_sSalesman->setText(rows->ValueAt(0, at).toString());
}

// Returns the name found by the lookup; text typed but not looked up is not included.
QString TfrmCsmFrontCashierPay::Salesman() const { return lbl_sSalesman->text(); }

// ---- TfrmCsmFrontCashierPayByCard ---------------------------------------------

TfrmCsmFrontCashierPayByCard::TfrmCsmFrontCashierPayByCard(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(QStringLiteral("收款"));
  edt_sCardNo = new QLineEdit(this);
  edt_mBalance = new QLineEdit(this);
  edt_nCredits = new QLineEdit(this);
  for (QLineEdit* box : {edt_sCardNo, edt_mBalance, edt_nCredits}) {
    box->setReadOnly(true);
    box->setEnabled(false);
  }
  edt_sPassword = new QLineEdit(this);
  edt_sPassword->setEchoMode(QLineEdit::Password);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  LayOut(this,
         {{QStringLiteral("会员卡号"), edt_sCardNo},
          {QStringLiteral("会员卡余额"), edt_mBalance},
          {QStringLiteral("会员卡积分"), edt_nCredits},
          {QStringLiteral("会员卡密码"), edt_sPassword}},
         btn_ok, btn_cancel);
  connect(edt_sPassword, &QLineEdit::returnPressed, btn_ok, &QPushButton::click);
  connect(btn_ok, &QPushButton::clicked, this, &TfrmCsmFrontCashierPayByCard::OkClick);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TfrmCsmFrontCashierPayByCard::~TfrmCsmFrontCashierPayByCard() {
  // The cashier attaches its own handlers again.
  if (VipCard && FStarted) {
    // The handlers capture this object, so they must be gone before it is. FStarted keeps a dialog
    // that was never shown from removing handlers it did not set.
    VipCard->SetOnNewCard({});
    VipCard->SetOnCardRemoved({});
  }
}

void TfrmCsmFrontCashierPayByCard::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // A dialog can be shown more than once, but the reader is attached only the first time.
  if (!FStarted) Start();
  edt_sPassword->setFocus();
}

void TfrmCsmFrontCashierPayByCard::Start() {
  FStarted = true;
  if (!VipCard) return;
  VipCard->SetOnNewCard([this](TVelRFM1Card*) { CardInserted(); });
  VipCard->SetOnCardRemoved([this](TVelRFM1Card*) { CardRemoved(); });
  // Called by hand for a card that already lies on the reader when the dialog opens.
  CardInserted();
}

void TfrmCsmFrontCashierPayByCard::CardInserted() {
  if (!VipCard) return;
  try {
    std::uint32_t serial = 0;
    QString text;
    // An unsuccessful read leaves the number box as it is; if it is empty, OkClick goes on asking
    // for a card.
    if (!VipCard->ReadValue(serial, text)) return;
    FCardInfo.SetText(text);
    NewCardNo = serial;
    edt_sCardNo->setText(FCardInfo.CardNo());
    edt_mBalance->setText(QString::number(FCardInfo.Balance(), 'f', 2));
    // Up to 15 significant digits without padding: 120 shows as 120 and 12.5 as 12.5, unlike the
    // balance with its two decimals.
    edt_nCredits->setText(QString::number(FCardInfo.Credits(), 'g', 15));
  } catch (const EVelError& e) {
    // The reader's handler calls this method too, so the error is shown here instead of leaving
    // the callback.
    VelDialogs::ShowInfo(e.Message());
  }
}

void TfrmCsmFrontCashierPayByCard::CardRemoved() {
  // An empty number box is how OkClick knows that no card is present; NewCardNo keeps its last
  // value.
  edt_sCardNo->clear();
  edt_mBalance->clear();
  edt_nCredits->clear();
}

void TfrmCsmFrontCashierPayByCard::OkClick() {
  if (edt_sCardNo->text().isEmpty()) return VelDialogs::ShowInfo(QStringLiteral("请刷会员卡"));
  // Compares the serial number read from the card with the one handed over by the caller; CardNo
  // serves only for the message.
  if (NewCardNo != VipCardNo)
    return VelDialogs::ShowInfo(QStringLiteral("会员卡比对失败，请放置编号为 ") + CardNo + QStringLiteral(" 的会员卡。"));
  bool ok = false;
  const double balance = edt_mBalance->text().toDouble(&ok);
  // A balance that cannot be read counts as 0. With 50.00 on the card an amount of 50 passes and
  // 50.01 is refused. The balance is only compared here, not reduced.
  if ((ok ? balance : 0.0) < RequireAmt) return VelDialogs::ShowInfo(QStringLiteral("会员卡余额不足。"));
  if (!FCardInfo.CheckPassword(edt_sPassword->text())) {
    VelDialogs::ShowInfo(QStringLiteral("会员卡密码错误。"));
    // After a wrong password the dialog stays open with an empty box, ready for another try.
    edt_sPassword->clear();
    edt_sPassword->setFocus();
    return;
  }
  accept();
}

// ---- InputLotAndSerial ---------------------------------------------------------

TfrmCsmFrontCashierInput::TfrmCsmFrontCashierInput(bool SerialManaged, QWidget* Parent)
    : QDialog(Parent), FSerialManaged(SerialManaged) {
  setWindowTitle(QStringLiteral("商品序列号"));
  edt_sRotno = new QLineEdit(this);
  // A child hidden explicitly stays hidden when its dialog is shown, so the lot cannot be typed
  // here and comes back empty unless code fills or shows the box.
  edt_sRotno->setVisible(false);
  edt_sSerialNo = new QLineEdit(this);
  edt_sSerialNo->setEnabled(SerialManaged);
  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  auto* cancel = new QPushButton(QStringLiteral("取消"), this);
  LayOut(this, {{QStringLiteral("商品批号"), edt_sRotno}, {QStringLiteral("商品序列号"), edt_sSerialNo}}, btn_ok, cancel);
  connect(edt_sRotno, &QLineEdit::returnPressed, this, [this] {
    // Enter moves on to the serial number only if it can be typed; otherwise it confirms.
    if (edt_sSerialNo->isEnabled() && edt_sSerialNo->isVisible())
      edt_sSerialNo->setFocus();
    else
      btn_ok->click();
  });
  connect(edt_sSerialNo, &QLineEdit::returnPressed, btn_ok, &QPushButton::click);
  connect(btn_ok, &QPushButton::clicked, this, &TfrmCsmFrontCashierInput::OkClick);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmCsmFrontCashierInput::OkClick() {
  // Only goods managed by serial number need one. Spaces alone count as empty, as
  // InputLotAndSerial trims the text in the same way.
  if (FSerialManaged && edt_sSerialNo->text().trimmed().isEmpty()) {
    VelDialogs::ShowInfo(QStringLiteral("商品序列号不能为空。"));
    edt_sSerialNo->setFocus();
    return;
  }
  accept();
}

bool InputLotAndSerial(bool SerialManaged, QString& Rotno, QString& SerialNo, QWidget* Parent) {
  TfrmCsmFrontCashierInput dialog(SerialManaged, Parent);
  // On cancel the caller's Rotno and SerialNo keep their values; they are written only after OK.
  if (VelDialogs::ExecModal(&dialog) != mrOk) return false;
  Rotno = dialog.edt_sRotno->text().trimmed();
  SerialNo = dialog.edt_sSerialNo->text().trimmed();
  return true;
}
