#include "shell/widgets/Acc_Book_Edt_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

Tfrm_Acc_Book_Edt::Tfrm_Acc_Book_Edt(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("帐套"));
  setFixedSize(301, 89);
  lbl_Name = new QLabel(QStringLiteral("帐套名称"), this);
  lbl_Name->setGeometry(12, 16, 60, 21);
  edt_Name = new QLineEdit(this);
  edt_Name->setGeometry(76, 14, 213, 25);
  lbl_Name->setBuddy(edt_Name);
  btn_Ok = new QPushButton(QStringLiteral("确定"), this);
  btn_Ok->setGeometry(128, 52, 75, 25);
  btn_Ok->setDefault(true);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  btn_Cancel->setGeometry(214, 52, 75, 25);
  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_Acc_Book_Edt::btn_OkClick);
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);  // Escape rejects too
}

QString Tfrm_Acc_Book_Edt::AccBookName() const { return edt_Name->text().trimmed(); }

void Tfrm_Acc_Book_Edt::btn_OkClick() {
  if (AccBookName().isEmpty()) {
    VelDialogs::ShowInfo(lbl_Name->text() + QStringLiteral("不允许为空"));
    edt_Name->setFocus();
    return;
  }
  accept();
}
