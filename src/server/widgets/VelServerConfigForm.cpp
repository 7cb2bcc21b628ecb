/*
 * Edits the switches, ports and intervals of the chat, mail, remote and SMS services in one tabbed
 * dialog. The constructor builds the pages and calls FormCreate to load the values; btn_okClick
 * checks the four numbers and then stores everything in the shared configuration. That object is
 * held by reference, so it must outlive the dialog, and writing it to a file is left to the
 * caller.
 */
#include "server/widgets/VelServerConfigForm.h"

#include "platform/dialogs/VelDialogs.h"
#include "server/VelServerConfiguration.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

namespace {

// A check box with its label and edit, the two enabled with the box.
QWidget* SwitchedRow(QWidget* page, QFormLayout* form, QCheckBox*& box, const QString& boxText, QLabel*& label,
                     const QString& labelText, QLineEdit*& edit) {
  // The box, label and edit are handed back through the reference parameters, which the
  // constructor binds to the dialog's members. With page as the context object, the connection
  // ends when the page is destroyed.
  box = new QCheckBox(boxText, page);
  label = new QLabel(labelText, page);
  edit = new QLineEdit(page);
  edit->setMaximumWidth(120);
  form->addRow(box);
  form->addRow(label, edit);
  QObject::connect(box, &QCheckBox::toggled, page, [label, edit](bool on) {
    label->setEnabled(on);
    edit->setEnabled(on);
  });
  return page;
}

// The whole text as a decimal integer within [low, high].
std::optional<qint64> ReadNumber(const QLineEdit* edit, qint64 low, qint64 high) {
  // Blanks at the ends are ignored, but the rest must be a number: " 8080 " gives 8080, while
  // "80x" and an empty field give nothing. Both limits are themselves allowed.
  bool ok = false;
  const qint64 v = edit->text().trimmed().toLongLong(&ok, 10);
  if (!ok || v < low || v > high) return std::nullopt;
  return v;
}

}  // namespace

TfrmConfig::TfrmConfig(VelServer::TVelConfigurationManager& Configuration, QWidget* Parent)
    : QDialog(Parent), FConfiguration(Configuration) {
  setWindowTitle(QStringLiteral("设置"));
  PageControl1 = new QTabWidget(this);

  auto* network = new QWidget(PageControl1);
  auto* networkForm = new QFormLayout(network);
  SwitchedRow(network, networkForm, chk_remote, QStringLiteral("开启远程服务"), lbl_remote_port,
              QStringLiteral("远程服务端口号:"), edt_remote_port);
  SwitchedRow(network, networkForm, chk_comm, QStringLiteral("开启聊天服务"), lbl_comm_port,
              QStringLiteral("聊天服务端口号:"), edt_comm_port);
  PageControl1->addTab(network, QStringLiteral("网络"));

  auto* mail = new QWidget(PageControl1);
  auto* mailForm = new QFormLayout(mail);
  SwitchedRow(mail, mailForm, chk_email, QStringLiteral("启用邮件服务器"), lbl_email_send_interval,
              QStringLiteral("邮件发送时间间隔(秒)"), edt_email_send_interval);
  PageControl1->addTab(mail, QStringLiteral("邮件"));

  auto* sms = new QWidget(PageControl1);
  auto* smsForm = new QFormLayout(sms);
  // Built without SwitchedRow, so the interval can be edited whether or not the box is checked.
  chkEnabledSms = new QCheckBox(QStringLiteral("启用短信收发设备"), sms);
  Label1 = new QLabel(QStringLiteral("短信发送时间间隔(秒)"), sms);
  edtSmsSendInterval = new QLineEdit(sms);
  edtSmsSendInterval->setMaximumWidth(120);
  smsForm->addRow(chkEnabledSms);
  smsForm->addRow(Label1, edtSmsSendInterval);
  PageControl1->addTab(sms, QStringLiteral("短信"));

  btn_ok = new QPushButton(QStringLiteral("确定"), this);
  btn_ok->setDefault(true);
  btn_cancel = new QPushButton(QStringLiteral("取消"), this);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btn_ok);
  buttons->addWidget(btn_cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(PageControl1);
  layout->addLayout(buttons);
  connect(btn_ok, &QPushButton::clicked, this, &TfrmConfig::btn_okClick);
  connect(btn_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Has to follow the building of the pages, since it writes to their widgets.
  FormCreate();
}

void TfrmConfig::FormCreate() {
  auto setSwitch = [](QCheckBox* box, QLabel* label, QLineEdit* edit, bool on, qint64 value) {
    box->setChecked(on);
    edit->setText(QString::number(value));
    // Set by hand because toggled is emitted just on a change: a new box is unchecked, so
    // setChecked(false) sends nothing and the edit would stay enabled.
    label->setEnabled(on);
    edit->setEnabled(on);
  };
  setSwitch(chk_comm, lbl_comm_port, edt_comm_port, FConfiguration.ChatServiceSettings().Enabled(),
            FConfiguration.ChatServiceSettings().Port());
  setSwitch(chk_email, lbl_email_send_interval, edt_email_send_interval, FConfiguration.EmailServiceSettings().Enabled(),
            FConfiguration.EmailServiceSettings().SendInterval());
  setSwitch(chk_remote, lbl_remote_port, edt_remote_port, FConfiguration.RemoteServiceSettings().Enabled(),
            FConfiguration.RemoteServiceSettings().Port());
  chkEnabledSms->setChecked(FConfiguration.SmsServiceSettings().Enabled());
  edtSmsSendInterval->setText(QString::number(FConfiguration.SmsServiceSettings().Interval()));
}

void TfrmConfig::btn_okClick() {
  // Every field first; nothing changes unless all are right. A field left
  // as it came from the file keeps that value, even one out of range.
  auto kept = [](const QLineEdit* edit, qint64 low, qint64 high, qint64 current) -> std::optional<qint64> {
    // A chat port of 0 from the file fails the range 1 to 65535, but the untouched text "0" equals
    // the current value and is kept. A typed 70000 matches neither test and is refused.
    if (const auto v = ReadNumber(edit, low, high)) return v;
    if (edit->text() == QString::number(current)) return current;
    return std::nullopt;
  };
  const auto chatPort = kept(edt_comm_port, 1, 65535, FConfiguration.ChatServiceSettings().Port());
  const auto mailInterval =
      kept(edt_email_send_interval, 0, INT32_MAX, FConfiguration.EmailServiceSettings().SendInterval());
  // Held to its range even when untouched: a remote port of 0 from the file blocks OK until it is
  // changed.
  const auto remotePort = ReadNumber(edt_remote_port, 1, 65535);
  const auto smsInterval = kept(edtSmsSendInterval, 0, INT32_MAX, FConfiguration.SmsServiceSettings().Interval());
  struct Check {
    bool ok;
    QString message;
    QLineEdit* edit;
  } checks[] = {
      {bool(chatPort), QStringLiteral("聊天服务端口号必须是 1 到 65535 之间的整数。"), edt_comm_port},
      {bool(mailInterval), QStringLiteral("邮件发送时间间隔(秒)必须是 0 或更大的整数。"), edt_email_send_interval},
      {bool(remotePort), QStringLiteral("远程服务端口号必须是 1 到 65535 之间的整数。"), edt_remote_port},
      {bool(smsInterval), QStringLiteral("短信发送时间间隔(秒)必须是 0 或更大的整数。"), edtSmsSendInterval},
  };
  // Fields are checked whether or not their service is switched on. The first bad one is reported,
  // and returning without accept() keeps the dialog open for a correction.
  for (const Check& c : checks) {
    if (c.ok) continue;
    VelDialogs::ShowWarning(c.message);
    // A field on a tab that is not in front is not visible, so it gets no focus; the message names
    // the field instead.
    if (c.edit->isVisible()) c.edit->setFocus();
    return;
  }
  // From here all four numbers are known to be present, so reading the optionals is valid and the
  // settings change together.
  FConfiguration.ChatServiceSettings().SetEnabled(chk_comm->isChecked());
  FConfiguration.ChatServiceSettings().SetPort(*chatPort);
  FConfiguration.EmailServiceSettings().SetEnabled(chk_email->isChecked());
  FConfiguration.EmailServiceSettings().SetSendInterval(*mailInterval);
  FConfiguration.RemoteServiceSettings().SetEnabled(chk_remote->isChecked());
  FConfiguration.RemoteServiceSettings().SetPort(*remotePort);
  FConfiguration.SmsServiceSettings().SetEnabled(chkEnabledSms->isChecked());
  FConfiguration.SmsServiceSettings().SetInterval(*smsInterval);
  accept();
}
