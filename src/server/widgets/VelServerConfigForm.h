#pragma once
// "设置": the server's switches, ports and intervals. Only the tab "网络"
// with the remote service is shown; the chat controls and the tabs "邮件"
// and "短信" are hidden, but their values are kept and written back.
//
// OK checks every field before it changes anything: ports 1-65535,
// intervals 0 or more. A wrong value is named in a warning, and the dialog
// stays open with the configuration untouched.
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace VelServer {
class TVelConfigurationManager;
}

class TfrmConfig : public QDialog {
  Q_OBJECT

public:
  TfrmConfig(VelServer::TVelConfigurationManager& Configuration, QWidget* Parent = nullptr);

  QTabWidget* PageControl1 = nullptr;
  QCheckBox* chk_remote = nullptr;
  QLabel* lbl_remote_port = nullptr;
  QLineEdit* edt_remote_port = nullptr;
  QCheckBox* chk_comm = nullptr;
  QLabel* lbl_comm_port = nullptr;
  QLineEdit* edt_comm_port = nullptr;
  QCheckBox* chk_email = nullptr;
  QLabel* lbl_email_send_interval = nullptr;
  QLineEdit* edt_email_send_interval = nullptr;
  QCheckBox* chkEnabledSms = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* edtSmsSendInterval = nullptr;
  QPushButton* btn_ok = nullptr;
  QPushButton* btn_cancel = nullptr;

private:
  void FormCreate();
  void btn_okClick();

  VelServer::TVelConfigurationManager& FConfiguration;
};
