/*
 * Adds up quantities entered in several units into one total in the base unit. FormInit turns the
 * rule records into table rows, each with a line edit whose changes call UpdateTotal, which calls
 * Value to sum the rows again. FValue is both the starting quantity and the last total, so
 * SetConvertRules and SetValue must come before FormInit. The key rules, the number reader and the
 * button row are free functions that other dialogs can use too.
 */
#include "editors/widgets/sys_unit_convertion_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace VelUnitConvertionFrm {

QString UcS(const char* utf8) { return QString::fromUtf8(utf8); }

// FormInit also uses the first two column numbers as field indexes, so a rule record must hold the
// unit in field 0 and the rate in field 1.
enum { colUcUnit = 0, colUcRate = 1, colUcQty = 2 };

// A number as the dialogs show it: no exponent, no trailing zeros.
QString UcNumberText(double v) {
  // Six decimals, then zeros are cut only while a point remains: 2.500000 becomes 2.5, while
  // 100.000000 becomes 100 and keeps its own zeros. A tiny negative value such as -0.0000001
  // shrinks to -0 and is shown as 0.
  QString t = QString::number(v, 'f', 6);
  while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.')))) t.chop(1);
  return t == QStringLiteral("-0") ? QStringLiteral("0") : t;
}

}  // namespace VelUnitConvertionFrm

using namespace VelUnitConvertionFrm;

bool VelQuantityKeyAllowed(const QString& CellText, QChar Key) {
  if (Key == QLatin1Char('-')) return CellText.isEmpty();
  if (Key == QLatin1Char('.')) return !CellText.contains(QLatin1Char('.'));
  return (Key >= QLatin1Char('0') && Key <= QLatin1Char('9')) || Key == QChar(8);
}

QValidator::State TVelQuantityValidator::validate(QString& Input, int&) const {
  QString typed;
  // Replays the text as if typed key by key. "1-2" fails at the minus because "1" is already
  // there, and "1.2.3" fails at the second point. An empty text or a lone "-" passes, and
  // VelQuantityValue reads it as 0.
  for (const QChar ch : Input) {
    if (!VelQuantityKeyAllowed(typed, ch) || ch == QChar(8)) return Invalid;
    typed += ch;
  }
  return Acceptable;
}

double VelQuantityValue(const QString& Text) {
  bool ok = false;
  const double v = Text.trimmed().toDouble(&ok);
  return ok ? v : 0.0;
}

void VelAddOkCancelRow(QDialog* Dialog, QBoxLayout* Layout, QPushButton*& OK, QPushButton*& Cancel) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  OK = new QPushButton(UcS("确定"), Dialog);
  Cancel = new QPushButton(UcS("取消"), Dialog);
  for (QPushButton* b : {OK, Cancel}) {
    // Keeps Enter in an edit from pressing a button and closing the dialog.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  Layout->addLayout(buttons);
  QObject::connect(OK, &QPushButton::clicked, Dialog, &QDialog::accept);
  QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
}

Tfrm_sys_unit_convertion::Tfrm_sys_unit_convertion(QWidget* AOwner) : QDialog(AOwner) {
  setWindowTitle(UcS("单位换算"));
  resize(290, 260);
  auto* layout = new QVBoxLayout(this);
  lblTotal = new QLabel(this);
  lblTotal->setObjectName(UcS("lblTotal"));
  QFont bold = lblTotal->font();
  bold.setBold(true);
  lblTotal->setFont(bold);
  layout->addWidget(lblTotal);
  sgList = new QTableWidget(0, 3, this);
  sgList->setObjectName(UcS("sgList"));
  sgList->setHorizontalHeaderLabels({UcS("计量单位"), UcS("换算比例"), UcS("计量数量")});
  sgList->verticalHeader()->hide();
  sgList->verticalHeader()->setDefaultSectionSize(20);
  sgList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  sgList->setColumnWidth(colUcUnit, 60);
  sgList->setColumnWidth(colUcRate, 60);
  sgList->setColumnWidth(colUcQty, 120);
  sgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  layout->addWidget(sgList, 1);
  VelAddOkCancelRow(this, layout, btnOK, btnCancel);
}

Tfrm_sys_unit_convertion::~Tfrm_sys_unit_convertion() = default;

void Tfrm_sys_unit_convertion::FormInit() {
  // Removes the rows of an earlier call, with their editors, so FormInit can run again.
  sgList->setRowCount(0);
  if (FConvertRules) {
    for (FConvertRules->First(); !FConvertRules->Eof(); FConvertRules->Next()) {
      const int row = sgList->rowCount();
      sgList->insertRow(row);
      for (int col : {colUcUnit, colUcRate}) {
        // A record with too few fields gives an empty value here, which becomes an empty unit or a
        // rate of 0.
        const QVariant v = col < FConvertRules->FieldCount() ? FConvertRules->Value(col) : QVariant();
        auto* cell = new QTableWidgetItem(col == colUcRate ? UcNumberText(VelQuantityValue(v.toString())) : v.toString());
        cell->setFlags(Qt::ItemIsEnabled);
        sgList->setItem(row, col, cell);
      }
      // The quantity cells are always edited, each through the key rules.
      auto* edit = new QLineEdit(sgList);
      edit->setObjectName(UcS("edt_qty_%1").arg(row + 1));
      edit->setFrame(false);
      edit->setValidator(new TVelQuantityValidator(edit));
      // Connected for every row, so the setText below already recalculates the total and
      // overwrites FValue. Each row's rate cell is set before its editor, because Value reads that
      // cell without a check.
      connect(edit, &QLineEdit::textChanged, this, [this] { UpdateTotal(); });
      sgList->setCellWidget(row, colUcQty, edit);
    }
  }
  if (sgList->rowCount() > 0) {
    if (FValue != 0) QuantityEdit(0)->setText(UcNumberText(FValue));
    sgList->setCurrentCell(0, colUcQty);
    QuantityEdit(0)->setFocus();
  }
  // Needed even after the setText above, since with no rows or a starting value of 0 no edit has
  // changed and the label would stay empty.
  UpdateTotal();
}

QLineEdit* Tfrm_sys_unit_convertion::QuantityEdit(int Row) const {
  return qobject_cast<QLineEdit*>(sgList->cellWidget(Row, colUcQty));
}

double Tfrm_sys_unit_convertion::Value() {
  double total = 0;
  for (int r = 0; r < sgList->rowCount(); ++r) {
    const QLineEdit* edit = QuantityEdit(r);
    // The rate is read back from the cell, so the total uses it as shown, at six decimals.
    // Quantities 3 and 2 at rates 1 and 12 give 3 + 24 = 27.
    total += VelQuantityValue(edit ? edit->text() : QString()) * VelQuantityValue(sgList->item(r, colUcRate)->text());
  }
  FValue = total;
  return FValue;
}

void Tfrm_sys_unit_convertion::UpdateTotal() {
  const QString unit = sgList->rowCount() > 0 ? sgList->item(0, colUcUnit)->text() : QString();
  lblTotal->setText(UcS("总数量：") + UcNumberText(Value()) + QLatin1Char(' ') + unit);
}

bool ShowUnitConversion(const QVariant&, const TVelRecordsetPtr& Rules, double& Quantity) {
  Tfrm_sys_unit_convertion form;
  form.SetConvertRules(Rules);
  form.SetValue(Quantity);
  form.FormInit();
  // Quantity is written only after OK; any other result leaves the caller's number alone.
  if (VelDialogs::ExecModal(&form) != mrOk) return false;
  Quantity = form.Value();
  return true;
}
