/*
 * Builds the two masked password dialogs from one pair of helpers and runs the change dialog in a
 * loop until it succeeds or is given up. The dialogs only collect text. ChangeFilePassword reads
 * their accessors after the modal run, compares the two new entries itself and leaves the
 * judgement of the old password to the caller's Change.
 */
#include "reports/widgets/sys_file_password_frm.h"

#include "platform/dialogs/VelDialogs.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
QString FpText(const char* utf8) { return QString::fromUtf8(utf8); }
constexpr int kPasswordLength = 19;

QLineEdit* PasswordEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setEchoMode(QLineEdit::Password);
  // QLineEdit cuts longer input, pasted text included, to this length without a message.
  edit->setMaxLength(kPasswordLength);
  return edit;
}

QDialogButtonBox* OkCancel(QDialog* dialog) {
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
  buttons->button(QDialogButtonBox::Ok)->setText(FpText("确定"));
  buttons->button(QDialogButtonBox::Cancel)->setText(FpText("取消"));
  QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return buttons;
}
}  // namespace

Tfrm_sys_file_password_validate::Tfrm_sys_file_password_validate(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(FpText("密码"));
  auto* layout = new QFormLayout(this);
  edt_password = PasswordEdit(this);
  layout->addRow(FpText("请输入密码："), edt_password);
  layout->addRow(OkCancel(this));
}

QString Tfrm_sys_file_password_validate::Password() const { return edt_password->text(); }

Tfrm_sys_file_password::Tfrm_sys_file_password(QWidget* Parent) : QDialog(Parent) {
  setWindowTitle(FpText("密码"));
  auto* layout = new QFormLayout(this);
  edt_old = PasswordEdit(this);
  edt_new = PasswordEdit(this);
  edt_confirm = PasswordEdit(this);
  layout->addRow(FpText("原密码"), edt_old);
  layout->addRow(FpText("新密码"), edt_new);
  layout->addRow(FpText("确认新密码"), edt_confirm);
  layout->addRow(OkCancel(this));
}

QString Tfrm_sys_file_password::OldPassword() const { return edt_old->text(); }
QString Tfrm_sys_file_password::Password() const { return edt_new->text(); }
QString Tfrm_sys_file_password::ConfirmPassword() const { return edt_confirm->text(); }

// Each pass builds a new form, so after either warning all three edits start empty again. The new
// entries are compared first, so Change never sees a mismatched pair, but two empty entries agree
// and do reach it.
bool ChangeFilePassword(const std::function<int(const QString& OldPassword, const QString& NewPassword)>& Change) {
  for (;;) {
    Tfrm_sys_file_password form;
    if (VelDialogs::ExecModal(&form) != mrOk) return false;
    if (form.Password() != form.ConfirmPassword()) {
      VelDialogs::ShowWarning(FpText("两次密码不一致"));
      continue;
    }
    const int answer = Change(form.OldPassword(), form.Password());
    if (answer == 1) return true;
    // Only 1 and negative answers end the loop; 0, or another positive number, counts as a wrong
    // old password and asks again.
    if (answer < 0) return false;
    VelDialogs::ShowWarning(FpText("原始密码错误"));
  }
}
