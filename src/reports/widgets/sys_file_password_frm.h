#pragma once
// The password dialogs of the document store: "密码" asking for the
// password of a protected document or attachment, and "密码" changing it
// (原密码, 新密码, 确认新密码). Each edit is masked and takes at most 19
// characters; the business server checks and keeps the password.
#include <QDialog>
#include <functional>

class QLineEdit;

class Tfrm_sys_file_password_validate : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_password_validate(QWidget* Parent = nullptr);
  QString Password() const;
  QLineEdit* edt_password;
};

class Tfrm_sys_file_password : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_file_password(QWidget* Parent = nullptr);
  QString OldPassword() const;
  QString Password() const;
  QString ConfirmPassword() const;
  QLineEdit* edt_old;
  QLineEdit* edt_new;
  QLineEdit* edt_confirm;
};

// Changes a document's password: the dialog until the two new entries
// agree ("两次密码不一致") and Change accepts the old one (Change answers
// 1 done, 0 old password wrong: "原始密码错误" and the dialog again, -1
// another failure, already shown). False on cancel or failure.
bool ChangeFilePassword(const std::function<int(const QString& OldPassword, const QString& NewPassword)>& Change);
