#pragma once
// "数据库切换": where a suite moves to, another suite file or a PostgreSQL
// database. The choice of the suite's present kind is disabled.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

class Tfrm_acc_switch_config : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_acc_switch_config(QWidget* parent = nullptr);

  // "Access" or "SqlServer" by the selected choice.
  QString DBType() const;
  // Disables the choice of that kind; raises "无法识别的数据库类型 " + name
  // for the kinds this program cannot switch to.
  void SetDBType(const QString& Value);
  // The target's connection string, without a password.
  QString ConnectionString() const;
  // The server database's password for this switch only (from the
  // connection dialog, or a "Password=" item typed into the string).
  QString Password() const;
  // "保存密码": the PostgreSQL target's password goes into libpq's password
  // file once the suite has moved.
  bool SavePassword() const;

  QRadioButton* rb_Access;
  QLineEdit* edt_Location;
  QPushButton* btn_Location;
  QRadioButton* rb_SqlServer;
  QLineEdit* edt_Connection;
  QPushButton* btn_Connection;
  QCheckBox* chk_SavePassword;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

private:
  void btn_OkClick();
  QString FPassword;
};
