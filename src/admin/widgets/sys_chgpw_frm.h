#pragma once
// "修改密码": the logged-on user changes the own password. The business
// server checks the old password against the stored hash and stores the
// new one hashed; the window never compares, keeps or shows a password.
#include "core/widgets/VelForm.h"

#include <memory>

class QLineEdit;
class QPushButton;
class Tcio_sys_system;

class Tfrm_sys_chgpw : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_chgpw, TVelForm)

public:
  explicit Tfrm_sys_chgpw(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_chgpw() override;
  bool FormInit() override;

  // "确认": answers true when the server changed the password (the window
  // then closes with OK).
  bool ChangePassword();

  QLineEdit* edt_OldPassword;
  QLineEdit* edt_NewPassword;
  QLineEdit* edt_ConfirmPassword;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

private:
  std::unique_ptr<Tcio_sys_system> FSystem;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
