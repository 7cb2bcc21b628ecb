#pragma once
// The small editor "帐套" that asks for the name of a new local suite.
#include <QDialog>

class QComboBox;
class QLineEdit;
class QLabel;
class QPushButton;

class Tfrm_Acc_Book_Edt : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_Acc_Book_Edt(QWidget* parent = nullptr);
  QString AccBookName() const;

  // The database part, below the visible area: the kind ("Access" or
  // "MsSQL") and the connection string the connection dialogs gave.
  QString ConnectionString() const { return FConnectionString; }
  // Fills the display "数据库配置" item by item of the string.
  void SetConnectionString(const QString& Value);
  // The server database's password from the connection dialog (not kept
  // in the connection string).
  QString Password() const { return FPassword; }

  QLabel* lbl_Name;
  QLineEdit* edt_Name;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;
  QComboBox* cmb_DBType;
  QLineEdit* edt_DBConfig;
  QLineEdit* edt_Location;
  QPushButton* btn_Location;
  QPushButton* btn_Connect;

private:
  void btn_OkClick();
  void btn_ConnectClick();
  QString FConnectionString;
  QString FPassword;
};
