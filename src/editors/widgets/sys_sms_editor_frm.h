#pragma once
// "手机短信": the user writes a short message with a subject, saves it as a
// template or picks a template. The messaging functions open it, and
// after 确定 read edt_sCaption and mmo_sContent; the window itself sends
// nothing.
#include "core/widgets/VelForm.h"

#include <functional>
#include <memory>

class IVelLookupProvider;
class QFrame;
class QPushButton;
class TVelEdit;
class TVelFunctionSchema;
class TVelMemo;
class TVelParameters;

class Tfrm_sys_sms_editor : public TVelForm {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_sms_editor, TVelForm)

public:
  explicit Tfrm_sys_sms_editor(QWidget* AOwner = nullptr, bool IsMdiChild = false);
  ~Tfrm_sys_sms_editor() override;
  bool FormInit() override;

  // Called by 确定 once subject and content are valid, before the window
  // closes with OK.
  const std::function<void()>& OnConfirm() const { return FOnConfirm; }
  void SetOnConfirm(std::function<void()> Value) { FOnConfirm = std::move(Value); }

  // "保存为模板": asks, then stores subject and content as a new template
  // of 系统管理-短信模板; true when stored.
  bool btnSaveClick();
  // "从模板中选择": a template chosen in "短信模板选择" fills both fields.
  void btnLoadClick();
  // "确定".
  void btnOKClick();

  TVelEdit* edt_sCaption;
  TVelMemo* mmo_sContent;
  QPushButton* btnSave;
  QPushButton* btnLoad;
  QPushButton* btnOK;
  QPushButton* btnCancel;
  QFrame* Bevel1;

private:
  TVelFunctionSchema& FunctionSchema();
  bool FieldsValid();

  std::function<void()> FOnConfirm;
  std::unique_ptr<TVelParameters> RecordParam, SessionParam;
  std::unique_ptr<TVelFunctionSchema> FFunctionSchema;
  std::unique_ptr<IVelLookupProvider> LookupProvider;
  QString TemplateTableName;
  int rstno = 0;
  QString rststr;
  QVariant rstrs;
};
