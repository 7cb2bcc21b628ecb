#pragma once
// Registering the suites of a server: "搜索远程服务器帐套" asks for the
// server's location, "请选择需要引入的帐套" lists its suites to register.
#include <QDialog>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The row of "确定" (default) and "取消" (rejects) the suite dialogs end with.
QHBoxLayout* VelAccOkCancelRow(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel);

class Tfrm_Acc_SelectAccServer : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_Acc_SelectAccServer(QWidget* parent = nullptr);
  QString ServerName() const;

  QLabel* lbl_Server;
  QLineEdit* edt_Server;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;

private:
  void btn_OkClick();
};

class Tfrm_Acc_Download : public QDialog {
  Q_OBJECT

public:
  explicit Tfrm_Acc_Download(QWidget* parent = nullptr);
  // Adds a suite name, ticked.
  void AddName(const QString& Name);
  // The ticked names in list order.
  QStringList CheckedNames() const;

  QListWidget* lstAccounts;
  QPushButton* btn_Ok;
  QPushButton* btn_Cancel;
};
