/*
 * Builds a dialog of three masked fields and sends the old and the new password to the system
 * object in a single call. FormInit has to run before the confirm button can succeed, because it
 * creates the proxy that ChangePassword uses. ChangePassword makes its local checks first, then
 * the call, and closes the window only when the call reports success; a refusal leaves the typed
 * text in place for another try.
 */
#include "admin/widgets/sys_chgpw_frm.h"

#include "core/VelPasswordRule.h"
#include "core/cio_sys_system.h"
#include "platform/dialogs/VelDialogs.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_sys_chgpw::Tfrm_sys_chgpw(QWidget* AOwner, bool IsMdiChild) : TVelForm(AOwner, IsMdiChild) {
  setWindowTitle(QStringLiteral("修改密码"));
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  auto edit = [this, form](const QString& caption) {
    auto* e = new QLineEdit(this);
    e->setEchoMode(QLineEdit::Password);
    form->addRow(caption, e);
    return e;
  };
  edt_OldPassword = edit(QStringLiteral("原密码"));
  edt_NewPassword = edit(QStringLiteral("新密码"));
  edt_ConfirmPassword = edit(QStringLiteral("确认新密码"));
  // The old-password field has no such cap, so an existing password longer than the limit can
  // still be typed.
  for (QLineEdit* e : {edt_NewPassword, edt_ConfirmPassword}) e->setMaxLength(kVelPasswordMaxLength);
  layout->addLayout(form);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  btn_Ok = new QPushButton(QStringLiteral("确认"), this);
  btn_Ok->setDefault(true);
  btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
  buttons->addWidget(btn_Ok);
  buttons->addWidget(btn_Cancel);
  layout->addLayout(buttons);
  connect(btn_Ok, &QPushButton::clicked, this, [this] { ChangePassword(); });
  connect(btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(300, sizeHint().height());
}

Tfrm_sys_chgpw::~Tfrm_sys_chgpw() = default;

bool Tfrm_sys_chgpw::FormInit() {
  if (!TVelForm::FormInit()) return false;
  // Until the base FormInit has succeeded FSystem stays null, and ChangePassword then answers
  // false at its call.
  FSystem = std::make_unique<Tcio_sys_system>(GlobalParam->GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  return true;
}

bool Tfrm_sys_chgpw::ChangePassword() {
  // Stored passwords are case-sensitive, so the confirmation must match exactly:
  // a confirmation differing only in capitals would store a password the user
  // did not mean.
  if (edt_NewPassword->text() != edt_ConfirmPassword->text()) {
    VelDialogs::ShowInfo(QStringLiteral("两次新密码输入不一致,请重新输入新密码"));
    edt_NewPassword->setFocus();
    return false;
  }
  // The server checks the same rule; asking first spares the round trip.
  if (const QString refusal = VelCheckNewPassword(edt_NewPassword->text()); !refusal.isEmpty()) {
    VelDialogs::ShowInfo(refusal);
    edt_NewPassword->setFocus();
    return false;
  }
  bool changed = false;
  {
    // The passwords travel in this call only; the set goes with it.
    TVelParameters session;
    session.SetValue(QStringLiteral("NewPassword"), edt_NewPassword->text());
    session.SetValue(QStringLiteral("OldPassword"), edt_OldPassword->text());
    // A null FSystem skips the call and leaves changed false; any non-zero answer counts as
    // success.
    changed = FSystem && FSystem->ChgPasswd(GlobalParamstr(), QVariant(), session.Str(), rstno, rststr, rstrs) != 0;
  }
  if (!changed) return false;
  // The fields are emptied before the message box opens, so no password stays in them while the
  // box waits.
  for (QLineEdit* e : {edt_OldPassword, edt_NewPassword, edt_ConfirmPassword}) e->clear();
  VelDialogs::ShowInfo(QStringLiteral("密码修改成功"));
  SetModalResult(mrOk);
  return true;
}
