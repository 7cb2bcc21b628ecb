#pragma once
// "个人设置": the user's personal values kept by the business server
// (GetUserParam / SetUserParam), the mail account of the client
// configuration and the log-on tip switch.
#include "core/widgets/VelForm.h"

#include <QDomDocument>
#include <memory>

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class Tcio_sys_system;

class Tfrm_sys_user_config : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_user_config, TVelForm)

public:
  explicit Tfrm_sys_user_config(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_user_config() override;
  bool FormInit() override;

  // "确定": saves the personal values and the mail settings, then closes.
  void Confirm();

  QTabWidget* pgc_Pages;
  // 个人邮箱
  QLineEdit* edt_UserMail;
  QLineEdit* edt_UserTitle;
  QLineEdit* edt_Host;
  QLineEdit* edt_Port;
  QLineEdit* edt_UserName;
  QLineEdit* edt_Password;
  QCheckBox* chk_SavePassword;
  QCheckBox* chk_Authorize;
  QPlainTextEdit* mem_Signature;
  // 个人信息
  QTreeWidget* lv_UserInfo;
  QLineEdit* edt_Inplace;
  // 其他
  QCheckBox* chk_ShowTip;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void EditRow(QTreeWidgetItem* Row);
  void PlaceEditor();
  void HostEntered();
  void UserNameEntered();
  void LoadPictures();

  std::unique_ptr<Tcio_sys_system> FSystem;
  std::unique_ptr<TVelParameters> FRecordParam, FSessionParam;
  QDomDocument FSmtpList;
  bool FSmtpLoaded = false;
  QTreeWidgetItem* FEditRow = nullptr;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
