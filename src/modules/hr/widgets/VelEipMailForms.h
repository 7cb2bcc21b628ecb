#pragma once
// The office's mail on the desktop: the mail window "邮件" (receivers
// picked in "数据选择") and its toolbar action 新邮件, which makes one mail
// task per receiver through the office object's SendEmail.
#include "core/VelParameters.h"
#include "core/widgets/VelDialogForm.h"
#include "platform/ado/VelRecordset.h"
#include "runtime/widgets/VelActionButton.h"
#include "modules/hr/widgets/sys_multi_select_frm.h"

#include <functional>
#include <memory>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;
class QTimer;
class TVelFunctionSchema;
class TVelProgressIndicator;

// The receivers' row of a message window: the edit "edt_receiver" and the
// picker's button "btn_receiver" beside it.
void VelAddReceiverRow(QFormLayout& Form, QWidget* Parent, const QString& Caption, QLineEdit*& Edit, QPushButton*& Button);


// "邮件": sender account, receivers (picked from the receiver provider),
// subject, attachments and text.
class Tfrm_eip_email_new : public TVelDialogForm {
  Q_OBJECT

public:
  explicit Tfrm_eip_email_new(QWidget* parent = nullptr);

  QPushButton* btn_ok = nullptr;
  QPushButton* btn_attach = nullptr;
  QPushButton* btn_cancel = nullptr;
  QComboBox* cbo_sender = nullptr;
  QLineEdit* edt_sender_address = nullptr;
  QLineEdit* edt_receiver = nullptr;
  QPushButton* btn_receiver = nullptr;
  QLineEdit* edt_subject = nullptr;
  QListWidget* lv_attachment = nullptr;
  QPlainTextEdit* mmo_content = nullptr;

  TVelParameters GlobalParam;
  TVelParameters RecordParam;
  TVelParameters SessionParam;
  TVelRecordsetPtr Senders;
  QString SenderProvider;
  QString ReceiverProvider;
  const TVelFunctionSchema* FFunctionSchema = nullptr;
  std::function<bool(QObject*)> FOnAction;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;

  // The providers from the schema's record form, and the senders.
  void FormInit();
  void LoadSenders();
  // Adds a file to the attachment list (with the messages of a missing or
  // listed file).
  void AddAttachment(const QString& FileName);
  // Asks, then removes the selected attachments.
  void DeleteAttachments();
  // Appends the picked receivers "%s<%s>;".
  void AppendReceivers(const TVelRecordsetPtr& Picked);
  // The paths of the attachment list in order.
  QStringList AttachmentPaths() const;
  // The task values of the table of the mail task (without the receiver's
  // own): sender, subject, content and the attachments that still exist,
  // counted and numbered without gaps (a file gone is named in Missing).
  void BuildTask(TVelParameters& Task, QStringList& Missing) const;

private:
  void ChooseSender(int Index);
  void Confirm();
};

// 新邮件: one mail task per receiver of the window.
class TEipEmailNew : public TVelActionButton {
  VEL_CLASS(TEipEmailNew, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The tasks for the window's values: what "确定" runs in the progress
  // window. The number of tasks made.
  int CreateTasks(Tfrm_eip_email_new& Form, TVelProgressIndicator* Progress);

protected:
  bool GetEnabled() const override { return true; }

private:
  QString FTableName;
};

void RegisterEipClasses();
