#pragma once
// Toolbar actions that take records out of the system: SMS tasks written
// for the selected records (sent later by the application server), a mail
// or web link built from the current record and opened by the desktop, and
// a file stored in the current record opened in its program.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class TVelFunctionSchema;
class TVelProgressIndicator;
class Tfrm_sys_sms_editor;

// "手机短信": one text with placeholders, one task per selected record that
// has a mobile number, inserted into the outbox of 系统管理-短信平台.
class TVelSendSMS : public TVelActionButton {
  VEL_CLASS(TVelSendSMS, TVelActionButton)
public:
  TVelSendSMS();
  ~TVelSendSMS() override;
  TVelActionResult Execute(QVariant& rec) override;

  // The tasks of the selected rows for the subject and text typed (what
  // 确定 in the SMS window runs under the progress window); stops at a
  // refused insert or a cancel. The number of tasks inserted.
  int CreateSMSTasks(TVelProgressIndicator* Progress, const QString& Caption, const QString& Content);

private:
  void LoadSMSSchema();

  QString FTableName;
  std::unique_ptr<TVelFunctionSchema> FSMSSchema;
  QString FSMSTableName;
};

// Opens the button parameter "Url" with the current record's values put in
// (each percent-encoded); only mailto, http and https addresses open.
class TVelSendEmail : public TVelActionButton {
  VEL_CLASS(TVelSendEmail, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};

// Writes the current record's stored file (sCaption + sFileExt, oContent)
// into the user's private temporary folder and opens it.
class TVelReadFile : public TVelActionButton {
  VEL_CLASS(TVelReadFile, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
