/*
 * Runs a shop till's sale window: it collects product lines, identifies the member by card or
 * typed number, takes payment and prints the receipt. Enter in the two entry boxes, the window's
 * keys and the buttons lead to the same handlers, which work on the line set FLines and then
 * refresh grid, totals and buttons. FSessionParam is the shared parameter set: queries, the
 * header, payment amounts and card figures go into it, and the receipt reads the member's balance
 * back from it. FormInit must run before lines can be handled, because it creates FLines. A sale
 * ends in ResetSale, after payment, suspension or cancelling.
 */
#include "modules/trade/widgets/CsmFrontCashier_frm.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "core/cio_csm_special.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_voucher.h"
#include "definitions/VelFunctionSchema.h"
#include "modules/trade/VelEscPosWriter.h"
#include "modules/trade/VelSaleLines.h"
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"
#include "modules/trade/widgets/CsmTillDialogs.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelStoreDevices.h"
#include "platform/dialogs/VelDialogs.h"
#include "platform/report/VelRptPrepared.h"
#include "reports/widgets/VelReport.h"
#include "runtime/widgets/VelLookupProvider.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QDate>
#include <QtNumeric>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QVBoxLayout>

namespace CsmFrontCashierImpl {

// Literals are read as UTF-8, which the Chinese texts need; they serve both as captions and as
// query, parameter and field names, so changing one may change a lookup.
QString CsmT(const char* utf8) { return QString::fromUtf8(utf8); }

// The look-up that offers the products of one entry when it matches several.
const char* const kProductChoice = "零售管理-商品选择";

// A literal of SQL text: quoted, inner quotes doubled.
QString Quoted(const QString& Text) { return QLatin1Char('\'') + QString(Text).replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\''); }

}  // namespace CsmFrontCashierImpl

using namespace CsmFrontCashierImpl;

// Builds the widgets only; the recordset, the lines and the reader come later in FormInit. The
// keys named in the button captions are handled in keyPressEvent, so a caption and its case there
// must be changed together.
TfrmCsmFrontCashier::TfrmCsmFrontCashier(QWidget* AOwner, bool IsMdiChild) : TfrmCsmTill(AOwner, IsMdiChild) {
  setObjectName(CsmT("frmCsmFrontCashier"));
  setWindowTitle(CsmT("前台收银"));
  auto* outer = new QVBoxLayout(this);
  edt_sCardNo = MakeEdit("edt_sCardNo", false);
  edt_sVipName = MakeEdit("edt_sVipName", true);
  dat_dTrxDate = MakeEdit("dat_dTrxDate", true);
  edt_mBalance = MakeEdit("edt_mBalance", true);
  edt_nCredits = MakeEdit("edt_nCredits", true);
  outer->addLayout(MakeHead({{"会员卡号[F11]", edt_sCardNo}, {"会员姓名", edt_sVipName}, {"会员卡积分", edt_nCredits}, {"销售日期", dat_dTrxDate}}));
  // The balance box is not part of the head layout and stays hidden, yet the card and member
  // handlers keep filling it.
  edt_mBalance->hide();
  pnl_status = new QLabel(this);
  pnl_status->setObjectName(CsmT("pnl_status"));
  outer->addWidget(pnl_status);
  edt_sBarCode = MakeEdit("edt_sBarCode", false);
  MakeBody(outer, edt_sBarCode, "商品条码[F12]");
  auto* buttons = new QHBoxLayout;
  btn_Cancel = MakeButton(buttons, "btn_Cancel", "取消交易[ESC]", [this] { CancelSale(); });
  btn_Delete = MakeButton(buttons, "btn_Delete", "删除[DEL]", [this] { DeleteLine(); });
  btn_Qty = MakeButton(buttons, "btn_Qty", "数量[F2]", [this] { EditLine(); });
  btn_Rest = MakeButton(buttons, "btn_Rest", "挂单[F3]", [this] { Suspend(); });
  btn_Fetch = MakeButton(buttons, "btn_Fetch", "取单[F4]", [this] { Fetch(); });
  btn_Print = MakeButton(buttons, "btn_Print", "票据补打[F5]", [this] { Reprint(); });
  btn_OK = MakeButton(buttons, "btn_OK", "结账[F10]", [this] { Checkout(); });
  outer->addLayout(buttons);

  // The filter lets the window see Enter and its own keys before the two line edits use them for
  // text editing.
  edt_sBarCode->installEventFilter(this);
  edt_sCardNo->installEventFilter(this);
}

// The card callbacks capture this window, so they are emptied before its members go. The shared
// reader ownership is cleared only if this window took it; otherwise another window's claim would
// be lost.
TfrmCsmFrontCashier::~TfrmCsmFrontCashier() {
  if (FVipCard) {
    FVipCard->SetOnNewCard({});
    FVipCard->SetOnCardRemoved({});
  }
  if (FOwnsReader) VelReaderOwner().clear();
}

// Prepares the till in a fixed order: base form, empty sale recordset, key fields, line set,
// reset, then the reader. Only a failing base form makes it return false; a reader problem ends up
// as red text in the status label.
bool TfrmCsmFrontCashier::FormInit() {
  if (!TVelForm::FormInit()) return false;
  const TVelRecordsetPtr empty = InitTill();
  dat_dTrxDate->setText(QDate::currentDate().toString(CsmT("yyyy-MM-dd")));
  // The key fields: the alternate keys of the sale's data that are lines.
  QStringList keys;
  // An element counts as a key only if the recordset really has its full name as a field; what is
  // stored is the shorter field name, which is what TVelSaleLines receives here.
  if (FFunctionSchema->Datas().Count() > 0) {
    const TVelDataInfo* data = FFunctionSchema->Datas().Default();
    for (int i = 0; i < data->ElementCount(); ++i)
      if (data->Element(i)->IsAK() && empty->HasField(data->Element(i)->FullName())) keys << data->Element(i)->FieldName();
  }
  FLines = std::make_unique<TVelSaleLines>(empty, FTableName, keys);
  // Comes after FLines is created, so the new line set is cleared, shown and totalled along with
  // the boxes.
  ResetSale();

  // The reader, with the suite's card key; a till works on without one.
  try {
    TVelParameters keySession;
    TVelRecordsetPtr key;
    Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
    proxy.SetSilenceMode(true);
    keySession.SetValue(CsmT("会话信息.操作名称"), CsmT("会员卡密钥"));
    int rstno = 0;
    QString rststr;
    QVariant rstrs;
    // From here to the end of the block each missing piece (answer, key row, reader setting) is
    // thrown as an error, so that a single handler reports them all and the till carries on.
    if (proxy.query(GlobalParamstr(), FRecordParam.Str(), keySession.Str(), rstno, rststr, rstrs) == 0) throw EVelError(rststr);
    key = VarToRecordset(rstrs);
    if (!key || key->IsEmpty()) throw EVelError(CsmT("连接读卡器失败。"));
    key->First();
    const TVelDeviceSettings devices = TVelDeviceSettings::Load();
    if (devices.CardReader.trimmed().isEmpty()) throw EVelError(CsmT("连接读卡器失败。"));
    FVipCard = std::make_unique<TVelMekVipCard>(key->AsString(CsmT("sKey")), VelCardReaderDriver(devices.CardReader));
    // The handlers are attached before Initialize, so a card event raised from then on already
    // finds them.
    AttachCard();
    FVipCard->Initialize();
    // Ownership is claimed only once Initialize has returned without an exception. If it throws,
    // FVipCard still exists, so a non-null pointer does not mean a working reader; Checkout
    // therefore also asks Connected().
    VelReaderOwner() = FFunction;
    FOwnsReader = true;
  } catch (const std::exception& e) {
    pnl_status->setStyleSheet(CsmT("color: red"));
    pnl_status->setText(QString::fromUtf8(e.what()));
  }
  edt_sBarCode->setFocus();
  return true;
}

// Maps an action's name to the method that the matching button calls. An unknown name yields a
// null member pointer from the hash, and the false result tells the caller that nothing ran.
bool TfrmCsmFrontCashier::InvokeAction(const QString& Action) {
  const QHash<QString, void (TfrmCsmFrontCashier::*)()> actions{
      {CsmT("结账"), &TfrmCsmFrontCashier::Checkout}, {CsmT("挂单"), &TfrmCsmFrontCashier::Suspend},
      {CsmT("取单"), &TfrmCsmFrontCashier::Fetch},    {CsmT("票据补打"), &TfrmCsmFrontCashier::Reprint}};
  const auto run = actions.value(Action);
  if (!run) return false;
  (this->*run)();
  return true;
}

// ---- lines ----------------------------------------------------------------------

void TfrmCsmFrontCashier::ProductEntry() {
  // Turns the typed or scanned text into sale lines. The query may return no row, one row or
  // several; chosen collects the row numbers to add, and a return before the end leaves the text
  // in the box.
  const QString text = edt_sBarCode->text().trimmed();
  if (text.isEmpty()) return;
  // The same text is passed as bar code and as item code, so the query can match the entry against
  // either.
  FSessionParam.SetValue(CsmT("sBarCode"), text);
  FSessionParam.SetValue(CsmT("sItemCode"), text);
  TVelRecordsetPtr rows;
  if (!Query(CsmT("商品选择"), FSessionParam, rows)) return;
  if (rows->IsEmpty()) {
    VelDialogs::ShowInfo(CsmT("商品条码不存在。"));
    edt_sBarCode->selectAll();
    edt_sBarCode->setFocus();
    return;
  }
  QVector<int> chosen;
  if (rows->RecordCount() == 1) {
    chosen << 0;
  } else {
    // Several match: the look-up window of the product choice offers them
    // (its grid, with the tick column); the ticked ones are added.
    QStringList codes;
    // Each item code becomes an SQL literal for the IN list: the codes A1 and B'2 give IN ('A1',
    // 'B''2'). Without the doubled quote the second code would end its literal early.
    for (int row = 0; row < rows->RecordCount(); ++row) codes << Quoted(rows->TextAt(row, rows->FieldIndex(CsmT("sItemCode"))));
    TVelLookupProvider lookup;
    lookup.SetGlobalParamstr(GlobalParamstr());
    lookup.SetAlwaysShowDialog(true);
    TVelRecordsetPtr picked;
    if (!lookup.Lookup(CsmT("商品选择"), CsmT(kProductChoice), QString(), CsmT("bas_product.sCode IN (%1)").arg(codes.join(CsmT(", "))), true,
                       picked) ||
        !picked)
      return;
    // The look-up returns its own recordset, in which the code is called sCode, so the ticked
    // products are traced back to the query's rows through sItemCode. The prices and flags AddItem
    // needs are then taken from those rows.
    QSet<QString> pickedCodes;
    const int code = picked->FieldIndex(CsmT("sCode"));
    for (int row = 0; code >= 0 && row < picked->RecordCount(); ++row) pickedCodes.insert(picked->TextAt(row, code));
    for (int row = 0; row < rows->RecordCount(); ++row)
      if (pickedCodes.contains(rows->TextAt(row, rows->FieldIndex(CsmT("sItemCode"))))) chosen << row;
  }
  const QStringList fields = rows->FieldNames();
  // The map is reused for all chosen rows. That is sound because each pass overwrites every field
  // of the row, so nothing of the previous product remains.
  QVariantMap product;
  for (int row : chosen) {
    for (int f = 0; f < fields.size(); ++f) product.insert(fields[f], rows->ValueAt(row, f));
    AddItem(product);
  }
  // The box is emptied and refocused for the next scan, whether or not AddItem took the product.
  edt_sBarCode->clear();
  edt_sBarCode->setFocus();
  ShowLines();
  CalcTotals();
  UpdateActions();
}

// Adds one product, given as a map from field name to value. Cancelling the lot and serial dialog,
// or getting no usable weight, returns before FLines is touched, so no half-filled line is left
// behind.
void TfrmCsmFrontCashier::AddItem(const QVariantMap& Product) {
  QString rotno, serial;
  if (Product.value(CsmT("sSerialNoMgr")).toString().trimmed() == CsmT("是") && !InputLotAndSerial(true, rotno, serial, this)) return;
  // The member price applies as soon as the card number box holds text at the moment of adding.
  // With a retail price of 10 and a member price of 9, an empty box gives 10 and a filled one
  // gives 9.
  const double price = (edt_sCardNo->text().trimmed().isEmpty() ? Product.value(CsmT("nRetailPrice")) : Product.value(CsmT("nVipPrice"))).toDouble();
  QVariantMap values = Product;
  values.insert(CsmT("sRotno"), rotno);
  values.insert(CsmT("sSerialNo"), serial);
  if (Product.value(CsmT("sWeighed")).toString().trimmed() == CsmT("是")) {
    // Sold by weight: the scale's stable reading is the new line's quantity.
    double kg = qQNaN();
    try {
      const TVelDeviceSettings devices = TVelDeviceSettings::Load();
      // With no scale configured the weight stays NaN and ends in the same message as a scale that
      // fails.
      if (!devices.Scale.trimmed().isEmpty()) {
        TVelDevicePort port(VelScaleName, devices.Scale);
        kg = TVelScale(port).ReadStableWeight(2000);
      }
    } catch (const EVelError&) {
      kg = qQNaN();
    }
    // NaN has to be tested for by itself, because the comparison kg <= 0 is false for NaN and
    // would let it through as a quantity.
    if (qIsNaN(kg) || kg <= 0) {
      VelDialogs::ShowInfo(CsmT("电子秤没有返回稳定的读数。"));
      return;
    }
    FLines->AddWeighed(values, price, kg);
  } else {
    FLines->Add(values, price);
  }
  ShowOnDisplay(TVelCustomerDisplay::dlPrice, price);
}

// Opens the customer display for this one value and shows a device error in the status label
// rather than in a dialog, so a faulty display does not interrupt the sale. Without a configured
// display it does nothing.
void TfrmCsmFrontCashier::ShowOnDisplay(int Lamp, double Value) {
  try {
    const TVelDeviceSettings devices = TVelDeviceSettings::Load();
    if (devices.CustomerDisplay.trimmed().isEmpty()) return;
    TVelDevicePort port(VelCustomerDisplayName, devices.CustomerDisplay);
    TVelCustomerDisplay(port).Show(TVelCustomerDisplay::TLamp(Lamp), Value);
  } catch (const EVelError& e) {
    pnl_status->setStyleSheet(CsmT("color: red"));
    pnl_status->setText(e.Message());
  }
}

// Must run after each change in the number of lines: Checkout, Suspend and EditLine test these
// buttons' enabled state to decide whether they may run, also when started by a key.
void TfrmCsmFrontCashier::UpdateActions() {
  const bool rows = FLines && FLines->Count() > 0;
  btn_OK->setEnabled(rows);
  btn_Rest->setEnabled(rows);
  btn_Qty->setEnabled(rows && CurrentRow() >= 0);
  btn_Delete->setEnabled(rows && CurrentRow() >= 0);
}

void TfrmCsmFrontCashier::EditLine() {
  const int row = CurrentRow();
  // F2 arrives here without passing the button, so its enabled state is checked as well as the
  // row.
  if (row < 0 || !btn_Qty->isEnabled()) return;
  TfrmLineEdit dialog(this);
  dialog.Load(FLines->Recordset(), FTableName, row);
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
  // All four values of the dialog are handed over together; FLines works out the line from them,
  // and the grid and totals are then read anew.
  FLines->EditLine(row, dialog.flt_nQty->value(), dialog.flt_nDiscount->value(), dialog.flt_nActualPrice->value(),
                   dialog.flt_mDiscountAmt->value());
  ShowLines();
  CalcTotals();
}

void TfrmCsmFrontCashier::DeleteLine() {
  const int row = CurrentRow();
  if (row < 0) return;
  FLines->DeleteLine(row);
  ShowLines();
  CalcTotals();
  UpdateActions();
}

// Escape leads here too, so the question guards a sale in progress against a stray key press.
void TfrmCsmFrontCashier::CancelSale() {
  if (VelDialogs::MessageBox(CsmT("是否确定需要取消当前交易？"), CsmT("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  ResetSale();
}

// Returns the window to an empty new sale. FVoucherId of -1 marks a sale with no stored voucher;
// Suspend takes only a positive id as an existing one. FLines is tested because it is created
// later than the window itself.
void TfrmCsmFrontCashier::ResetSale() {
  FVoucherId = -1;
  FVipCode.clear();
  FVipCardType.clear();
  edt_sCardNo->clear();
  edt_sVipName->clear();
  edt_sBarCode->clear();
  edt_mBalance->clear();
  edt_nCredits->clear();
  if (FLines) FLines->Clear();
  ShowLines();
  edt_sBarCode->setFocus();
  CalcTotals();
  UpdateActions();
}

// ---- the member ---------------------------------------------------------------

void TfrmCsmFrontCashier::CardNumberLookup() {
  // Looks the member up by a typed number. The shared parameters are cleared first so that values
  // from earlier steps do not go along with this query.
  FSessionParam.Clear();
  FSessionParam.SetValue(CsmT("sCardNo"), edt_sCardNo->text().trimmed());
  TVelRecordsetPtr rows;
  if (!Query(CsmT("会员卡选择"), FSessionParam, rows)) return;
  rows->First();
  // Collects the reason for turning the number down, so that an unknown and a cancelled card share
  // one exit. On that exit the member fields stay as they were and the number is selected for
  // retyping.
  QString refusal;
  if (rows->Eof())
    refusal = CsmT("不存在的会员卡号。");
  else if (rows->AsString(CsmT("sValidFlag")).trimmed() == CsmT("否"))
    refusal = CsmT("当前会员卡已经被注销。");
  if (!refusal.isEmpty()) {
    VelDialogs::ShowInfo(refusal);
    edt_sCardNo->selectAll();
    edt_sCardNo->setFocus();
    return;
  }
  FVipCode = rows->AsString(CsmT("sVipCode"));
  // Trimmed because Checkout compares the type exactly when it decides whether card payment is
  // allowed.
  FVipCardType = rows->AsString(CsmT("sType")).trimmed();
  edt_sVipName->setText(rows->AsString(CsmT("sVipName")));
  edt_nCredits->setText(VelPlainNumber(rows->AsFloat(CsmT("nCredits"))));
  edt_mBalance->setText(VelPlainNumber(rows->AsFloat(CsmT("mCardRemain"))));
  edt_sBarCode->setFocus();
}

// Routes the reader's events to this window. Checkout pairs it with DetachCard, since the payment
// dialogs use the same card object meanwhile. Without a reader both do nothing.
void TfrmCsmFrontCashier::AttachCard() {
  if (!FVipCard) return;
  FVipCard->SetOnNewCard([this](TVelRFM1Card*) { CardInserted(); });
  FVipCard->SetOnCardRemoved([this](TVelRFM1Card*) { CardRemoved(); });
}

void TfrmCsmFrontCashier::DetachCard() {
  if (!FVipCard) return;
  FVipCard->SetOnNewCard({});
  FVipCard->SetOnCardRemoved({});
}

// Takes the member from the card itself: serial, then stored text, then the fields parsed from
// that text. The two queries that follow only check the chip and fetch the card type; name,
// balance and credits shown are the card's own.
void TfrmCsmFrontCashier::CardInserted() {
  std::uint32_t serial = 0;
  QString text;
  if (!FVipCard->GetCardNo(serial) || !FVipCard->ReadValue(serial, text)) return;
  // The serial is kept because Checkout hands it to the payment dialog and later writes the new
  // figures to the card under it.
  FVipCardNo = serial;
  try {
    FVipCardInfo.SetText(text);
  } catch (const EVelError& e) {
    pnl_status->setStyleSheet(CsmT("color: red"));
    pnl_status->setText(e.Message());
    return;
  }
  FVipCard->Beep();
  edt_sCardNo->setText(FVipCardInfo.CardNo());
  edt_mBalance->setText(VelPlainNumber(FVipCardInfo.Balance()));
  edt_nCredits->setText(VelPlainNumber(FVipCardInfo.Credits()));
  FVipCode = FVipCardInfo.UserCode();
  edt_sVipName->setText(FVipCardInfo.UserName());
  // The account's card type decides a card payment; a blacklisted chip is refused.
  TVelParameters check;
  check.SetValue(CsmT("sVipCardNo"), QString::number(FVipCardNo));
  TVelRecordsetPtr rows;
  // A returned row means the chip is on the blacklist. The boxes were already filled, so they are
  // emptied again before leaving.
  if (Query(CsmT("会员卡验证"), check, rows) && !rows->IsEmpty()) {
    VelDialogs::ShowInfo(CsmT("该会员卡已被列入会员卡黑名单，无法使用。"));
    ClearCardBoxes();
    return;
  }
  TVelParameters select;
  select.SetValue(CsmT("sCardNo"), FVipCardInfo.CardNo());
  // The card type comes from the account and not from the chip's text; until it is known, Checkout
  // does not offer card payment for a freshly reset window.
  if (Query(CsmT("会员卡选择"), select, rows) && !rows->IsEmpty()) {
    rows->First();
    FVipCardType = rows->AsString(CsmT("sType")).trimmed();
  }
}

void TfrmCsmFrontCashier::CardRemoved() { ClearCardBoxes(); }

// Emptying the card boxes forgets the member and the card type as well.
void TfrmCsmFrontCashier::ClearCardBoxes() {
  edt_sCardNo->clear();
  edt_sVipName->clear();
  edt_mBalance->clear();
  edt_nCredits->clear();
  FVipCode.clear();
  FVipCardType.clear();
  // An empty card info also has an empty card number, which is what makes Checkout skip writing to
  // the card.
  FVipCardInfo = TVelMekVipCardInfo();
}

// ---- checkout, suspend, fetch, reprint -------------------------------------------

void TfrmCsmFrontCashier::FillSaleHeader() { FillHeader(FVoucherId, edt_sCardNo->text().trimmed(), FVipCode, edt_sVipName->text()); }

// Copies the account's fields into FSessionParam under their names plus the suffix, so mCardRemain
// becomes mCardRemain_Before or mCardRemain_After. Checkout calls it on both sides of the payment
// to keep the two states apart.
bool TfrmCsmFrontCashier::QueryCardInfo(const QString& Suffix) {
  TVelParameters session;
  session.SetValue(CsmT("sCardNo"), edt_sCardNo->text().trimmed());
  TVelRecordsetPtr rows;
  if (!Query(CsmT("会员卡信息"), session, rows)) return false;
  rows->First();
  // With no matching account each field is still set, to an empty text, so values of an earlier
  // sale do not linger under the same names.
  for (const QString& f : rows->FieldNames()) FSessionParam.SetValue(f + Suffix, rows->Eof() ? QVariant(QString()) : rows->Value(f));
  return true;
}

// Stores the sale as suspended and empties the window. When the question is declined or Save
// returns 0, the lines stay on the screen.
void TfrmCsmFrontCashier::Suspend() {
  if (!btn_Rest->isEnabled()) return;
  if (VelDialogs::MessageBox(CsmT("是否确定需要进行挂单处理？"), CsmT("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  FillSaleHeader();
  // A positive id means the sale was fetched before, so the operation is named as a change to that
  // voucher; this follows FillSaleHeader, which prepares the header values.
  if (FVoucherId > 0) FSessionParam.SetValue(CsmT("会话信息.操作名称"), CsmT("修改"));
  FSessionParam.SetValue(CsmT("sStatus"), CsmT("挂单"));
  Tcio_sys_voucher proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.Save(GlobalParamstr(), VarFromRecordset(FLines->LinesRecordset()), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  ResetSale();
}

// Lets the user pick one stored sale and returns it as a recordset of its own with exactly one
// row, or null when there is none or the choice is cancelled. The position in the list box is used
// directly as the row number, so the list must keep the order of the rows.
TVelRecordsetPtr TfrmCsmFrontCashier::ChooseSale(const QString& Suffix) {
  const TVelRecordsetPtr rows = VelCompanionRows(GlobalParamstr(), FFunction + Suffix);
  if (!rows) return nullptr;
  if (rows->IsEmpty()) {
    VelDialogs::ShowInfo(CsmT("没有可以选择的销售单。"));
    return nullptr;
  }
  TfrmSaleChoice dialog(rows, FTableName, this);
  if (VelDialogs::ExecModal(&dialog) != mrOk || dialog.lst_Sales->currentRow() < 0) return nullptr;
  TVelRecordsetPtr chosen = rows->CloneStructure();
  QVariantList values;
  for (int f = 0; f < rows->FieldCount(); ++f) values << rows->ValueAt(dialog.lst_Sales->currentRow(), f);
  chosen->AppendRecord(values);
  chosen->First();
  return chosen;
}

void TfrmCsmFrontCashier::Fetch() {
  const TVelRecordsetPtr sale = ChooseSale(CsmT("-取单"));
  if (!sale) return;
  // The window is emptied only after a sale has been chosen, so cancelling the choice keeps the
  // current lines.
  ResetSale();
  TVelParameters session;
  // Both place markers are filled by one arg call with two values, so a percent sign inside the
  // voucher number is not taken for a marker.
  session.SetValue(CsmT("wherestr"), CsmT("WHERE %1.sVocno = %2").arg(FTableName, VelSqlQuoted(sale->AsString(FTableName + CsmT("_sVocno")))));
  TVelRecordsetPtr rows;
  if (!Query(CsmT("明细查询"), session, rows)) return;
  // Set after ResetSale, which puts it back to -1, and after the query succeeded. From then on
  // suspending the sale changes this voucher.
  FVoucherId = sale->AsInteger(FTableName + CsmT("_vid"));
  const TVelRecordsetPtr& lines = FLines->Recordset();
  const QStringList fields = rows->FieldNames();
  for (int row = 0; row < rows->RecordCount(); ++row) {
    lines->Append();
    for (int f = 0; f < fields.size(); ++f) {
      // Fields are matched by name, and those the line recordset lacks are skipped, so the query
      // may return more columns than the lines hold.
      const int at = lines->FieldIndex(fields[f]);
      if (at >= 0) lines->SetValue(at, rows->ValueAt(row, f));
    }
    lines->Post();
  }
  // The rows were appended straight to the recordset, past FLines' own adding methods, so its
  // index has to be rebuilt before lines are shown or totalled.
  FLines->Reindex();
  ShowLines();
  CalcTotals();
  UpdateActions();
}

// Takes payment and books the sale: payment dialog, header and amounts, account figures before,
// Pay, card update, figures after, receipt, reset. A return up to and including Pay leaves the
// lines in the window, so the cashier can try again.
void TfrmCsmFrontCashier::Checkout() {
  if (!btn_OK->isEnabled()) return;
  DetachCard();
  // The destructor reattaches the window's card handlers on each way out, exceptions included. It
  // is declared before the dialog and is therefore destroyed after it, so the dialog is gone when
  // the window listens again.
  struct TReattach {
    TfrmCsmFrontCashier* Window;
    ~TReattach() { Window->AttachCard(); }
  } reattach{this};

  ShowOnDisplay(TVelCustomerDisplay::dlTotal, FLines->TotalDisAmt());
  TfrmCsmFrontCashierPay dialog(this);
  dialog.SetAmount(FLines->TotalDisAmt());
  // Paying by card needs both a card number and an account of the stored-value type; a member with
  // another card type can only use the other means.
  dialog.SetCardPayment(!edt_sCardNo->text().trimmed().isEmpty() && FVipCardType == CsmT("储值卡"));
  dialog.CardNo = FVipCardInfo.CardNo();
  dialog.VipCardNo = FVipCardNo;
  dialog.VipCard = FVipCard.get();
  dialog.FunctionSchema = FFunctionSchema.get();
  dialog.GlobalParamstr = GlobalParamstr();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;

  FillSaleHeader();
  const TVelPaymentSplit& split = dialog.Split();
  const auto money = [](double v) { return VelRoundMoney(v); };
  FSessionParam.SetValue(CsmT("sSalesman"), dialog.Salesman());
  FSessionParam.SetValue(CsmT("mPayByCash"), money(split.Value(TVelPaymentSplit::pmCash)));
  FSessionParam.SetValue(CsmT("mPayByBank"), money(split.Value(TVelPaymentSplit::pmBank)));
  FSessionParam.SetValue(CsmT("mPayByCard"), money(split.Value(TVelPaymentSplit::pmCard)));
  FSessionParam.SetValue(CsmT("mPayByCheque"), money(split.Value(TVelPaymentSplit::pmCheque)));
  FSessionParam.SetValue(CsmT("mPayByCoupon"), money(split.Value(TVelPaymentSplit::pmCoupon)));
  FSessionParam.SetValue(CsmT("mPayByCredit"), money(split.Value(TVelPaymentSplit::pmCredit)));
  FSessionParam.SetValue(CsmT("mTrunc"), money(split.Value(TVelPaymentSplit::pmTrunc)));
  // A negative difference is stored as 0: with 100 due and 120 paid the change is 20, and an
  // amount short of the sum gives no change.
  const double change = split.Change() > 0 ? money(split.Change()) : 0.0;
  FSessionParam.SetValue(CsmT("mChange"), change);
  FSessionParam.SetValue(CsmT("mTotalDisAmt"), FLines->TotalDisAmt());
  FSessionParam.SetValue(CsmT("sStore"), edt_sStore->text());
  FSessionParam.SetValue(CsmT("sStatus"), CsmT("完成"));
  FSessionParam.SetValue(CsmT("会话信息.数据字典字符串"), CsmT("收银管理-销售人员=") + dialog.Salesman());
  // Must come before Pay, which changes the account, and its results travel to Pay in
  // FSessionParam. If it fails, nothing has been booked yet.
  if (!QueryCardInfo(CsmT("_Before"))) return;

  Tcio_csm_special proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  // On success rstno is used further down as the number of credits to add to the card.
  if (proxy.Pay(GlobalParamstr(), VarFromRecordset(FLines->LinesRecordset()), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  TVelRecordsetPtr sale = VarToRecordset(rstrs);
  if (sale && !sale->IsEmpty()) {
    // The number and date given to the sale on booking are copied into the session parameters, so
    // later steps see the stored voucher's values.
    sale->First();
    for (const char* f : {"sCardNo", "sVocno", "dTrxDate"})
      FSessionParam.SetValue(QString::fromLatin1(f), sale->AsString(FTableName + QLatin1Char('_') + QString::fromLatin1(f)));
  }
  // The card on the reader gets the account's new figures; a failed write
  // leaves the sale booked and says how to bring the card in line.
  if (FVipCard && FVipCard->Connected() && !FVipCardInfo.CardNo().isEmpty() && FVipCard->HasCard()) {
    // Works from the figures held in FVipCardInfo, not from the account. A balance of 100.00 with
    // 30.00 paid by card becomes 70.00, and 12 credits with an rstno of 3 become 15.
    FVipCardInfo.SetBalance(VelRoundMoney(FVipCardInfo.Balance() - split.Value(TVelPaymentSplit::pmCard)));
    FVipCardInfo.SetCredits(FVipCardInfo.Credits() + rstno);
    bool written = false;
    try {
      written = FVipCard->SaveValue(FVipCardNo, FVipCardInfo.Text());
      FVipCard->Beep();
    } catch (const std::exception&) {
      written = false;
    }
    if (!written) VelDialogs::ShowWarning(CsmT("会员卡未更新，请用“会员卡余额同步”同步。"));
  }
  // Needed before printing: the receipt shows the member's balance only when this query has filled
  // mCardRemain_After.
  QueryCardInfo(CsmT("_After"));
  PrintReceipt(sale, split.Sum(), change);
  ResetSale();
}

// Prints a stored sale again, without touching the lines in the window. The query runs on a copy
// of the session parameters, so its WHERE text does not stay in the shared ones.
void TfrmCsmFrontCashier::Reprint() {
  const TVelRecordsetPtr chosen = ChooseSale(CsmT("-票据补打"));
  if (!chosen) return;
  TVelParameters session(FSessionParam.Str());
  session.SetValue(CsmT("wherestr"), CsmT("WHERE %1.sVocno = %2").arg(FTableName, VelSqlQuoted(chosen->AsString(FTableName + CsmT("_sVocno")))));
  TVelRecordsetPtr sale;
  if (!Query(CsmT("明细查询"), session, sale)) return;
  if (!sale->IsEmpty()) {
    sale->First();
    for (const char* f : {"sCardNo", "sVocno", "dTrxDate"})
      FSessionParam.SetValue(QString::fromLatin1(f), sale->AsString(FTableName + QLatin1Char('_') + QString::fromLatin1(f)));
  }
  // Balances from an earlier checkout would otherwise appear on this receipt; blanking them makes
  // PrintReceipt leave the balance line out.
  for (const char* f : {"mCardRemain_Before", "nCredits_Before", "mCardRemain_After", "nCredits_After"})
    FSessionParam.SetValue(QString::fromLatin1(f), QString());
  sale->First();
  // The amount received is the sum of the seven means, taken from the first row alone because the
  // rows are product lines of one sale; adding them over all rows would multiply the payment.
  const double paid = sale->IsEmpty() ? 0.0
                                      : sale->AsFloat(FTableName + CsmT("_mPayByCash")) + sale->AsFloat(FTableName + CsmT("_mPayByBank")) +
                                            sale->AsFloat(FTableName + CsmT("_mPayByCard")) + sale->AsFloat(FTableName + CsmT("_mPayByCheque")) +
                                            sale->AsFloat(FTableName + CsmT("_mPayByCoupon")) + sale->AsFloat(FTableName + CsmT("_mPayByCredit")) +
                                            sale->AsFloat(FTableName + CsmT("_mTrunc"));
  PrintReceipt(sale, paid, sale->IsEmpty() ? 0.0 : sale->AsFloat(FTableName + CsmT("_mChange")));
}

namespace {

// A receipt printer that is no port, printed through pages: "printer" (the
// system's default printer), "printer:<name>" (a printer of the system) or
// "pdf:<file>" (a PDF file in place of paper).
bool IsPagePrinter(const QString& Setting) {
  return Setting.compare(QLatin1String("printer"), Qt::CaseInsensitive) == 0 ||
         Setting.startsWith(QLatin1String("printer:"), Qt::CaseInsensitive) ||
         Setting.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive);
}

// Creates the printer for a setting that IsPagePrinter accepted, and hands it to the caller.
// Throws when the PDF file name is empty or the system knows no such printer; PrintReceipt turns
// that into a warning.
std::unique_ptr<QPrinter> PagePrinter(const QString& Setting) {
  if (Setting.startsWith(QLatin1String("pdf:"), Qt::CaseInsensitive)) {
    const QString file = Setting.mid(4).trimmed();
    if (file.isEmpty()) throw EVelError(CsmT("设备“%1”设置有误：%2").arg(VelReceiptPrinterName, Setting));
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setOutputFormat(QPrinter::PdfFormat);
    printer->setOutputFileName(file);
    return printer;
  }
  // Takes everything after the first colon: "printer:Front:2" gives "Front:2", while plain
  // "printer" gives an empty name and so the default printer.
  const QString name = Setting.section(QLatin1Char(':'), 1).trimmed();
  const QPrinterInfo info = name.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(name);
  if (info.isNull()) throw EVelError(CsmT("没有可用的打印机。"));
  return std::make_unique<QPrinter>(info, QPrinter::HighResolution);
}

}  // namespace

// The receipt: the shop, the number and date, a line per product, the
// totals, the payment and the change, the card's figures; then the drawer
// (cash taken or change given) and the display (收款, then 找零).
void TfrmCsmFrontCashier::PrintReceipt(const TVelRecordsetPtr& Sale, double Paid, double Change) {
  // Builds the plain lines in any case, then prints by pages, by the stored layout as bytes, or by
  // those lines as bytes. It runs after the sale is booked, so device errors are only shown and
  // never undo anything.
  if (!Sale || Sale->IsEmpty()) return;
  const TVelDeviceSettings devices = TVelDeviceSettings::Load();
  // Paper set to 80 gets 48 characters a line, any other width 32; here this only sets the length
  // of the dashed rules.
  const int columns = devices.PaperWidth == 80 ? 48 : 32;
  const auto field = [&](const char* name) { return Sale->AsString(FTableName + QLatin1Char('_') + QString::fromLatin1(name)); };
  const auto number = [&](const char* name) { return Sale->AsFloat(FTableName + QLatin1Char('_') + QString::fromLatin1(name)); };
  QStringList lines;
  lines << ReceiptHeading() << QString(columns, QLatin1Char('-'));
  Sale->First();
  lines << CsmT("单号：") + field("sVocno") << CsmT("日期：") + field("dTrxDate") << CsmT("收银员：") + field("sPerson");
  if (!field("sCardNo").isEmpty()) lines << CsmT("会员卡：") + field("sCardNo");
  lines << QString(columns, QLatin1Char('-'));
  double total = 0;
  for (Sale->First(); !Sale->Eof(); Sale->Next()) {
    lines << field("sItemName");
    // A quantity of 2 at 3.50 prints as "  2 × 3.50 = 7.00". The total is read from the row and
    // not multiplied here, so it agrees with the stored amount.
    lines << CsmT("  %1 × %2 = %3").arg(VelPlainNumber(number("nQty")), QString::number(number("nActualPrice"), 'f', 2), QString::number(number("mTotalAmt"), 'f', 2));
    total += number("mTotalAmt");
  }
  Sale->First();
  lines << QString(columns, QLatin1Char('-'));
  lines << CsmT("合计：%1").arg(VelRoundMoney(total), 0, 'f', 2);
  lines << CsmT("实收：%1").arg(VelRoundMoney(Paid), 0, 'f', 2);
  lines << CsmT("找零：%1").arg(VelRoundMoney(Change), 0, 'f', 2);
  const QString after = FSessionParam.GetValue(CsmT("mCardRemain_After")).toString();
  if (!after.isEmpty()) lines << CsmT("会员卡余额：%1").arg(after.toDouble(), 0, 'f', 2);
  lines << CsmT("谢谢惠顾");
  const QString printer = devices.ReceiptPrinter.trimmed();
  try {
    if (IsPagePrinter(printer)) {
      PrintReceiptPages(Sale, Paid, Change, printer, devices.PaperWidth, lines);
    } else if (!printer.isEmpty()) {
      QByteArray bytes = ReceiptFromReport(Sale, Paid, Change, devices.PaperWidth);
      // No bytes means there is no stored layout or it yielded no pages; the plain lines are then
      // sent as GB18030 text between two control sequences.
      if (bytes.isEmpty()) {
        QStringEncoder gb18030("GB18030");
        bytes = QByteArray("\x1b\x40\x1c\x26", 4);
        bytes += QByteArray(gb18030.encode(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
        // The length is given explicitly because the sequence ends in a zero byte, which a length
        // taken from the string would drop.
        bytes += QByteArray("\n\n\x1d\x56\x42\x00", 6);
      }
      TVelDevicePort(VelReceiptPrinterName, printer).Write(bytes);
    }
    // The drawer opens when cash was taken or change is due. It shares the try block with the
    // printer, so a printing error also skips it, while the display below is still updated.
    const double cash = number("mPayByCash");
    if ((cash > 0 || Change > 0) && !devices.CashDrawer.trimmed().isEmpty()) {
      TVelDevicePort drawer(VelCashDrawerName, devices.CashDrawer);
      TVelCashDrawer(drawer).Open();
    }
  } catch (const std::exception& e) {
    VelDialogs::ShowWarning(QString::fromUtf8(e.what()));
  }
  ShowOnDisplay(TVelCustomerDisplay::dlPaid, Paid);
  ShowOnDisplay(TVelCustomerDisplay::dlChange, Change);
}

// The company's Chinese name heads the receipt; when it is blank the name of the account set takes
// its place.
QString TfrmCsmFrontCashier::ReceiptHeading() const {
  const QString company = GlobalParam->GetValue(CsmT("用户单位.中文名称")).toString().trimmed();
  return company.isEmpty() ? GlobalParam->GetValue(CsmT("帐套信息.帐套名称")).toString() : company;
}

// Gives both printing paths the same layout and variables. False means that no layout is stored,
// and the callers then fall back to the plain lines.
bool TfrmCsmFrontCashier::SetUpReceiptReport(TVelReport& Report, const TVelRecordsetPtr& Sale, double Paid, double Change) {
  Report.SetGlobalParamstr(GlobalParamstr());
  Report.SetReportName(CsmT("票据打印"));
  if (Report.ReportFileNotExists()) return false;
  double total = 0;
  const int amount = Sale->FieldIndex(FTableName + CsmT("_mTotalAmt"));
  // Adds up by row number, which leaves the recordset's current position alone; a missing amount
  // field has index -1 and gives a total of 0.
  for (int row = 0; amount >= 0 && row < Sale->RecordCount(); ++row) total += Sale->ValueAt(row, amount).toDouble();
  const auto money = [](double v) { return QString::number(VelRoundMoney(v), 'f', 2); };
  const QString after = FSessionParam.GetValue(CsmT("mCardRemain_After")).toString();
  Report.AddVariable(CsmT("票据"), CsmT("店名"), ReceiptHeading());
  Report.AddVariable(CsmT("票据"), CsmT("合计"), money(total));
  Report.AddVariable(CsmT("票据"), CsmT("实收"), money(Paid));
  Report.AddVariable(CsmT("票据"), CsmT("找零"), money(Change));
  Report.AddVariable(CsmT("票据"), CsmT("会员卡"), after.isEmpty() ? QString() : CsmT("会员卡余额：") + money(after.toDouble()));
  return true;
}

// Lays the stored report out and converts its pages to printer bytes. An empty result is no error
// but the sign for PrintReceipt to send plain lines.
QByteArray TfrmCsmFrontCashier::ReceiptFromReport(const TVelRecordsetPtr& Sale, double Paid, double Change, int PaperWidth) {
  TVelReport report;
  if (!SetUpReceiptReport(report, Sale, Paid, Change)) return {};
  Sale->First();
  const std::shared_ptr<TVelRptPreparedPages> pages = report.Prepare(VarFromRecordset(Sale));
  // Puts the recordset back on its first row, since PrintReceipt goes on to read mPayByCash from
  // the current row.
  Sale->First();
  if (!pages) return {};
  return TVelEscPosWriter(PaperWidth).Write(*pages);
}

void TfrmCsmFrontCashier::PrintReceiptPages(const TVelRecordsetPtr& Sale, double Paid, double Change, const QString& Setting,
                                            int PaperWidth, const QStringList& Lines) {
  const std::unique_ptr<QPrinter> printer = PagePrinter(Setting);
  TVelReport report;
  if (SetUpReceiptReport(report, Sale, Paid, Change)) {
    Sale->First();
    report.Print(VarFromRecordset(Sale), printer.get());
    Sale->First();
    return;
  }
  // No stored layout: the receipt's lines on a roll as wide as the paper.
  const double width = PaperWidth == 80 ? 80 : 58;
  printer->setDocName(CsmT("票据打印"));
  // The page is made as long as the text: 13 lines give 10 + 4.5 × 13 = 68.5 mm. Size and margins
  // are set before painting begins, so that the first page already has them.
  printer->setPageSize(QPageSize(QSizeF(width, 10 + 4.5 * Lines.size()), QPageSize::Millimeter));
  printer->setPageMargins(QMarginsF(2, 2, 2, 2), QPageLayout::Millimeter);
  QPainter painter;
  if (!painter.begin(printer.get())) throw EVelError(CsmT("设备“%1”没有响应。").arg(VelReceiptPrinterName));
  QFont font = painter.font();
  font.setPointSizeF(8);
  painter.setFont(font);
  const int step = painter.fontMetrics().lineSpacing();
  // Starts one line down because drawText takes y as the baseline; at 0 the first line would lie
  // above the page's printable area.
  int y = step;
  for (const QString& line : Lines) {
    painter.drawText(0, y, line);
    y += step;
  }
  painter.end();
}

// ---- keys -------------------------------------------------------------------------

bool TfrmCsmFrontCashier::eventFilter(QObject* Watched, QEvent* Event) {
  // Sees the keys of the two entry boxes first. Returning true keeps a key from the box, so Delete
  // removes a sale line and not a character, and Up and Down move through the grid.
  if (Event->type() != QEvent::KeyPress) return TVelForm::eventFilter(Watched, Event);
  auto* key = static_cast<QKeyEvent*>(Event);
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  if (enter && Watched == edt_sBarCode) {
    ProductEntry();
    return true;
  }
  if (enter && Watched == edt_sCardNo) {
    CardNumberLookup();
    return true;
  }
  // The window's keys come first, whichever box has the focus.
  static const QSet<int> windowKeys{Qt::Key_Escape, Qt::Key_Delete, Qt::Key_F2, Qt::Key_F3,  Qt::Key_F4, Qt::Key_F5,
                                    Qt::Key_F10,    Qt::Key_F11,    Qt::Key_F12, Qt::Key_Up, Qt::Key_Down};
  if (windowKeys.contains(key->key())) {
    // Called directly, so a key pressed in a box and one pressed elsewhere in the window run the
    // same code.
    keyPressEvent(key);
    return true;
  }
  return TVelForm::eventFilter(Watched, Event);
}

// Accepts the key first and takes that back only in the default case, where the base form gets it.
// A key that MoveRow has used for the grid goes no further.
void TfrmCsmFrontCashier::keyPressEvent(QKeyEvent* Event) {
  Event->accept();
  if (MoveRow(Event->key())) return;
  switch (Event->key()) {
    case Qt::Key_Escape: CancelSale(); return;
    case Qt::Key_Delete: DeleteLine(); return;
    case Qt::Key_F2: EditLine(); return;
    case Qt::Key_F3: Suspend(); return;
    case Qt::Key_F4: Fetch(); return;
    case Qt::Key_F5: Reprint(); return;
    case Qt::Key_F10: Checkout(); return;
    case Qt::Key_F11: edt_sCardNo->setFocus(); return;
    case Qt::Key_F12: edt_sBarCode->setFocus(); return;
    default: Event->ignore(); TVelForm::keyPressEvent(Event);
  }
}
