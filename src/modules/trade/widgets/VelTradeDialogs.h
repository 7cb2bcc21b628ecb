#pragma once
// What the trade module's small fixed dialogs share: the window set up
// with its name and title and a column layout, and the row of "确定"
// (btn_ok) and "取消" (BitBtn2, closing with Cancel) at its foot.
#include <QString>

class QDialog;
class QPushButton;
class QVBoxLayout;

QVBoxLayout* VelFixedDialogLayout(QDialog* Dialog, const QString& Name, const QString& Title);
void VelAddOkCancelRow(QDialog* Dialog, QVBoxLayout* Layout, QPushButton*& Ok, QPushButton*& Cancel);
