/*
 * Serves a member card lying on the card reader: charging, issuing, cancelling, exchanging,
 * resetting the password and copying the system's figures to the card. An action's Execute checks
 * that the reader is free, creates a window, lets Prepare connect its queries and its reader, and
 * shows it modally. Reader events arrive in NewCard, which takes up the serial VipCardNo and,
 * except for issue and exchange, the contents CardInfo. btn_okClick then checks the input, has
 * CardReady confirm the card, books a record where the operation has one, and writes the card
 * last.
 */
#include "modules/trade/widgets/VipCardDesk.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "core/cio_sys_data.h"
#include "core/cio_vip_special.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "runtime/widgets/sys_lookup_frm.h"
#include "platform/devices/VelStoreDevices.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace VipCardDeskImpl {

// The literals are read as UTF-8, so this source has to stay in that encoding; otherwise captions
// come out garbled and parameter names no longer match.
QString VT(const char* utf8) { return QString::fromUtf8(utf8); }

// Rounds first and then prints two decimals: 12 becomes "12.00".
QString Money(double value) { return QString::number(VelRoundMoney(value), 'f', 2); }

// Moves the recordset to its first row and reads the field there: " 12.5 " gives 12.5. A missing
// recordset and an empty one give 0 as well, so a caller that must tell a failed query from a zero
// has to test the recordset itself.
double FieldNumber(const TVelRecordsetPtr& rs, const QString& field) {
  if (!rs || rs->IsEmpty()) return 0;
  rs->First();
  // Read as text: a text that is no number counts 0.
  bool ok = false;
  const double value = rs->AsString(field).trimmed().toDouble(&ok);
  return ok ? value : 0;
}

const char* const kPlaceCard = "请将会员卡发到读卡器上，以读取卡信息。";

}  // namespace VipCardDeskImpl

using VipCardDeskImpl::Money;
using VipCardDeskImpl::VT;

// ---- TVelCardDialogBase --------------------------------------------------------

TVelCardDialogBase::TVelCardDialogBase(const QString& Title, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(Title);
  auto* layout = new QVBoxLayout(this);
  // Derived constructors run after this one and add their rows to FForm, so those rows stand above
  // the status line and the buttons, in the order of the AddEdit calls.
  FForm = new QFormLayout;
  layout->addLayout(FForm);
  pnl_status = new QLabel(this);
  pnl_status->setObjectName(VT("pnl_status"));
  layout->addWidget(pnl_status);
  auto* buttons = new QHBoxLayout;
  btn_ok = new QPushButton(VT("确定"), this);
  btn_cancel = new QPushButton(VT("取消"), this);
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  layout->addLayout(buttons);
  // The method is looked up at the click, so the version of the derived window runs.
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TVelCardDialogBase::~TVelCardDialogBase() {
  // The handler captures this window, and FVipCard is destroyed only after this body. Without the
  // reset a card event in between would call NewCard on a window whose derived part is already
  // gone.
  if (FVipCard) FVipCard->SetOnNewCard({});
}

// Opens the configured reader with the given key. A missing key or reader setting is thrown as an
// error so that it takes the same path as a failure of the device: red status text, no exception
// to the caller. The card handler is set only after Initialize has succeeded.
void TVelCardDialogBase::Connect(const QString& SectorKey) {
  try {
    const TVelDeviceSettings devices = TVelDeviceSettings::Load();
    if (SectorKey.isEmpty() || devices.CardReader.trimmed().isEmpty()) throw EVelError(VT("连接读卡器失败。"));
    FVipCard = std::make_unique<TVelMekVipCard>(SectorKey, VelCardReaderDriver(devices.CardReader));
    FVipCard->Initialize();
    FVipCard->SetOnNewCard([this](TVelRFM1Card*) { NewCard(); });
    SetStatus(VT("已连接读卡器"), true);
  } catch (const std::exception& e) {
    // A null FVipCard is the state that ReadCard, CardReady and WriteCard test for, so the window
    // can stay open without a reader.
    FVipCard.reset();
    SetStatus(QString::fromUtf8(e.what()), false);
  }
}

void TVelCardDialogBase::SetStatus(const QString& Text, bool Success) {
  pnl_status->setStyleSheet(Success ? VT("color: blue") : VT("color: red"));
  pnl_status->setText(Text);
}

QLineEdit* TVelCardDialogBase::AddEdit(const QString& Caption, bool ReadOnly) {
  auto* edit = new QLineEdit(this);
  edit->setReadOnly(ReadOnly);
  FForm->addRow(Caption, edit);
  return edit;
}

// ShowCard and ClearCard write to all six of these fields without a null test, so a window that
// reaches either of them must have called this in its constructor.
void TVelCardDialogBase::AddCardFields(const QString& BalanceCaption, const QString& CreditsCaption) {
  edt_sVipName = AddEdit(VT("会员姓名"), true);
  edt_sVipCode = AddEdit(VT("会员编号"), true);
  edt_sCardNo = AddEdit(VT("会员卡号"), true);
  prp_sType = AddEdit(VT("卡类型"), true);
  flt_mAmt = AddEdit(BalanceCaption, true);
  flt_credits = AddEdit(CreditsCaption, true);
}

void TVelCardDialogBase::ShowCard() {
  edt_sCardNo->setText(CardInfo.CardNo());
  edt_sVipCode->setText(CardInfo.UserCode());
  edt_sVipName->setText(CardInfo.UserName());
  prp_sType->setText(CardInfo.CardType());
  flt_mAmt->setText(Money(CardInfo.Balance()));
  flt_credits->setText(QString::number(CardInfo.Credits()));
}

// Reads the serial first and then the text stored under it. False leaves VipCardNo and CardInfo as
// they were; only an exception is reported in the status line, while a plain refusal by the reader
// stays silent.
bool TVelCardDialogBase::ReadCard() {
  if (!FVipCard) return false;
  try {
    std::uint32_t serial = 0;
    if (!FVipCard->GetCardNo(serial)) return false;
    QString text;
    if (!FVipCard->ReadValue(serial, text)) return false;
    FVipCard->Beep();
    // The text is parsed into a local object, so an exception in SetText cannot leave the new
    // serial paired with the contents of the previous card.
    TVelMekVipCardInfo info;
    info.SetText(text);
    VipCardNo = serial;
    CardInfo = info;
    return true;
  } catch (const std::exception& e) {
    SetStatus(QString::fromUtf8(e.what()), false);
    return false;
  }
}

// The check before every booking and writing. A VipCardNo of 0 means that no usable card has been
// taken up; otherwise the reader is asked again, because the card may have been removed or swapped
// since NewCard. If serial 1001 was read and 1002 now lies there, the operation stops before the
// amounts of one card reach the other.
bool TVelCardDialogBase::CardReady() {
  if (VipCardNo == 0) {
    VelDialogs::ShowInfo(VT(VipCardDeskImpl::kPlaceCard));
    return false;
  }
  std::uint32_t serial = 0;
  bool found = false;
  try {
    found = FVipCard && FVipCard->GetCardNo(serial);
  } catch (const std::exception&) {
    // An exception from the reader counts as no card found, so the user gets the same request to
    // put the card down.
    found = false;
  }
  if (!found) {
    VelDialogs::ShowInfo(VT("请将会员卡放在读卡器上。"));
    return false;
  }
  if (serial != VipCardNo) {
    VelDialogs::ShowInfo(VT("会员卡比对失败，请在读卡器上放置正确的会员卡。"));
    return false;
  }
  return true;
}

// Writes CardInfo as text to the card with serial VipCardNo. A false from SaveValue is turned into
// an exception so that both kinds of failure share one message path. After a failure the window
// stays open and OK can be pressed again.
bool TVelCardDialogBase::WriteCard() {
  try {
    if (!FVipCard || !FVipCard->SaveValue(VipCardNo, CardInfo.Text())) throw EVelError(VT("会员卡写入失败。"));
    FVipCard->Beep();
  } catch (const std::exception& e) {
    SetStatus(QString::fromUtf8(e.what()), false);
    VelDialogs::ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  // Ends the modal loop but does not destroy the window, which is a local of Execute; callers may
  // still touch its fields afterwards.
  accept();
  return true;
}

TVelRecordsetPtr TVelCardDialogBase::Query(const QString& Operation, const QVariantMap& Values) const {
  // Without a handler the answer is null, the same as for a failed query.
  return FOnQuery ? FOnQuery(Operation, Values) : nullptr;
}

// ---- records before cards -------------------------------------------------------

bool TVelCardRecordDialog::WriteRecord(const QVariantMap& Values) {
  // The record is booked once per card. When the booking succeeded but the card could not be
  // written, the next OK lands here, skips the server call and goes on to the card with the stored
  // figures.
  if (FWritten) return true;
  const TVelRecordsetPtr stored = FOnAction ? FOnAction(Values) : nullptr;
  // Null is the sign of a failed call, so FWritten stays false and the next OK tries the booking
  // again.
  if (!stored) return false;
  FWritten = true;
  FStored = stored;
  FStoredBalance = VipCardDeskImpl::FieldNumber(stored, VT("vip_card_log_mCardRemain"));
  return true;
}

// Takes up the serial alone, for windows that are about to give the card new contents and so have
// no use for the old ones.
void TVelCardRecordDialog::ReadSerial() {
  std::uint32_t serial = 0;
  try {
    if (!MekVipCard() || !MekVipCard()->GetCardNo(serial)) return;
  } catch (const std::exception& e) {
    SetStatus(QString::fromUtf8(e.what()), false);
    return;
  }
  // The same serial keeps FWritten: putting the card down again after a failed write must not book
  // a second record. Another serial starts afresh.
  if (serial != VipCardNo) FWritten = false;
  VipCardNo = serial;
  SetStatus(VT("成功读取会员卡"), true);
}

// Calls MekVipCard() without a null test, so CardReady has to have succeeded before; both callers
// check it first.
bool TVelCardRecordDialog::KeyCard() {
  try {
    if (!MekVipCard()->IssueCard(VipCardNo)) throw EVelError(VT("会员卡开卡失败。"));
  } catch (const std::exception& e) {
    SetStatus(QString::fromUtf8(e.what()), false);
    VelDialogs::ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void TVelCardRecordDialog::WriteNewCard(const QString& CardNo, const QString& Password, const QString& VipCode, const QString& VipName,
                                        const QString& Type, double Balance, double Credits) {
  // Starts from a blank object rather than from CardInfo, so nothing of an earlier card gets onto
  // the new one. The start date is today's.
  TVelMekVipCardInfo info;
  info.SetCardNo(CardNo);
  info.SetPassword(Password);
  info.SetUserCode(VipCode);
  info.SetUserName(VipName);
  info.SetBeginDate(QDate::currentDate());
  info.SetCardType(Type);
  info.SetBalance(Balance);
  info.SetCredits(Credits);
  CardInfo = info;
  // The passwords are cleared only after a successful write; after a failure they are still needed
  // for the next try.
  if (WriteCard())
    for (QLineEdit* e : {edt_sPassword, edt_sConfirmPassword})
      if (e) e->clear();
}

void TVelCardRecordDialog::ClearCard() {
  // With the serial back at 0, CardReady refuses OK until another card has been read.
  VipCardNo = 0;
  CardInfo = TVelMekVipCardInfo();
  FWritten = false;
  for (QLineEdit* e : {edt_sVipName, edt_sVipCode, edt_sCardNo, flt_mAmt, flt_credits, prp_sType}) e->clear();
}

// NewCard of the charge and cancel windows goes through here: read the card, look its serial up,
// and show it only if it is not blocked. A single row in the answer is enough to refuse the card.
bool TVelCardRecordDialog::ReadMemberCard() {
  if (!ReadCard()) return false;
  // A new card: a record written for the one before does not carry over.
  FWritten = false;
  const TVelRecordsetPtr black = Query(VT("会员卡验证"), {{VT("sVipCardNo"), QString::number(VipCardNo)}});
  if (black && !black->IsEmpty()) {
    VelDialogs::ShowInfo(VT("该会员卡已被列入会员卡黑名单，无法使用。"));
    ClearCard();
    return false;
  }
  ShowCard();
  SetStatus(VT("成功读取会员卡信息"), true);
  return true;
}

// ---- 充值 ------------------------------------------------------------------------

Tfrm_vip_card_charge::Tfrm_vip_card_charge(QWidget* Parent) : TVelCardRecordDialog(VT("充值"), Parent) {
  setObjectName(VT("frm_vip_card_charge"));
  AddCardFields(VT("卡余额"), VT("积分"));
  flt_mCharge = AddEdit(VT("充值金额"), false);
  // The amount box opens only once NewCard has accepted a card.
  flt_mCharge->setEnabled(false);
}

void Tfrm_vip_card_charge::NewCard() {
  const bool read = ReadMemberCard();
  // Set on failure too, so a card that is refused after a good one closes the amount box again.
  flt_mCharge->setEnabled(read);
  if (read) flt_mCharge->setFocus();
}

void Tfrm_vip_card_charge::btn_okClick() {
  const QString typed = flt_mCharge->text().trimmed();
  // Once the record is booked the typed amount is not sent again, so a repeated OK does not check
  // it either.
  if (!FWritten) {
    if (typed.isEmpty()) {
      VelDialogs::ShowInfo(VT("充值金额不能为空。"));
      return;
    }
    // A text that is no number converts to 0 and is refused here. The negated comparison also
    // refuses a NaN, which an ordinary "<= 0" would let through.
    if (!(VelRoundMoney(typed.toDouble()) > 0)) {
      VelDialogs::ShowInfo(VT("充值金额必须为正数"));
      return;
    }
  }
  if (!CardReady()) return;
  if (!WriteRecord({{VT("sCardNo"), CardInfo.CardNo()}, {VT("sVipCode"), CardInfo.UserCode()}, {VT("sVipName"), CardInfo.UserName()},
                    {VT("sType"), CardInfo.CardType()}, {VT("mAmt"), VelRoundMoney(typed.toDouble())}}))
    return;
  // The balance the business server booked, not the card's sum.
  CardInfo.SetBalance(FStoredBalance);
  // If the card held 100, 50 was typed and the server answered 170, then 170 goes onto the card
  // and into the box, not 150.
  if (WriteCard()) flt_mAmt->setText(Money(FStoredBalance));
}

// ---- 销卡 ------------------------------------------------------------------------

Tfrm_vip_card_cancel::Tfrm_vip_card_cancel(QWidget* Parent) : TVelCardRecordDialog(VT("销卡"), Parent) {
  setObjectName(VT("frm_vip_card_cancel"));
  AddCardFields(VT("卡余额"), VT("积分"));
  edt_sPassword = AddEdit(VT("会员卡密码"), false);
  edt_sPassword->setEchoMode(QLineEdit::Password);
}

void Tfrm_vip_card_cancel::NewCard() {
  if (ReadMemberCard()) edt_sPassword->setFocus();
}

void Tfrm_vip_card_cancel::btn_okClick() {
  if (edt_sPassword->text().isEmpty()) {
    VelDialogs::ShowInfo(VT("会员卡密码不能为空。"));
    return;
  }
  // The password is compared with the contents read from the card. With no card taken up there is
  // nothing to compare, so the test is skipped and CardReady below asks for the card.
  if (VipCardNo != 0 && !CardInfo.CheckPassword(edt_sPassword->text())) {
    VelDialogs::ShowInfo(VT("密码输入错误。"));
    edt_sPassword->setFocus();
    return;
  }
  if (!CardReady()) return;
  if (!WriteRecord({{VT("sCardNo"), CardInfo.CardNo()}, {VT("sVipCode"), CardInfo.UserCode()}, {VT("sVipName"), CardInfo.UserName()},
                    {VT("sType"), CardInfo.CardType()}, {VT("mAmt"), CardInfo.Balance()}}))
    return;
  // The zeroing has to follow WriteRecord, whose mAmt is taken from the balance still in CardInfo:
  // a card with 80 is booked with 80 and only then set to 0.
  CardInfo.SetBalance(0);
  CardInfo.SetCredits(0);
  if (WriteCard()) edt_sPassword->clear();
}

// ---- 发卡 ------------------------------------------------------------------------

Tfrm_vip_card_issue::Tfrm_vip_card_issue(QWidget* Parent) : TVelCardRecordDialog(VT("发卡"), Parent) {
  setObjectName(VT("frm_vip_card_issue"));
  edt_sVipName = AddEdit(VT("会员姓名"), true);
  edt_sVipCode = AddEdit(VT("会员编号"), true);
  edt_sCardNo = AddEdit(VT("会员卡号"), false);
  prp_sCardType = new QComboBox(this);
  FForm->addRow(VT("卡类型"), prp_sCardType);
  flt_mAmt = AddEdit(VT("卡面金额"), false);
  edt_sPassword = AddEdit(VT("密码"), false);
  edt_sConfirmPassword = AddEdit(VT("确认密码"), false);
  edt_sPassword->setEchoMode(QLineEdit::Password);
  edt_sConfirmPassword->setEchoMode(QLineEdit::Password);
  // Only a stored-value card carries an amount; a disabled box keeps it.
  connect(prp_sCardType, &QComboBox::currentTextChanged, this,
          [this](const QString& type) { flt_mAmt->setEnabled(type == VT("储值卡")); });
  // Comes after the connect, so choosing the preset type already runs the handler and leaves the
  // amount box enabled.
  SetCardTypes({});
}

// Replaces the list and selects 储值卡, adding it when Types lacks it, so the choice is never empty
// afterwards. An empty list, as from the constructor, leaves that one type.
void Tfrm_vip_card_issue::SetCardTypes(const QStringList& Types) {
  prp_sCardType->clear();
  prp_sCardType->addItems(Types);
  if (prp_sCardType->findText(VT("储值卡")) < 0) prp_sCardType->addItem(VT("储值卡"));
  prp_sCardType->setCurrentText(VT("储值卡"));
}

void Tfrm_vip_card_issue::NewCard() { ReadSerial(); }

void Tfrm_vip_card_issue::btn_okClick() {
  const QString cardNo = edt_sCardNo->text().trimmed();
  const std::pair<const char*, bool> required[] = {{"会员卡号不能为空。", cardNo.isEmpty()},
                                                   {"卡类型不能为空。", prp_sCardType->currentText().trimmed().isEmpty()},
                                                   {"卡面金额不能为空。", flt_mAmt->text().trimmed().isEmpty()},
                                                   {"密码不能为空。", edt_sPassword->text().isEmpty()}};
  // Stops at the first empty entry, so the user sees one message at a time, in the order of the
  // table.
  for (const auto& [message, empty] : required)
    if (empty) {
      VelDialogs::ShowInfo(VT(message));
      return;
    }
  if (edt_sPassword->text() != edt_sConfirmPassword->text()) {
    VelDialogs::ShowInfo(VT("两次输入的密码不一致。"));
    return;
  }
  if (!CardReady()) return;
  // Everything that must happen once per card is in this block: the query, the keying and the
  // booking. After a failed write a repeated OK skips it and uses FStoredBalance and
  // FStoredCredits from the first pass.
  if (!FWritten) {
    const TVelRecordsetPtr held = Query(VT("会员卡余额信息"), {{VT("sCardNo"), cardNo}});
    // A null answer means the query failed, and it stops the work while card and server are still
    // untouched. An answer without rows is accepted and later gives 0 credits. Keying comes before
    // booking, so a card that cannot be keyed leaves no record behind.
    if (!held || !KeyCard()) return;
    if (!WriteRecord({{VT("sCardNo"), cardNo}, {VT("sVipCode"), edt_sVipCode->text()}, {VT("sVipName"), edt_sVipName->text()},
                      {VT("sType"), prp_sCardType->currentText()}, {VT("mAmt"), VelRoundMoney(flt_mAmt->text().toDouble())},
                      {VT("sVipCardNo"), QString::number(VipCardNo)}}))
      return;
    // The credits come from the query made before the booking, whereas the balance comes from the
    // booked record itself.
    FStoredCredits = VipCardDeskImpl::FieldNumber(held, VT("nCredits"));
  }
  WriteNewCard(cardNo, edt_sPassword->text(), edt_sVipCode->text(), edt_sVipName->text(), prp_sCardType->currentText(), FStoredBalance,
               FStoredCredits);
}

// ---- 换卡 ------------------------------------------------------------------------

Tfrm_vip_card_exchange::Tfrm_vip_card_exchange(QWidget* Parent) : TVelCardRecordDialog(VT("换卡"), Parent) {
  setObjectName(VT("frm_vip_card_exchange"));
  edt_sVipName = AddEdit(VT("会员姓名"), true);
  edt_sVipCode = AddEdit(VT("会员编号"), true);
  edt_sOldCardNo = AddEdit(VT("原会员卡号"), true);
  edt_sType = AddEdit(VT("卡类型"), true);
  flt_mAmt = AddEdit(VT("会员卡余额"), true);
  flt_nCredits = AddEdit(VT("会员卡积分"), true);
  edt_sCardNo = AddEdit(VT("会员卡号"), false);
  edt_sPassword = AddEdit(VT("密码"), false);
  edt_sConfirmPassword = AddEdit(VT("确认密码"), false);
  edt_sPassword->setEchoMode(QLineEdit::Password);
  edt_sConfirmPassword->setEchoMode(QLineEdit::Password);
  prp_sReason = new QComboBox(this);
  prp_sReason->setEditable(true);
  FForm->addRow(VT("换卡原因"), prp_sReason);
}

// Must run after edt_sOldCardNo has been filled and the query handler set, since it looks up the
// old card's balance and credits with both. Without an answer the two boxes stay as they are.
void Tfrm_vip_card_exchange::FormInit(const QStringList& Reasons) {
  prp_sReason->clear();
  prp_sReason->addItems(Reasons);
  const TVelRecordsetPtr held = Query(VT("会员卡余额信息"), {{VT("sCardNo"), edt_sOldCardNo->text()}});
  if (!held || held->IsEmpty()) return;
  flt_mAmt->setText(Money(VipCardDeskImpl::FieldNumber(held, VT("mCardRemain"))));
  flt_nCredits->setText(QString::number(VipCardDeskImpl::FieldNumber(held, VT("nCredits"))));
}

void Tfrm_vip_card_exchange::NewCard() { ReadSerial(); }

void Tfrm_vip_card_exchange::btn_okClick() {
  const QString cardNo = edt_sCardNo->text().trimmed();
  if (cardNo.isEmpty()) {
    VelDialogs::ShowInfo(VT("会员卡号不能为空。"));
    return;
  }
  if (edt_sPassword->text().isEmpty()) {
    VelDialogs::ShowInfo(VT("密码不能为空。"));
    return;
  }
  if (edt_sPassword->text() != edt_sConfirmPassword->text()) {
    VelDialogs::ShowInfo(VT("两次输入的密码不一致。"));
    return;
  }
  if (!CardReady()) return;
  // As in the issue window, the new card is keyed and the exchange booked only once; a repeated OK
  // goes straight to writing.
  if (!FWritten) {
    if (!KeyCard()) return;
    // The figures shown are sent as they are; the server books the old
    // card's stored ones.
    if (!WriteRecord({{VT("sOldCardNo"), edt_sOldCardNo->text()}, {VT("sOldVipCardNo"), OldVipCardNo}, {VT("sCardNo"), cardNo},
                      {VT("sVipCode"), edt_sVipCode->text()}, {VT("sVipName"), edt_sVipName->text()}, {VT("sType"), edt_sType->text()},
                      {VT("sReason"), prp_sReason->currentText()}, {VT("mAmt"), flt_mAmt->text().toDouble()},
                      {VT("nCredits"), flt_nCredits->text().toDouble()}, {VT("sVipCardNo"), QString::number(VipCardNo)}}))
      return;
    // Here the credits are read from the booked record, next to the balance that WriteRecord took
    // from it. Both end up on the new card in place of the figures shown in the window.
    FStoredCredits = VipCardDeskImpl::FieldNumber(FStored, VT("vip_card_log_nCreditsRemain"));
  }
  WriteNewCard(cardNo, edt_sPassword->text(), edt_sVipCode->text(), edt_sVipName->text(), edt_sType->text(), FStoredBalance, FStoredCredits);
}

// ---- the chosen record's card ------------------------------------------------------

bool TVelChosenCardDialog::ReadChosenCard() {
  if (!ReadCard()) return false;
  // Case does not matter: "ab01" on the card matches "AB01" in the record.
  if (CardInfo.CardNo().compare(CardNo, Qt::CaseInsensitive) != 0) {
    VelDialogs::ShowInfo(VT("请放置卡号为 %1 的会员卡.").arg(CardNo));
    // ReadCard has already stored the serial of the wrong card; setting it to 0 makes CardReady
    // refuse OK.
    VipCardNo = 0;
    return false;
  }
  ShowCard();
  return true;
}

// ---- 密码重置 ----------------------------------------------------------------------

Tfrm_vip_card_reset_password::Tfrm_vip_card_reset_password(QWidget* Parent) : TVelChosenCardDialog(VT("密码重置"), Parent) {
  setObjectName(VT("frm_vip_card_reset_password"));
  AddCardFields(VT("卡余额"), VT("积分"));
  edt_sPassword = AddEdit(VT("密码"), false);
  edt_sConfirmPassword = AddEdit(VT("确认密码"), false);
  for (QLineEdit* e : {edt_sPassword, edt_sConfirmPassword}) {
    e->setEchoMode(QLineEdit::Password);
    e->setEnabled(false);
  }
}

void Tfrm_vip_card_reset_password::NewCard() {
  const bool read = ReadChosenCard();
  // Follows the result both ways: the boxes open for the chosen card and close again when a
  // different one is put down.
  edt_sPassword->setEnabled(read);
  edt_sConfirmPassword->setEnabled(read);
  if (!read) return;
  SetStatus(VT("成功读取会员卡信息"), true);
  edt_sPassword->setFocus();
}

void Tfrm_vip_card_reset_password::btn_okClick() {
  if (edt_sPassword->text().isEmpty()) {
    VelDialogs::ShowInfo(VT("密码不能为空。"));
    return;
  }
  if (edt_sPassword->text() != edt_sConfirmPassword->text()) {
    VelDialogs::ShowInfo(VT("两次输入的密码不一致。"));
    return;
  }
  if (!CardReady()) return;
  // Only the password in CardInfo changes; balance, credits and member data go back to the card as
  // they were read. No record is booked for this operation.
  CardInfo.SetPassword(edt_sPassword->text());
  if (WriteCard()) {
    edt_sPassword->clear();
    edt_sConfirmPassword->clear();
  }
}

// ---- 会员卡余额同步 --------------------------------------------------------------

Tfrm_vip_card_sync::Tfrm_vip_card_sync(QWidget* Parent) : TVelChosenCardDialog(VT("会员卡余额同步"), Parent) {
  setObjectName(VT("frm_vip_card_sync"));
  AddCardFields(VT("卡中余额"), VT("卡中积分"));
  flt_mDBAmt = AddEdit(VT("系统中余额"), true);
  flt_nDBCredits = AddEdit(VT("系统中积分"), true);
  chk_SyncAmt = new QCheckBox(VT("同步金额余额"), this);
  chk_SyncCredits = new QCheckBox(VT("同步积分"), this);
  FForm->addRow(chk_SyncAmt);
  FForm->addRow(chk_SyncCredits);
}

// Shows the card's figures beside those the server holds for the same card number. Nothing is
// changed until OK.
void Tfrm_vip_card_sync::NewCard() {
  if (!ReadChosenCard()) return;
  const TVelRecordsetPtr stored = Query(VT("会员卡余额信息"), {{VT("sCardNo"), CardInfo.CardNo()}});
  if (!stored) return;
  flt_mDBAmt->setText(Money(VipCardDeskImpl::FieldNumber(stored, VT("mCardRemain"))));
  flt_nDBCredits->setText(QString::number(VipCardDeskImpl::FieldNumber(stored, VT("nCredits"))));
  SetStatus(VT("成功读取会员卡信息"), true);
}

void Tfrm_vip_card_sync::btn_okClick() {
  if (!chk_SyncAmt->isChecked() && !chk_SyncCredits->isChecked()) {
    VelDialogs::ShowInfo(VT("请选择需要同步的项目。"));
    return;
  }
  if (!CardReady()) return;
  // The server's figures replace those of the card, never the reverse, and only for the ticked
  // items. With 100 on the card and 120.50 in the system, ticking the amount alone writes 120.50
  // and keeps the card's credits.
  if (chk_SyncAmt->isChecked()) CardInfo.SetBalance(flt_mDBAmt->text().toDouble());
  if (chk_SyncCredits->isChecked()) CardInfo.SetCredits(flt_nDBCredits->text().toDouble());
  WriteCard();
}

// ---- the actions -------------------------------------------------------------------

namespace VipCardDeskImpl {

// The reader held by another window (the till) refuses the card actions.
bool ReaderFree() {
  const QString owner = VelReaderOwner();
  if (owner.isEmpty()) return true;
  // QString::arg replaces every occurrence of %1, so the single argument fills both places in the
  // message.
  VelDialogs::ShowInfo(VT("读卡器已经被“%1”所占用，请先关闭功能“%1”").arg(owner));
  return false;
}

// A query of the action's function on its table.
TVelRecordsetPtr ActionQuery(TVelActionButton& action, const QString& table, const QString& operation, const QVariantMap& values) {
  // The values are set after the operation and table names, so an entry in values with one of
  // those keys would replace them.
  TVelParameters session;
  session.SetValue(VT("会话信息.操作名称"), operation);
  session.SetValue(VT("会话信息.操作表名"), table);
  for (auto it = values.cbegin(); it != values.cend(); ++it) session.SetValue(it.key(), it.value());
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(action.GlobalParamstr())));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Null stands for a failed call and nothing else: a successful one without a recordset gives an
  // empty recordset below. The windows rely on this difference when they test the answer.
  if (proxy.query(action.GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 0) return nullptr;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  return rs ? rs : TVelRecordset::Create();
}

using TRecordCall = std::function<int(const QVariant& Session, int& rstno, QString& rststr, QVariant& rstrs)>;
// Declared here because the Execute methods below use them before their definitions, and because a
// definition written with VipCardDeskImpl:: in front needs an earlier declaration inside the
// namespace.
TVelRecordsetPtr CallRecord(TVelActionButton& action, const QString& table, const QVariantMap& values, const TRecordCall& call);
TVelRecordsetPtr InsertRecord(TVelActionButton& action, const QString& table, const QVariantMap& values);

// The record chosen in the selection window of a sub-function; false when
// none was chosen.
bool PickRecord(TVelActionButton& action, const char* function, const char* title, QVariant& chosen) {
  // Starts from the action's global parameters and replaces the function name, so the selection
  // window runs as the sub-function in the same session. The chosen record comes back as a value
  // from which callers build a TVelParameters.
  TVelParameters pick;
  pick.AddParamstr(action.GlobalParamstr());
  pick.SetValue(VT("功能信息.功能名称"), VT(function));
  return SelectData(pick.Str(), VT(title), QString(), false, chosen);
}

// Opens the window's reader with the suite's card key and lets it query
// as the action's function.
void Prepare(TVelActionButton& action, const QString& table, TVelCardDialogBase& window) {
  // The action is captured by reference, which holds because the window is a local of the action's
  // Execute and is gone before it returns. The table name is copied.
  window.SetOnQuery([&action, table](const QString& operation, const QVariantMap& values) {
    return ActionQuery(action, table, operation, values);
  });
  const TVelRecordsetPtr key = ActionQuery(action, table, VT("会员卡密钥"), {});
  QString sectorKey;
  if (key && !key->IsEmpty()) {
    key->First();
    sectorKey = key->AsString(VT("sKey"));
  }
  // No row in the answer leaves the key empty; Connect then shows the failure in the window, which
  // still opens.
  window.Connect(sectorKey);
}

}  // namespace VipCardDeskImpl

// The common course of the desk actions: base Execute first, then the reader check, then the
// window. The base result is returned however the window was closed; arNone is returned when the
// reader is taken.
TVelActionResult TVipCardCharge::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!VipCardDeskImpl::ReaderFree()) return arNone;
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  Tfrm_vip_card_charge window;
  VipCardDeskImpl::Prepare(*this, table, window);
  window.SetOnAction([this, table](const QVariantMap& values) { return VipCardDeskImpl::InsertRecord(*this, table, values); });
  VelDialogs::ExecModal(&window);
  return result;
}

// A record call of a desk window with the session values of the record; the
// answered rows are added to the function's grid. The stored record, null
// when the call failed (it has said why).
TVelRecordsetPtr VipCardDeskImpl::CallRecord(TVelActionButton& action, const QString& table, const QVariantMap& values, const TRecordCall& call) {
  TVelParameters session;
  session.SetValue(VT("会话信息.操作名称"), VT("增加"));
  session.SetValue(VT("会话信息.操作表名"), table);
  // The date is set before the values are copied in, so a window could override it by passing its
  // own dTrxDate.
  session.SetValue(VT("dTrxDate"), QDate::currentDate().toString(VT("yyyy-MM-dd")));
  for (auto it = values.cbegin(); it != values.cend(); ++it) session.SetValue(it.key(), it.value());
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // Only an answer of 1 counts as booked, stricter than ActionQuery, which fails on 0 alone.
  // Nothing is added to the grid after a failure.
  if (call(session.Str(), rstno, rststr, rstrs) != 1) return nullptr;
  action.AddToRepository(rstrs);
  TVelRecordsetPtr stored = VarToRecordset(rstrs);
  return stored ? stored : TVelRecordset::Create();
}

// The record of a desk window through the data object's insert.
TVelRecordsetPtr VipCardDeskImpl::InsertRecord(TVelActionButton& action, const QString& table, const QVariantMap& values) {
  return CallRecord(action, table, values, [&action](const QVariant& session, int& rstno, QString& rststr, QVariant& rstrs) {
    // A proxy is created for each call, with its location taken from the action's current global
    // parameters.
    Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(action.GlobalParamstr())));
    return proxy.insert(action.GlobalParamstr(), action.RecordParamstr(), session, rstno, rststr, rstrs);
  });
}

TVelActionResult TVipCardIssue::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Checked before the member is chosen, so that the user does not pick a record for a window that
  // cannot open.
  if (!VipCardDeskImpl::ReaderFree()) return arNone;
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  QVariant chosen;
  if (!VipCardDeskImpl::PickRecord(*this, "会员管理-会员档案选择", "会员档案选择", chosen)) return arNone;
  const TVelParameters member(chosen);
  Tfrm_vip_card_issue window;
  window.edt_sVipCode->setText(member.GetValue(VT("sVipCode")).toString());
  window.edt_sVipName->setText(member.GetValue(VT("sVipName")).toString());
  // Without a dictionary manager the window keeps the single type set by its constructor.
  if (DataDicManager()) window.SetCardTypes(DataDicManager()->GetItem(VT("会员管理-卡类型")).Values());
  VipCardDeskImpl::Prepare(*this, table, window);
  window.SetOnAction([this, table](const QVariantMap& values) { return VipCardDeskImpl::InsertRecord(*this, table, values); });
  VelDialogs::ExecModal(&window);
  return result;
}

TVelActionResult TVipCardCancel::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!VipCardDeskImpl::ReaderFree()) return arNone;
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  Tfrm_vip_card_cancel window;
  // Queries and reader are connected before the window is shown; the booking handler follows, and
  // it is needed only once OK is pressed.
  VipCardDeskImpl::Prepare(*this, table, window);
  window.SetOnAction([this, table](const QVariantMap& values) { return VipCardDeskImpl::InsertRecord(*this, table, values); });
  VelDialogs::ExecModal(&window);
  return result;
}

// A window for the card of the grid's current record.
template <typename TWindow>
TVelActionResult ChosenCardAction(TVelActionButton& action, TVelActionResult result, const QString& table, const QString& cardNo) {
  // Shared by the password and sync actions, which pass the base result in. These windows get no
  // booking handler: they work on the card alone.
  if (!VipCardDeskImpl::ReaderFree()) return arNone;
  TWindow window;
  // Has to be set before Prepare starts the reader, because NewCard compares each card with it.
  window.CardNo = cardNo;
  VipCardDeskImpl::Prepare(action, table, window);
  VelDialogs::ExecModal(&window);
  return result;
}

TVelActionResult TVipCardResetPassword::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  const TVelParameters row(GetCurrentRecordParamStr(QString()));
  // The field name carries the table name as prefix: for a table t the number is read from
  // t_sCardNo.
  return ChosenCardAction<Tfrm_vip_card_reset_password>(*this, result, table, row.GetValue(table + VT("_sCardNo")).toString().trimmed());
}

TVelActionResult TVipCardSync::Execute(QVariant& rec) {
  // The same course as the password action; only the window type differs.
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  const TVelParameters row(GetCurrentRecordParamStr(QString()));
  return ChosenCardAction<Tfrm_vip_card_sync>(*this, result, table, row.GetValue(table + VT("_sCardNo")).toString().trimmed());
}

// ---- 换卡 ------------------------------------------------------------------------

void TVipCardExchange::LoadSchemas() {
  // The schemas are built at the first exchange and kept as one parameter string for later ones.
  if (FSchemasLoaded) return;
  static const char* const kFunctions[][2] = {{"Issue", "会员管理-开卡记录"},
                                              {"Blacklist", "会员管理-会员卡黑名单"},
                                              {"Cancel", "会员管理-会员销卡"},
                                              {"Credits", "会员管理-会员积分"}};
  TVelParameters tagged;
  // Each of the four functions gets its own schema, and its entries are stored under the usual key
  // plus a tag. The Issue entry of 数据信息.Sql字符串, for instance, becomes 数据信息.Sql字符串_Issue, so the
  // four sets fit into one string without overwriting each other.
  for (const auto& [tagText, functionText] : kFunctions) {
    const QString tag = VT(tagText);
    const QString function = VT(functionText);
    TVelParameters global(GlobalParamstr());
    global.SetValue(VT("功能信息.功能名称"), function);
    TVelFunctionSchema schema;
    schema.SetGlobalParamstr(global.Str());
    schema.Initialize();
    const TVelParameters& built = schema.GlobalParam();
    tagged.SetValue(VT("数据信息.唯一字符串_") + tag, built.GetValue(VT("数据信息.唯一字符串")));
    tagged.SetValue(VT("数据信息.Sql字符串_") + tag, built.GetValue(VT("数据信息.Sql字符串")));
    tagged.SetValue(VT("功能信息.功能名称_") + tag, function);
    tagged.SetValue(VT("功能信息.逻辑Xml_") + tag, built.GetValue(VT("功能信息.逻辑Xml")));
    // The key changes here: the table name read from the data section is stored as the operation
    // table of the session section.
    tagged.SetValue(VT("会话信息.操作表名_") + tag, built.GetValue(VT("数据信息.表名")));
  }
  FTaggedParamstr = tagged.Str();
  // Set last, so an exception while a schema is being built leaves the flag false and the next
  // exchange starts over.
  FSchemasLoaded = true;
}

TVelRecordsetPtr TVipCardExchange::Exchange(const QString& Table, const QVariantMap& Values) {
  // The call below adds FTaggedParamstr to its parameters, so that string has to be filled first.
  LoadSchemas();
  return VipCardDeskImpl::CallRecord(*this, Table, Values, [this](const QVariant& session, int& rstno, QString& rststr, QVariant& rstrs) {
    // Works on a local copy, so the tagged entries go out with this call and do not stay in the
    // action's own parameters.
    TVelParameters global(GlobalParamstr());
    global.AddParamstr(FTaggedParamstr);
    Tcio_vip_special proxy(VelSuiteLocation(global));
    return proxy.ExchangeVipCard(global.Str(), RecordParamstr(), session, rstno, rststr, rstrs);
  });
}

TVelActionResult TVipCardExchange::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!VipCardDeskImpl::ReaderFree()) return arNone;
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  QVariant chosen;
  if (!VipCardDeskImpl::PickRecord(*this, "会员管理-开卡记录选择", "开卡记录选择", chosen)) return arNone;
  const TVelParameters issued(chosen);
  Tfrm_vip_card_exchange window;
  // Taken from the chosen issue record, since the old card itself is not read; btn_okClick sends
  // this serial along with the old card number.
  window.OldVipCardNo = issued.GetValue(VT("sVipCardNo")).toString();
  window.edt_sOldCardNo->setText(issued.GetValue(VT("sCardNo")).toString());
  window.edt_sType->setText(issued.GetValue(VT("sType")).toString());
  window.edt_sVipCode->setText(issued.GetValue(VT("sVipCode")).toString());
  window.edt_sVipName->setText(issued.GetValue(VT("sVipName")).toString());
  VipCardDeskImpl::Prepare(*this, table, window);
  // Comes after Prepare, which sets the query handler that FormInit uses, and after edt_sOldCardNo
  // has been filled above.
  window.FormInit(DataDicManager() ? DataDicManager()->GetItem(VT("会员管理-补卡原因")).Values() : QStringList());
  // Booking goes through Exchange instead of the plain insert used by the other windows; the
  // answer is handled the same way by CallRecord.
  window.SetOnAction([this, table](const QVariantMap& values) { return Exchange(table, values); });
  VelDialogs::ExecModal(&window);
  return result;
}
