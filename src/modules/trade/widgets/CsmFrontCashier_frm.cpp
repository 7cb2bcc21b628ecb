#include "modules/trade/widgets/CsmFrontCashier_frm.h"

#include "base/VelError.h"
#include "base/VelRound.h"
#include "core/cio_csm_special.h"
#include "core/cio_sys_data.h"
#include "core/cio_sys_voucher.h"
#include "definitions/VelFunctionSchema.h"
#include "modules/trade/VelSaleLines.h"
#include "modules/trade/widgets/CsmFrontCashierPay_frm.h"
#include "platform/devices/VelDevicePort.h"
#include "platform/devices/VelStoreDevices.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTableWidget>
#include <QVBoxLayout>

namespace CsmFrontCashierImpl {

QString CsmT(const char* utf8) { return QString::fromUtf8(utf8); }

// The grid's columns: the line field and its caption.
const std::pair<const char*, const char*> kCashierColumns[] = {{"sItemCode", "商品编号"}, {"sItemName", "商品名称"}, {"sItemSpec", "规格"},
                                                         {"sRotno", "批号"},       {"nPrice", "单价"},       {"nQty", "数量"},
                                                         {"nActualPrice", "折扣价"}, {"mDiscountAmt", "折让金额"}, {"mTotalAmt", "实收金额"}};

QString CsmPlain(double value) { return QString::number(value, 'f', 4).remove(QRegularExpression(CsmT("\\.?0+$"))); }

// Several products for one entry: the cashier ticks those to add.
class TfrmProductChoice : public QDialog {
public:
  TfrmProductChoice(const TVelRecordsetPtr& Rows, QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(CsmT("商品选择"));
    setObjectName(CsmT("frmProductChoice"));
    auto* layout = new QVBoxLayout(this);
    lst_Products = new QListWidget(this);
    lst_Products->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (Rows->First(); !Rows->Eof(); Rows->Next())
      lst_Products->addItem(CsmT("%1  %2  %3").arg(Rows->AsString(CsmT("sItemCode")), Rows->AsString(CsmT("sItemName")), Rows->AsString(CsmT("sItemSpec"))));
    if (lst_Products->count() > 0) lst_Products->item(0)->setSelected(true);
    layout->addWidget(lst_Products);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }
  QListWidget* lst_Products;
};

// 销售单选择: one row of a companion function's list.
class TfrmSaleChoice : public QDialog {
public:
  TfrmSaleChoice(const TVelRecordsetPtr& Rows, const QString& Table, QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(CsmT("销售单选择"));
    setObjectName(CsmT("frmSaleChoice"));
    auto* layout = new QVBoxLayout(this);
    lst_Sales = new QListWidget(this);
    for (Rows->First(); !Rows->Eof(); Rows->Next())
      lst_Sales->addItem(CsmT("%1  %2  ￥%3")
                             .arg(Rows->AsString(Table + CsmT("_sVocno")), Rows->AsString(Table + CsmT("_dTrxDate")))
                             .arg(Rows->AsFloat(Table + CsmT("_mTotalAmt")), 0, 'f', 2));
    if (lst_Sales->count() > 0) lst_Sales->setCurrentRow(0);
    layout->addWidget(lst_Sales);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
  }
  QListWidget* lst_Sales;
};

// 输入: the line's quantity, discount rate, actual price and discount amount.
class TfrmLineEdit : public QDialog {
public:
  explicit TfrmLineEdit(QWidget* Parent) : QDialog(Parent) {
    setWindowTitle(CsmT("输入"));
    setObjectName(CsmT("frmLineEdit"));
    auto* form = new QFormLayout(this);
    const auto box = [this, form](const char* caption, int decimals) {
      auto* b = new QDoubleSpinBox(this);
      b->setDecimals(decimals);
      b->setRange(0, 99999999);
      form->addRow(CsmT(caption), b);
      return b;
    };
    flt_nQty = box("数量", 4);
    flt_nDiscount = box("折扣", 4);
    flt_nActualPrice = box("折扣价", 4);
    flt_mDiscountAmt = box("折让金额", 2);
    // The discount rate sets the actual price from the list price.
    connect(flt_nDiscount, &QDoubleSpinBox::valueChanged, this, [this](double rate) { flt_nActualPrice->setValue(Price * rate); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
  }
  double Price = 0;
  QDoubleSpinBox *flt_nQty, *flt_nDiscount, *flt_nActualPrice, *flt_mDiscountAmt;
};

}  // namespace CsmFrontCashierImpl

using namespace CsmFrontCashierImpl;

TfrmCsmFrontCashier::TfrmCsmFrontCashier(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setObjectName(CsmT("frmCsmFrontCashier"));
  setWindowTitle(CsmT("前台收银"));
  resize(960, 620);
  const auto edit = [this](const char* name, bool readOnly) {
    auto* e = new QLineEdit(this);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
  };
  auto* outer = new QVBoxLayout(this);
  auto* head = new QGridLayout;
  edt_sCardNo = edit("edt_sCardNo", false);
  edt_sVipName = edit("edt_sVipName", true);
  dat_dTrxDate = edit("dat_dTrxDate", true);
  edt_mBalance = edit("edt_mBalance", true);
  edt_nCredits = edit("edt_nCredits", true);
  head->addWidget(new QLabel(CsmT("会员卡号[F11]"), this), 0, 0);
  head->addWidget(edt_sCardNo, 0, 1);
  head->addWidget(new QLabel(CsmT("会员姓名"), this), 0, 2);
  head->addWidget(edt_sVipName, 0, 3);
  head->addWidget(new QLabel(CsmT("会员卡积分"), this), 0, 4);
  head->addWidget(edt_nCredits, 0, 5);
  head->addWidget(new QLabel(CsmT("销售日期"), this), 0, 6);
  head->addWidget(dat_dTrxDate, 0, 7);
  edt_mBalance->hide();
  outer->addLayout(head);
  pnl_status = new QLabel(this);
  pnl_status->setObjectName(CsmT("pnl_status"));
  outer->addWidget(pnl_status);

  grd_sys_data = new QTableWidget(this);
  grd_sys_data->setObjectName(CsmT("grd_sys_data"));
  grd_sys_data->setSelectionBehavior(QAbstractItemView::SelectRows);
  grd_sys_data->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grd_sys_data->setColumnCount(int(std::size(kCashierColumns)));
  QStringList captions;
  for (const auto& [field, caption] : kCashierColumns) captions << CsmT(caption);
  grd_sys_data->setHorizontalHeaderLabels(captions);
  grd_sys_data->horizontalHeader()->setStretchLastSection(true);
  outer->addWidget(grd_sys_data, 1);

  auto* totals = new QHBoxLayout;
  pnl_TotalQty = new QLabel(this);
  pnl_TotalAmt = new QLabel(this);
  pnl_TotalDisAmt = new QLabel(this);
  for (QLabel* l : {pnl_TotalQty, pnl_TotalAmt, pnl_TotalDisAmt}) {
    QFont f = l->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    l->setFont(f);
    totals->addWidget(l);
  }
  outer->addLayout(totals);

  auto* foot = new QGridLayout;
  edt_sBarCode = edit("edt_sBarCode", false);
  edt_sPerson = edit("edt_sPerson", true);
  edt_sDept = edit("edt_sDept", true);
  edt_sStore = edit("edt_sStore", true);
  foot->addWidget(new QLabel(CsmT("商品条码[F12]"), this), 0, 0);
  foot->addWidget(edt_sBarCode, 0, 1, 1, 3);
  foot->addWidget(new QLabel(CsmT("收银员"), this), 1, 0);
  foot->addWidget(edt_sPerson, 1, 1);
  foot->addWidget(new QLabel(CsmT("商店名称"), this), 1, 2);
  foot->addWidget(edt_sDept, 1, 3);
  foot->addWidget(new QLabel(CsmT("网点"), this), 1, 4);
  foot->addWidget(edt_sStore, 1, 5);
  outer->addLayout(foot);

  auto* buttons = new QHBoxLayout;
  const auto button = [this, buttons](const char* name, const char* caption, void (TfrmCsmFrontCashier::*run)()) {
    auto* b = new QPushButton(CsmT(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, [this, run] { (this->*run)(); });
    buttons->addWidget(b);
    return b;
  };
  btn_Cancel = button("btn_Cancel", "取消交易[ESC]", &TfrmCsmFrontCashier::CancelSale);
  btn_Delete = button("btn_Delete", "删除[DEL]", &TfrmCsmFrontCashier::DeleteLine);
  btn_Qty = button("btn_Qty", "数量[F2]", &TfrmCsmFrontCashier::EditLine);
  btn_Rest = button("btn_Rest", "挂单[F3]", &TfrmCsmFrontCashier::Suspend);
  btn_Fetch = button("btn_Fetch", "取单[F4]", &TfrmCsmFrontCashier::Fetch);
  btn_Print = button("btn_Print", "票据补打[F5]", &TfrmCsmFrontCashier::Reprint);
  btn_OK = button("btn_OK", "结账[F10]", &TfrmCsmFrontCashier::Checkout);
  outer->addLayout(buttons);

  edt_sBarCode->installEventFilter(this);
  edt_sCardNo->installEventFilter(this);
  grd_sys_data->installEventFilter(this);
  connect(grd_sys_data, &QTableWidget::cellDoubleClicked, this, [this] { EditLine(); });
  connect(grd_sys_data, &QTableWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
}

TfrmCsmFrontCashier::~TfrmCsmFrontCashier() {
  if (FVipCard) {
    FVipCard->SetOnNewCard({});
    FVipCard->SetOnCardRemoved({});
  }
  if (FOwnsReader) VelReaderOwner().clear();
}

bool TfrmCsmFrontCashier::FormInit() {
  if (!TVelForm::FormInit()) return false;
  FFunctionSchema = std::make_unique<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
  FFunctionSchema->Initialize();
  SetGlobalParamstr(FFunctionSchema->GlobalParamstr());
  FTableName = GlobalParam->GetValue(CsmT("数据信息.表名")).toString().trimmed();
  FFunction = GlobalParam->GetValue(CsmT("功能信息.功能名称")).toString().trimmed();
  dat_dTrxDate->setText(QDate::currentDate().toString(CsmT("yyyy-MM-dd")));
  edt_sPerson->setText(GlobalParam->GetValue(CsmT("用户信息.用户姓名")).toString());
  QString store = GlobalParam->GetValue(CsmT("参数绑定.sStore")).toString().trimmed();
  if (store.isEmpty()) store = GlobalParam->GetValue(CsmT("用户信息.部门")).toString().trimmed();
  edt_sStore->setText(store);

  // The lines' fields: the sale's empty detail query.
  TVelParameters session;
  session.SetValue(CsmT("wherestr"), CsmT("WHERE 1 = 0"));
  TVelRecordsetPtr empty;
  if (!Query(CsmT("明细查询"), session, empty) || !empty) empty = TVelRecordset::Create();
  FEmptyDataSet = empty->CloneStructure();
  // The key fields: the alternate keys of the sale's data that are lines.
  QStringList keys;
  if (FFunctionSchema->Datas().Count() > 0) {
    const TVelDataInfo* data = FFunctionSchema->Datas().Default();
    for (int i = 0; i < data->ElementCount(); ++i)
      if (data->Element(i)->IsAK() && empty->HasField(data->Element(i)->FullName())) keys << data->Element(i)->FieldName();
  }
  FLines = std::make_unique<TVelSaleLines>(empty, FTableName, keys);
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
    if (proxy.query(GlobalParamstr(), FRecordParam.Str(), keySession.Str(), rstno, rststr, rstrs) == 0) throw EVelError(rststr);
    key = VarToRecordset(rstrs);
    if (!key || key->IsEmpty()) throw EVelError(CsmT("连接读卡器失败。"));
    key->First();
    const TVelDeviceSettings devices = TVelDeviceSettings::Load();
    if (devices.CardReader.trimmed().isEmpty()) throw EVelError(CsmT("连接读卡器失败。"));
    FVipCard = std::make_unique<TVelMekVipCard>(key->AsString(CsmT("sKey")), VelCardReaderDriver(devices.CardReader));
    AttachCard();
    FVipCard->Initialize();
    VelReaderOwner() = FFunction;
    FOwnsReader = true;
  } catch (const std::exception& e) {
    pnl_status->setStyleSheet(CsmT("color: red"));
    pnl_status->setText(QString::fromUtf8(e.what()));
  }
  edt_sBarCode->setFocus();
  return true;
}

bool TfrmCsmFrontCashier::InvokeAction(const QString& Action) {
  const QHash<QString, void (TfrmCsmFrontCashier::*)()> actions{
      {CsmT("结账"), &TfrmCsmFrontCashier::Checkout}, {CsmT("挂单"), &TfrmCsmFrontCashier::Suspend},
      {CsmT("取单"), &TfrmCsmFrontCashier::Fetch},    {CsmT("票据补打"), &TfrmCsmFrontCashier::Reprint}};
  const auto run = actions.value(Action);
  if (!run) return false;
  (this->*run)();
  return true;
}

bool TfrmCsmFrontCashier::Query(const QString& Operation, TVelParameters& Session, TVelRecordsetPtr& Rows) {
  Session.SetValue(CsmT("会话信息.操作名称"), Operation);
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(GlobalParamstr(), FRecordParam.Str(), Session.Str(), rstno, rststr, rstrs) == 0) return false;
  Rows = VarToRecordset(rstrs);
  if (!Rows) Rows = TVelRecordset::Create();
  return true;
}

// ---- lines ----------------------------------------------------------------------

void TfrmCsmFrontCashier::ProductEntry() {
  const QString text = edt_sBarCode->text().trimmed();
  if (text.isEmpty()) return;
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
    TfrmProductChoice dialog(rows, this);
    if (VelDialogs::ExecModal(&dialog) != mrOk) return;
    for (int i = 0; i < dialog.lst_Products->count(); ++i)
      if (dialog.lst_Products->item(i)->isSelected()) chosen << i;
  }
  const QStringList fields = rows->FieldNames();
  QVariantMap product;
  for (int row : chosen) {
    for (int f = 0; f < fields.size(); ++f) product.insert(fields[f], rows->ValueAt(row, f));
    AddItem(product);
  }
  edt_sBarCode->clear();
  edt_sBarCode->setFocus();
  ShowLines();
  CalcTotals();
  UpdateActions();
}

void TfrmCsmFrontCashier::AddItem(const QVariantMap& Product) {
  QString rotno, serial;
  if (Product.value(CsmT("sSerialNoMgr")).toString().trimmed() == CsmT("是") && !InputLotAndSerial(true, rotno, serial, this)) return;
  const double price = (edt_sCardNo->text().trimmed().isEmpty() ? Product.value(CsmT("nRetailPrice")) : Product.value(CsmT("nVipPrice"))).toDouble();
  QVariantMap values = Product;
  values.insert(CsmT("sRotno"), rotno);
  values.insert(CsmT("sSerialNo"), serial);
  FLines->Add(values, price);
}

void TfrmCsmFrontCashier::ShowLines() {
  const TVelRecordsetPtr& rs = FLines->Recordset();
  const int keep = CurrentRow();
  grd_sys_data->setRowCount(rs->RecordCount());
  for (int row = 0; row < rs->RecordCount(); ++row) {
    for (int col = 0; col < int(std::size(kCashierColumns)); ++col) {
      const QString field = QString::fromLatin1(kCashierColumns[col].first);
      int at = rs->FieldIndex(FTableName + QLatin1Char('_') + field);
      if (at < 0) at = rs->FieldIndex(field);
      QString text;
      if (at >= 0) {
        const QVariant v = rs->ValueAt(row, at);
        text = field.startsWith(QLatin1Char('s')) ? v.toString() : (field.startsWith(QLatin1Char('m')) ? QString::number(v.toDouble(), 'f', 2) : CsmPlain(v.toDouble()));
      }
      grd_sys_data->setItem(row, col, new QTableWidgetItem(text));
    }
  }
  if (rs->RecordCount() > 0) grd_sys_data->selectRow(keep >= 0 && keep < rs->RecordCount() ? keep : rs->RecordCount() - 1);
}

int TfrmCsmFrontCashier::CurrentRow() const {
  const QList<QTableWidgetItem*> items = grd_sys_data->selectedItems();
  return items.isEmpty() ? -1 : items.front()->row();
}

void TfrmCsmFrontCashier::CalcTotals() {
  pnl_TotalQty->setText(CsmT("  数量：") + CsmPlain(FLines->TotalQty()));
  pnl_TotalAmt->setText(CsmT("  原价：￥") + QString::asprintf("%0.2f", FLines->TotalAmt()));
  pnl_TotalDisAmt->setText(CsmT("折扣价：￥") + QString::asprintf("%0.2f", FLines->TotalDisAmt()));
}

void TfrmCsmFrontCashier::UpdateActions() {
  const bool rows = FLines && FLines->Count() > 0;
  btn_OK->setEnabled(rows);
  btn_Rest->setEnabled(rows);
  btn_Qty->setEnabled(rows && CurrentRow() >= 0);
  btn_Delete->setEnabled(rows && CurrentRow() >= 0);
}

void TfrmCsmFrontCashier::EditLine() {
  const int row = CurrentRow();
  if (row < 0 || !btn_Qty->isEnabled()) return;
  const TVelRecordsetPtr& rs = FLines->Recordset();
  const auto value = [&](const char* field) {
    int at = rs->FieldIndex(FTableName + QLatin1Char('_') + QString::fromLatin1(field));
    if (at < 0) at = rs->FieldIndex(QString::fromLatin1(field));
    return at < 0 ? 0.0 : rs->ValueAt(row, at).toDouble();
  };
  TfrmLineEdit dialog(this);
  dialog.Price = value("nPrice");
  dialog.flt_nQty->setValue(value("nQty"));
  dialog.flt_nDiscount->blockSignals(true);
  dialog.flt_nDiscount->setValue(value("nDiscount"));
  dialog.flt_nDiscount->blockSignals(false);
  dialog.flt_nActualPrice->setValue(value("nActualPrice"));
  dialog.flt_mDiscountAmt->setValue(value("mDiscountAmt"));
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;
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

void TfrmCsmFrontCashier::CancelSale() {
  if (VelDialogs::MessageBox(CsmT("是否确定需要取消当前交易？"), CsmT("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  ResetSale();
}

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
  FSessionParam.Clear();
  FSessionParam.SetValue(CsmT("sCardNo"), edt_sCardNo->text().trimmed());
  TVelRecordsetPtr rows;
  if (!Query(CsmT("会员卡选择"), FSessionParam, rows)) return;
  rows->First();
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
  FVipCardType = rows->AsString(CsmT("sType")).trimmed();
  edt_sVipName->setText(rows->AsString(CsmT("sVipName")));
  edt_nCredits->setText(CsmPlain(rows->AsFloat(CsmT("nCredits"))));
  edt_mBalance->setText(CsmPlain(rows->AsFloat(CsmT("mCardRemain"))));
  edt_sBarCode->setFocus();
}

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

void TfrmCsmFrontCashier::CardInserted() {
  std::uint32_t serial = 0;
  QString text;
  if (!FVipCard->GetCardNo(serial) || !FVipCard->ReadValue(serial, text)) return;
  FVipCardNo = serial;
  FVipCardInfo.SetText(text);
  FVipCard->Beep();
  edt_sCardNo->setText(FVipCardInfo.CardNo());
  edt_mBalance->setText(CsmPlain(FVipCardInfo.Balance()));
  edt_nCredits->setText(CsmPlain(FVipCardInfo.Credits()));
  FVipCode = FVipCardInfo.UserCode();
  edt_sVipName->setText(FVipCardInfo.UserName());
  // The account's card type decides a card payment; a blacklisted chip is refused.
  TVelParameters check;
  check.SetValue(CsmT("sVipCardNo"), QString::number(FVipCardNo));
  TVelRecordsetPtr rows;
  if (Query(CsmT("会员卡验证"), check, rows) && !rows->IsEmpty()) {
    VelDialogs::ShowInfo(CsmT("该会员卡已被列入会员卡黑名单，无法使用。"));
    ClearCardBoxes();
    return;
  }
  TVelParameters select;
  select.SetValue(CsmT("sCardNo"), FVipCardInfo.CardNo());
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
  FVipCardInfo.SetText(QString());
}

// ---- checkout, suspend, fetch, reprint -------------------------------------------

void TfrmCsmFrontCashier::FillSaleHeader() {
  FSessionParam.Clear();
  for (int i = 0, n = GlobalParam->Count(); i < n; ++i) {
    const QString name = GlobalParam->GetName(i);
    if (name.startsWith(CsmT("参数绑定."))) FSessionParam.SetValue(name.mid(5), GlobalParam->GetValueAt(i));
  }
  FSessionParam.SetValue(CsmT("vid"), FVoucherId);
  FSessionParam.SetValue(CsmT("sCardNo"), edt_sCardNo->text().trimmed());
  FSessionParam.SetValue(CsmT("sVipCode"), FVipCode);
  FSessionParam.SetValue(CsmT("sVipName"), edt_sVipName->text());
  FSessionParam.SetValue(CsmT("sPerson"), edt_sPerson->text());
  FSessionParam.SetValue(CsmT("sDept"), edt_sDept->text());
  FSessionParam.SetValue(CsmT("sStore"), edt_sStore->text());
  FSessionParam.SetValue(CsmT("mReceivable"), FLines->TotalAmt());
  FSessionParam.SetValue(CsmT("会话信息.操作名称"), CsmT("增加"));
  FSessionParam.SetValue(CsmT("会话信息.操作表名"), FTableName);
}

bool TfrmCsmFrontCashier::QueryCardInfo(const QString& Suffix) {
  TVelParameters session;
  session.SetValue(CsmT("sCardNo"), edt_sCardNo->text().trimmed());
  TVelRecordsetPtr rows;
  if (!Query(CsmT("会员卡信息"), session, rows)) return false;
  rows->First();
  for (const QString& f : rows->FieldNames()) FSessionParam.SetValue(f + Suffix, rows->Eof() ? QVariant(QString()) : rows->Value(f));
  return true;
}

void TfrmCsmFrontCashier::Suspend() {
  if (!btn_Rest->isEnabled()) return;
  if (VelDialogs::MessageBox(CsmT("是否确定需要进行挂单处理？"), CsmT("信息"), TVelMsgIcon::Warning, mbYes | mbNo) != mrYes) return;
  FillSaleHeader();
  if (FVoucherId > 0) FSessionParam.SetValue(CsmT("会话信息.操作名称"), CsmT("修改"));
  FSessionParam.SetValue(CsmT("sStatus"), CsmT("挂单"));
  Tcio_sys_voucher proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.Save(GlobalParamstr(), VarFromRecordset(FLines->LinesRecordset()), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  ResetSale();
}

TVelRecordsetPtr TfrmCsmFrontCashier::ChooseSale(const QString& Suffix) {
  // The companion function's own list, read as that function.
  TVelParameters global(GlobalParamstr());
  global.SetValue(CsmT("功能信息.功能名称"), FFunction + Suffix);
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(global.Str());
  schema.Initialize();
  const QVariant companion = schema.GlobalParamstr();
  TVelParameters session;
  session.SetValue(CsmT("会话信息.操作名称"), CsmT("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(companion, FRecordParam.Str(), session.Str(), rstno, rststr, rstrs) == 0) return nullptr;
  TVelRecordsetPtr rows = VarToRecordset(rstrs);
  if (!rows || rows->IsEmpty()) {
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
  ResetSale();
  TVelParameters session;
  session.SetValue(CsmT("wherestr"), CsmT("WHERE %1.sVocno = %2").arg(FTableName, VelSqlQuoted(sale->AsString(FTableName + CsmT("_sVocno")))));
  TVelRecordsetPtr rows;
  if (!Query(CsmT("明细查询"), session, rows)) return;
  FVoucherId = sale->AsInteger(FTableName + CsmT("_vid"));
  const TVelRecordsetPtr& lines = FLines->Recordset();
  const QStringList fields = rows->FieldNames();
  for (int row = 0; row < rows->RecordCount(); ++row) {
    lines->Append();
    for (int f = 0; f < fields.size(); ++f) {
      const int at = lines->FieldIndex(fields[f]);
      if (at >= 0) lines->SetValue(at, rows->ValueAt(row, f));
    }
    lines->Post();
  }
  FLines->Reindex();
  ShowLines();
  CalcTotals();
  UpdateActions();
}

void TfrmCsmFrontCashier::Checkout() {
  if (!btn_OK->isEnabled()) return;
  DetachCard();
  struct TReattach {
    TfrmCsmFrontCashier* Window;
    ~TReattach() { Window->AttachCard(); }
  } reattach{this};

  TfrmCsmFrontCashierPay dialog(this);
  dialog.SetAmount(FLines->TotalDisAmt());
  dialog.SetCardPayment(!edt_sCardNo->text().trimmed().isEmpty() && FVipCardType == CsmT("储值卡"));
  dialog.CardNo = FVipCardInfo.CardNo();
  dialog.VipCardNo = FVipCardNo;
  dialog.VipCard = FVipCard.get();
  if (VelDialogs::ExecModal(&dialog) != mrOk) return;

  FillSaleHeader();
  const TVelPaymentSplit& split = dialog.Split();
  const auto money = [](double v) { return VelRoundMoney(v); };
  FSessionParam.SetValue(CsmT("sSalesman"), dialog.edt_sSalesman->text().trimmed());
  FSessionParam.SetValue(CsmT("mPayByCash"), money(split.Value(TVelPaymentSplit::pmCash)));
  FSessionParam.SetValue(CsmT("mPayByBank"), money(split.Value(TVelPaymentSplit::pmBank)));
  FSessionParam.SetValue(CsmT("mPayByCard"), money(split.Value(TVelPaymentSplit::pmCard)));
  FSessionParam.SetValue(CsmT("mPayByCheque"), money(split.Value(TVelPaymentSplit::pmCheque)));
  FSessionParam.SetValue(CsmT("mPayByCoupon"), money(split.Value(TVelPaymentSplit::pmCoupon)));
  FSessionParam.SetValue(CsmT("mPayByCredit"), money(split.Value(TVelPaymentSplit::pmCredit)));
  FSessionParam.SetValue(CsmT("mTrunc"), money(split.Value(TVelPaymentSplit::pmTrunc)));
  const double change = split.Change() > 0 ? money(split.Change()) : 0.0;
  FSessionParam.SetValue(CsmT("mChange"), change);
  FSessionParam.SetValue(CsmT("mTotalDisAmt"), FLines->TotalDisAmt());
  FSessionParam.SetValue(CsmT("sStore"), edt_sStore->text());
  FSessionParam.SetValue(CsmT("sStatus"), CsmT("完成"));
  FSessionParam.SetValue(CsmT("会话信息.数据字典字符串"), CsmT("收银管理-销售人员=") + dialog.edt_sSalesman->text().trimmed());
  if (!QueryCardInfo(CsmT("_Before"))) return;

  Tcio_csm_special proxy(VelSuiteLocation(*GlobalParam));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.Pay(GlobalParamstr(), VarFromRecordset(FLines->LinesRecordset()), FSessionParam.Str(), rstno, rststr, rstrs) == 0) return;
  TVelRecordsetPtr sale = VarToRecordset(rstrs);
  if (sale && !sale->IsEmpty()) {
    sale->First();
    for (const char* f : {"sCardNo", "sVocno", "dTrxDate"})
      FSessionParam.SetValue(QString::fromLatin1(f), sale->AsString(FTableName + QLatin1Char('_') + QString::fromLatin1(f)));
  }
  // The card on the reader gets the account's new figures; a failed write
  // leaves the sale booked and says how to bring the card in line.
  if (FVipCard && FVipCard->Connected() && !FVipCardInfo.CardNo().isEmpty() && FVipCard->HasCard()) {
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
  QueryCardInfo(CsmT("_After"));
  PrintReceipt(sale, split.Sum(), change);
  ResetSale();
}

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
  for (const char* f : {"mCardRemain_Before", "nCredits_Before", "mCardRemain_After", "nCredits_After"})
    FSessionParam.SetValue(QString::fromLatin1(f), QString());
  sale->First();
  const double paid = sale->IsEmpty() ? 0.0
                                      : sale->AsFloat(FTableName + CsmT("_mPayByCash")) + sale->AsFloat(FTableName + CsmT("_mPayByBank")) +
                                            sale->AsFloat(FTableName + CsmT("_mPayByCard")) + sale->AsFloat(FTableName + CsmT("_mPayByCheque")) +
                                            sale->AsFloat(FTableName + CsmT("_mPayByCoupon")) + sale->AsFloat(FTableName + CsmT("_mPayByCredit")) +
                                            sale->AsFloat(FTableName + CsmT("_mTrunc"));
  PrintReceipt(sale, paid, sale->IsEmpty() ? 0.0 : sale->AsFloat(FTableName + CsmT("_mChange")));
}

// The receipt: the shop, the number and date, a line per product, the
// totals, the payment and the change, the card's figures; then the drawer
// (cash taken or change given) and the display (收款, then 找零).
void TfrmCsmFrontCashier::PrintReceipt(const TVelRecordsetPtr& Sale, double Paid, double Change) {
  if (!Sale || Sale->IsEmpty()) return;
  const TVelDeviceSettings devices = TVelDeviceSettings::Load();
  const int columns = devices.PaperWidth == 80 ? 48 : 32;
  const auto field = [&](const char* name) { return Sale->AsString(FTableName + QLatin1Char('_') + QString::fromLatin1(name)); };
  const auto number = [&](const char* name) { return Sale->AsFloat(FTableName + QLatin1Char('_') + QString::fromLatin1(name)); };
  QStringList lines;
  const QString shop = GlobalParam->GetValue(CsmT("帐套信息.帐套名称")).toString();
  lines << shop << QString(columns, QLatin1Char('-'));
  Sale->First();
  lines << CsmT("单号：") + field("sVocno") << CsmT("日期：") + field("dTrxDate") << CsmT("收银员：") + field("sPerson");
  if (!field("sCardNo").isEmpty()) lines << CsmT("会员卡：") + field("sCardNo");
  lines << QString(columns, QLatin1Char('-'));
  double total = 0;
  for (Sale->First(); !Sale->Eof(); Sale->Next()) {
    lines << field("sItemName");
    lines << CsmT("  %1 × %2 = %3").arg(CsmPlain(number("nQty")), QString::number(number("nActualPrice"), 'f', 2), QString::number(number("mTotalAmt"), 'f', 2));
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
  QStringEncoder gb18030("GB18030");
  QByteArray bytes("\x1b\x40\x1c\x26", 4);
  bytes += QByteArray(gb18030.encode(lines.join(QLatin1Char('\n')) + QLatin1Char('\n')));
  bytes += QByteArray("\n\n\x1d\x56\x42\x00", 8);
  try {
    if (!devices.ReceiptPrinter.trimmed().isEmpty()) TVelDevicePort(VelReceiptPrinterName, devices.ReceiptPrinter).Write(bytes);
    const double cash = number("mPayByCash");
    if ((cash > 0 || Change > 0) && !devices.CashDrawer.trimmed().isEmpty()) {
      TVelDevicePort drawer(VelCashDrawerName, devices.CashDrawer);
      TVelCashDrawer(drawer).Open();
    }
    if (!devices.CustomerDisplay.trimmed().isEmpty()) {
      TVelDevicePort port(VelCustomerDisplayName, devices.CustomerDisplay);
      TVelCustomerDisplay display(port);
      display.Show(TVelCustomerDisplay::dlPaid, Paid);
      display.Show(TVelCustomerDisplay::dlChange, Change);
    }
  } catch (const std::exception& e) {
    VelDialogs::ShowWarning(QString::fromUtf8(e.what()));
  }
}

// ---- keys -------------------------------------------------------------------------

bool TfrmCsmFrontCashier::eventFilter(QObject* Watched, QEvent* Event) {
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
    keyPressEvent(key);
    return true;
  }
  return TVelForm::eventFilter(Watched, Event);
}

void TfrmCsmFrontCashier::keyPressEvent(QKeyEvent* Event) {
  Event->accept();
  const int rows = grd_sys_data->rowCount();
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
    case Qt::Key_Up:
      if (rows > 0) grd_sys_data->selectRow(CurrentRow() <= 0 ? rows - 1 : CurrentRow() - 1);
      return;
    case Qt::Key_Down:
      if (rows > 0) grd_sys_data->selectRow(CurrentRow() < 0 || CurrentRow() >= rows - 1 ? 0 : CurrentRow() + 1);
      return;
    default: Event->ignore(); TVelForm::keyPressEvent(Event);
  }
}
