#pragma once
// "数据连接": our own dialog for a connection string of the system, in
// place of the platform's data-link dialog. An account-suite file (SQLite,
// the Jet form) or a PostgreSQL server (host, port, database, user: the
// SQL Server form), written as TVelConnection::Open reads them. The
// password only serves "测试连接": it is masked and never part of the
// string (libpq's password file or PGPASSWORD supplies it later).
#include <QDialog>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

// The string without its password items ("Password", "Pwd").
QString VelConnectionStringWithoutPassword(const QString& ConnectionString);

class Tfrm_sys_connection_string : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_sys_connection_string(QWidget* AOwner = nullptr);
  ~Tfrm_sys_connection_string() override;

  // Fills the fields from a string; one the system cannot read leaves the
  // fields empty (file form).
  void SetConnectionString(const QString& Value);
  // The string of the fields, never with a password.
  QString ConnectionString() const;
  // Empty when the fields make a usable string, else the message.
  QString CheckFields() const;
  // Opens the connection the fields describe (with the typed password) and
  // tells the user whether it worked; true when it did.
  bool TestConnection();
  bool IsServer() const;
  void SetServer(bool Value);

  QRadioButton* rbFile = nullptr;
  QRadioButton* rbServer = nullptr;
  QLineEdit* edtFile = nullptr;
  QPushButton* btnBrowse = nullptr;
  QLineEdit* edtHost = nullptr;
  QSpinBox* spnPort = nullptr;
  QLineEdit* edtDatabase = nullptr;
  QLineEdit* edtUser = nullptr;
  QLineEdit* edtPassword = nullptr;
  QPushButton* btnTest = nullptr;
  QPushButton* btnOK = nullptr;
  QPushButton* btnCancel = nullptr;

private:
  void UpdateControls();
  void btnOKClick();
};
