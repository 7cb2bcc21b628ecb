/*
 * Declares the password dialog, which gives its results through two read accessors and leaves its
 * widgets public, with only the OK check kept private.
 */
#pragma once
// "修改密码": the administrator password of the account-suite window.
#include <QDialog>

class QLineEdit;
class QLabel;
class QPushButton;

class Tfrm_acc_chgpassword : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_acc_chgpassword(QWidget* parent = nullptr);

  QString OldPassword() const;
  QString NewPassword() const;

  QLineEdit* edt_OldPassword;
  QLineEdit* edt_NewPassword;
  QLineEdit* edt_ConfirmPassword;
  QLabel* lbl_Note;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

private:
  void btn_OkClick();
};
