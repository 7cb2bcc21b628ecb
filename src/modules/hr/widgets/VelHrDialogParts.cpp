/*
 * Fills and links the period controls of a dialog and builds its button row. A change of year
 * refills the numbers, and that in turn updates the dates, so connecting before filling the years
 * sets the whole chain.
 */
#include "modules/hr/widgets/VelHrDialogParts.h"

#include "base/VelError.h"
#include "core/widgets/VelDialogForm.h"
#include "platform/dialogs/VelDialogs.h"
#include "statements/VelPeriodManager.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

void VelFillPeriodYears(const TVelPeriodManager& Periods, QComboBox& Years) {
  QStringList years;
  Periods.GetPeriodYears(years);
  Years.clear();
  Years.addItems(years);
}

void VelConnectPeriodCombos(const TVelPeriodManager& Periods, QComboBox* Years, QComboBox* Nos, QDateEdit* Begin, QDateEdit* End,
                            QLineEdit* Descr) {
  QObject::connect(Years, &QComboBox::currentTextChanged, Nos, [&Periods, Years, Nos] {
    QStringList nos;
    Periods.GetPeriodNos(Years->currentText(), nos);
    // Clearing emits an empty number, which the handler below ignores; adding items then selects
    // the first one and so loads its dates.
    Nos->clear();
    Nos->addItems(nos);
  });
  QObject::connect(Nos, &QComboBox::currentTextChanged, Begin, [&Periods, Years, Nos, Begin, End, Descr] {
    const QString year = Years->currentText(), no = Nos->currentText();
    if (no.isEmpty()) return;
    try {
      Begin->setDate(Periods.GetBeginDate(year, no).date());
      End->setDate(Periods.GetEndDate(year, no).date());
      if (Descr) Descr->setText(Periods.GetPeriodDescr(year, no));
    } catch (const EVelError& e) {
      VelDialogs::ShowInfo(e.Message());
    }
  });
}

// Hands the buttons back through Ok and Cancel. The row has no parent until the caller adds it to
// a layout.
QHBoxLayout* VelOkCancelRow(QDialog* Form, QPushButton*& Ok, QPushButton*& Cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  Ok = TVelDialogForm::MakeOkButton(Form, QStringLiteral("btnOK"), 0, 0);
  Cancel = TVelDialogForm::MakeCancelButton(Form, QStringLiteral("btnCancel"), 0, 0);
  row->addWidget(Ok);
  row->addWidget(Cancel);
  return row;
}
