#include "modules/trade/widgets/VipCardDesk.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "core/cio_sys_data.h"
#include "platform/devices/VelStoreDevices.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QCheckBox>
#include <QDate>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace VipCardDeskImpl {

QString VT(const char* utf8) { return QString::fromUtf8(utf8); }

QString Money(double value) { return QString::number(VelRoundMoney(value), 'f', 2); }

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
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

TVelCardDialogBase::~TVelCardDialogBase() {
  if (FVipCard) FVipCard->SetOnNewCard({});
}

void TVelCardDialogBase::Connect(const QString& SectorKey) {
  try {
    const TVelDeviceSettings devices = TVelDeviceSettings::Load();
    if (SectorKey.isEmpty() || devices.CardReader.trimmed().isEmpty()) throw EVelError(VT("连接读卡器失败。"));
    FVipCard = std::make_unique<TVelMekVipCard>(SectorKey, VelCardReaderDriver(devices.CardReader));
    FVipCard->Initialize();
    FVipCard->SetOnNewCard([this](TVelRFM1Card*) { NewCard(); });
    SetStatus(VT("已连接读卡器"), true);
  } catch (const std::exception& e) {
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

bool TVelCardDialogBase::ReadCard() {
  if (!FVipCard) return false;
  try {
    std::uint32_t serial = 0;
    if (!FVipCard->GetCardNo(serial)) return false;
    QString text;
    if (!FVipCard->ReadValue(serial, text)) return false;
    FVipCard->Beep();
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

bool TVelCardDialogBase::SameCardPresent() {
  std::uint32_t serial = 0;
  bool found = false;
  try {
    found = FVipCard && FVipCard->GetCardNo(serial);
  } catch (const std::exception&) {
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

bool TVelCardDialogBase::WriteCard() {
  try {
    if (!FVipCard || !FVipCard->SaveValue(VipCardNo, CardInfo.Text())) throw EVelError(VT("会员卡写入失败。"));
    FVipCard->Beep();
  } catch (const std::exception& e) {
    SetStatus(QString::fromUtf8(e.what()), false);
    VelDialogs::ShowError(QString::fromUtf8(e.what()));
    return false;
  }
  accept();
  return true;
}

TVelRecordsetPtr TVelCardDialogBase::Query(const QString& Operation, const QVariantMap& Values) const {
  return FOnQuery ? FOnQuery(Operation, Values) : nullptr;
}

// ---- 充值 ------------------------------------------------------------------------

Tfrm_vip_card_charge::Tfrm_vip_card_charge(QWidget* Parent) : TVelCardDialogBase(VT("充值"), Parent) {
  setObjectName(VT("frm_vip_card_charge"));
  AddCardFields(VT("卡余额"), VT("积分"));
  flt_mCharge = AddEdit(VT("充值金额"), false);
  flt_mCharge->setEnabled(false);
}

void Tfrm_vip_card_charge::ClearCard() {
  VipCardNo = 0;
  CardInfo = TVelMekVipCardInfo();
  FWritten = false;
  for (QLineEdit* e : {edt_sVipName, edt_sVipCode, edt_sCardNo, flt_mAmt, flt_credits, prp_sType}) e->clear();
  flt_mCharge->setEnabled(false);
}

void Tfrm_vip_card_charge::NewCard() {
  if (!ReadCard()) return;
  // A new card: a record written for the one before does not carry over.
  FWritten = false;
  const TVelRecordsetPtr black = Query(VT("会员卡验证"), {{VT("sVipCardNo"), QString::number(VipCardNo)}});
  if (black && !black->IsEmpty()) {
    VelDialogs::ShowInfo(VT("该会员卡已被列入会员卡黑名单，无法使用。"));
    ClearCard();
    return;
  }
  ShowCard();
  SetStatus(VT("成功读取会员卡信息"), true);
  flt_mCharge->setEnabled(true);
  flt_mCharge->setFocus();
}

void Tfrm_vip_card_charge::btn_okClick() {
  const QString typed = flt_mCharge->text().trimmed();
  if (!FWritten) {
    if (typed.isEmpty()) {
      VelDialogs::ShowInfo(VT("充值金额不能为空。"));
      return;
    }
    if (!(VelRoundMoney(typed.toDouble()) > 0)) {
      VelDialogs::ShowInfo(VT("充值金额必须为正数"));
      return;
    }
  }
  if (VipCardNo == 0) {
    VelDialogs::ShowInfo(VT(VipCardDeskImpl::kPlaceCard));
    return;
  }
  if (!SameCardPresent()) return;
  if (!FWritten) {
    const TVelRecordsetPtr stored =
        FOnAction ? FOnAction({{VT("sCardNo"), CardInfo.CardNo()}, {VT("sVipCode"), CardInfo.UserCode()}, {VT("sVipName"), CardInfo.UserName()},
                               {VT("sType"), CardInfo.CardType()}, {VT("mAmt"), VelRoundMoney(typed.toDouble())}})
                  : nullptr;
    if (!stored) return;
    FWritten = true;
    // The balance the business server booked, not the card's sum.
    FStoredBalance = VipCardDeskImpl::FieldNumber(stored, VT("vip_card_log_mCardRemain"));
  }
  CardInfo.SetBalance(FStoredBalance);
  if (WriteCard()) flt_mAmt->setText(Money(FStoredBalance));
}

// ---- 会员卡余额同步 --------------------------------------------------------------

Tfrm_vip_card_sync::Tfrm_vip_card_sync(QWidget* Parent) : TVelCardDialogBase(VT("会员卡余额同步"), Parent) {
  setObjectName(VT("frm_vip_card_sync"));
  AddCardFields(VT("卡中余额"), VT("卡中积分"));
  flt_mDBAmt = AddEdit(VT("系统中余额"), true);
  flt_nDBCredits = AddEdit(VT("系统中积分"), true);
  chk_SyncAmt = new QCheckBox(VT("同步金额余额"), this);
  chk_SyncCredits = new QCheckBox(VT("同步积分"), this);
  FForm->addRow(chk_SyncAmt);
  FForm->addRow(chk_SyncCredits);
}

void Tfrm_vip_card_sync::NewCard() {
  if (!ReadCard()) return;
  if (CardInfo.CardNo().compare(CardNo, Qt::CaseInsensitive) != 0) {
    VelDialogs::ShowInfo(VT("请放置卡号为 %1 的会员卡.").arg(CardNo));
    VipCardNo = 0;
    return;
  }
  ShowCard();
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
  if (VipCardNo == 0) {
    VelDialogs::ShowInfo(VT(VipCardDeskImpl::kPlaceCard));
    return;
  }
  if (!SameCardPresent()) return;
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
  VelDialogs::ShowInfo(VT("读卡器已经被“%1”所占用，请先关闭功能“%1”").arg(owner));
  return false;
}

// A query of the action's function on its table.
TVelRecordsetPtr ActionQuery(TVelActionButton& action, const QString& table, const QString& operation, const QVariantMap& values) {
  TVelParameters session;
  session.SetValue(VT("会话信息.操作名称"), operation);
  session.SetValue(VT("会话信息.操作表名"), table);
  for (auto it = values.cbegin(); it != values.cend(); ++it) session.SetValue(it.key(), it.value());
  Tcio_sys_data proxy(VelSuiteLocation(TVelParameters(action.GlobalParamstr())));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(action.GlobalParamstr(), TVelParameters().Str(), session.Str(), rstno, rststr, rstrs) == 0) return nullptr;
  TVelRecordsetPtr rs = VarToRecordset(rstrs);
  return rs ? rs : TVelRecordset::Create();
}

// Opens the window's reader with the suite's card key and lets it query
// as the action's function.
void Prepare(TVelActionButton& action, const QString& table, TVelCardDialogBase& window) {
  window.SetOnQuery([&action, table](const QString& operation, const QVariantMap& values) {
    return ActionQuery(action, table, operation, values);
  });
  const TVelRecordsetPtr key = ActionQuery(action, table, VT("会员卡密钥"), {});
  QString sectorKey;
  if (key && !key->IsEmpty()) {
    key->First();
    sectorKey = key->AsString(VT("sKey"));
  }
  window.Connect(sectorKey);
}

}  // namespace VipCardDeskImpl

TVelActionResult TVipCardCharge::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!VipCardDeskImpl::ReaderFree()) return arNone;
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  Tfrm_vip_card_charge window;
  VipCardDeskImpl::Prepare(*this, table, window);
  window.SetOnAction([this, table](const QVariantMap& values) -> TVelRecordsetPtr {
    SessionParam.Clear();
    SessionParam.SetValue(VT("会话信息.操作名称"), VT("增加"));
    SessionParam.SetValue(VT("会话信息.操作表名"), table);
    SessionParam.SetValue(VT("dTrxDate"), QDate::currentDate().toString(VT("yyyy-MM-dd")));
    for (auto it = values.cbegin(); it != values.cend(); ++it) SessionParam.SetValue(it.key(), it.value());
    Tcio_sys_data proxy(VelSuiteLocation(GlobalParam));
    if (proxy.insert(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return nullptr;
    AddToRepository(rstrs);
    TVelRecordsetPtr stored = VarToRecordset(rstrs);
    return stored ? stored : TVelRecordset::Create();
  });
  VelDialogs::ExecModal(&window);
  return result;
}

TVelActionResult TVipCardSync::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  if (!VipCardDeskImpl::ReaderFree()) return arNone;
  const QString table = VelRecordActionTable(FFunctionSchema, GlobalParam, SessionParam);
  const TVelParameters row(GetCurrentRecordParamStr(QString()));
  Tfrm_vip_card_sync window;
  window.CardNo = row.GetValue(table + VT("_sCardNo")).toString().trimmed();
  VipCardDeskImpl::Prepare(*this, table, window);
  VelDialogs::ExecModal(&window);
  return result;
}
