/*
 * Finds a sale for the till windows and edits the numbers of one of its lines. VelCompanionRows
 * runs another function's query, VelChooseSale narrows such rows to one record, asking through
 * TfrmSaleChoice when there are several, and TfrmLineEdit holds one line's numbers, read through
 * VelLineValue. No values are written back to the record sets passed in: the chosen sale is a
 * copy, and edited numbers stay in the spin boxes for the caller to read.
 */
#include "modules/trade/widgets/CsmTillDialogs.h"

#include "core/VelParameters.h"
#include "core/cio_sys_data.h"
#include "definitions/VelFunctionSchema.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSuiteLocation.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QListWidget>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace CsmTillDialogsImpl {

QString TT(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace CsmTillDialogsImpl

using CsmTillDialogsImpl::TT;

// Four fixed decimals put a point in the text, so only decimal zeros can go: 10 becomes "10.0000"
// and then "10", 0.125 becomes "0.1250" and then "0.125". Digits past the fourth decimal are
// rounded away first.
QString VelPlainNumber(double Value) { return QString::number(Value, 'f', 4).remove(QRegularExpression(TT("\\.?0+$"))); }

QVariant VelLineValue(const TVelRecordsetPtr& Lines, const QString& Table, int Row, const QString& Field) {
  int at = Lines->FieldIndex(Table + QLatin1Char('_') + Field);
  if (at < 0) at = Lines->FieldIndex(Field);
  return at < 0 ? QVariant() : Lines->ValueAt(Row, at);
}

TVelRecordsetPtr VelCompanionRows(const QVariant& Global, const QString& Function) {
  TVelParameters global(Global);
  // Changed in a local copy, so the caller's own parameter set keeps its function name.
  global.SetValue(TT("功能信息.功能名称"), Function);
  TVelFunctionSchema schema;
  schema.SetGlobalParamstr(global.Str());
  schema.Initialize();
  TVelParameters record, session;
  session.SetValue(TT("会话信息.操作名称"), TT("查询"));
  Tcio_sys_data proxy(VelSuiteLocation(global));
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
  if (proxy.query(schema.GlobalParamstr(), record.Str(), session.Str(), rstno, rststr, rstrs) == 0) return nullptr;
  // A call that succeeded without a record set yields an empty one, which leaves null to mean a
  // refusal.
  TVelRecordsetPtr rows = VarToRecordset(rstrs);
  return rows ? rows : TVelRecordset::Create();
}

// A single row is taken without asking. With more, the list position serves as the row number,
// which holds because TfrmSaleChoice adds its items in row order.
TVelRecordsetPtr VelChooseSale(const TVelRecordsetPtr& Rows, const QString& Table, QWidget* Parent) {
  int row = 0;
  if (Rows->RecordCount() > 1) {
    TfrmSaleChoice dialog(Rows, Table, Parent);
    if (VelDialogs::ExecModal(&dialog) != mrOk || dialog.lst_Sales->currentRow() < 0) return nullptr;
    row = dialog.lst_Sales->currentRow();
  }
  TVelRecordsetPtr chosen = Rows->CloneStructure();
  QVariantList values;
  for (int f = 0; f < Rows->FieldCount(); ++f) values << Rows->ValueAt(row, f);
  chosen->AppendRecord(values);
  chosen->First();
  return chosen;
}

TfrmSaleChoice::TfrmSaleChoice(const TVelRecordsetPtr& Rows, const QString& Table, QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(TT("销售单选择"));
  setObjectName(TT("frmSaleChoice"));
  auto* layout = new QVBoxLayout(this);
  lst_Sales = new QListWidget(this);
  for (Rows->First(); !Rows->Eof(); Rows->Next())
    lst_Sales->addItem(TT("%1  %2  ￥%3")
                           .arg(Rows->AsString(Table + TT("_sVocno")), Rows->AsString(Table + TT("_dTrxDate")))
                           .arg(Rows->AsFloat(Table + TT("_mTotalAmt")), 0, 'f', 2));
  if (lst_Sales->count() > 0) lst_Sales->setCurrentRow(0);
  layout->addWidget(lst_Sales);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

TfrmLineEdit::TfrmLineEdit(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(TT("输入"));
  setObjectName(TT("frmLineEdit"));
  auto* form = new QFormLayout(this);
  const auto box = [this, form](const char* caption, int decimals) {
    auto* b = new QDoubleSpinBox(this);
    b->setDecimals(decimals);
    b->setRange(0, 99999999);
    form->addRow(TT(caption), b);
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

void TfrmLineEdit::Load(const TVelRecordsetPtr& Lines, const QString& Table, int Row) {
  const auto value = [&](const char* field) { return VelLineValue(Lines, Table, Row, QString::fromLatin1(field)).toDouble(); };
  Price = value("nPrice");
  flt_nQty->setValue(value("nQty"));
  // Silenced so that loading the rate computes no price: the stored nActualPrice may differ from
  // Price times the rate, say 58 where a list price of 80 at 0.75 would give 60.
  flt_nDiscount->blockSignals(true);
  flt_nDiscount->setValue(value("nDiscount"));
  flt_nDiscount->blockSignals(false);
  flt_nActualPrice->setValue(value("nActualPrice"));
  flt_mDiscountAmt->setValue(value("mDiscountAmt"));
}
