#pragma once
// The connection dialogs of the suite editor: a suite file
// ("Access数据库连接") or a PostgreSQL database ("MsSQL数据库连接"). The
// connection strings they give carry no password: the server database's
// password is handed on separately for one use (Password) and never stored.
#include <QDialog>

class QLineEdit;
class QPushButton;

class Tfrm_Acc_AccessConnect : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_Acc_AccessConnect(QWidget* parent = nullptr);
  QString ConnectionString() const;

  QLineEdit* edt_File;
  QPushButton* btn_Browse;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;
};

class Tfrm_Acc_MsSQLConnect : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_Acc_MsSQLConnect(QWidget* parent = nullptr);
  // "Provider=SQLOLEDB.1;Data Source=<server>;User ID=<user>;Initial Catalog=<database>"
  QString ConnectionString() const;
  QString Password() const;

  QLineEdit* edt_Server;
  QLineEdit* edt_User;
  QLineEdit* edt_Password;
  QLineEdit* edt_Database;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;
};
