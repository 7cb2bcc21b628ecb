#pragma once
// Parts the hr dialogs share.
//
// The period part: a year and a number combo over a period manager. Choosing a year lists that year's numbers; choosing a
// number shows the period's begin and end dates (and its description) in
// the edits; a period the manager does not know is shown as its message.
class QComboBox;
class QDialog;
class QHBoxLayout;
class QPushButton;
class QDateEdit;
class QLineEdit;
class TVelPeriodManager;

// Years := the manager's period years.
void VelFillPeriodYears(const TVelPeriodManager& Periods, QComboBox& Years);
// Wires the combos to the manager, which must live as long as they do.
void VelConnectPeriodCombos(const TVelPeriodManager& Periods, QComboBox* Years, QComboBox* Nos, QDateEdit* Begin, QDateEdit* End,
                            QLineEdit* Descr = nullptr);

// "确定" and "取消" (btnOK, btnCancel; 取消 closes with mrCancel) at the
// right of a row the caller adds to its layout.
QHBoxLayout* VelOkCancelRow(QDialog* Form, QPushButton*& Ok, QPushButton*& Cancel);
