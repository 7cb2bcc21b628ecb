/*
 * Collects the old password and a new one typed twice, and accepts only when the two new entries
 * are equal. The old password is not verified here; it is merely handed out together with the new
 * one.
 */
#include "shell/widgets/Acc_ChgPassword_frm.h"

#include "platform/dialogs/VelDialogs.h"
#include "shell/widgets/Acc_Server_frm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_acc_chgpassword::Tfrm_acc_chgpassword(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("修改密码"));
  auto* layout = new QVBoxLayout(this);
  lbl_Note = new QLabel(QStringLiteral("   设置当前操作员进入帐套管理的密码,改变密码时\n必须\n\n输入旧的密码,再连续输入两次新密码,并确认。"), this);
  layout->addWidget(lbl_Note);
  auto* form = new QFormLayout;
  // Each call makes a fresh line edit owned by the dialog that hides what is typed.
  const auto masked = [this] {
    auto* e = new QLineEdit(this);
    e->setEchoMode(QLineEdit::Password);
    return e;
  };
  edt_OldPassword = masked();
  edt_NewPassword = masked();
  edt_ConfirmPassword = masked();
  form->addRow(QStringLiteral("原密码"), edt_OldPassword);
  form->addRow(QStringLiteral("新密码"), edt_NewPassword);
  form->addRow(QStringLiteral("确认新密码"), edt_ConfirmPassword);
  layout->addLayout(form);
  layout->addLayout(VelAccOkCancelRow(this, btn_Ok, btn_Cancel));
  // Must follow VelAccOkCancelRow, which creates the button and fills btn_Ok; before that call the
  // pointer is not set.
  btn_Ok->setText(QStringLiteral("确认"));
  connect(btn_Ok, &QPushButton::clicked, this, &Tfrm_acc_chgpassword::btn_OkClick);
}

// Both passwords are returned exactly as typed, since blanks at either end can be part of a
// password.
QString Tfrm_acc_chgpassword::OldPassword() const { return edt_OldPassword->text(); }
QString Tfrm_acc_chgpassword::NewPassword() const { return edt_NewPassword->text(); }

// Compares the two new entries exactly, including case. Two empty entries are equal and pass, so
// an empty new password is possible.
void Tfrm_acc_chgpassword::btn_OkClick() {
  if (edt_NewPassword->text() != edt_ConfirmPassword->text()) {
    VelDialogs::ShowInfo(QStringLiteral("两次新密码输入不一致,请重新输入新密码"));
    edt_NewPassword->setFocus();
    return;
  }
  accept();
}
