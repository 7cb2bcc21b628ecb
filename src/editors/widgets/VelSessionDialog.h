#pragma once
// TVelSessionDialog: the base window of every dialog that asks for the
// values of one form definition and hands them back as a session
// parameter string. Callers: create, set GlobalParamstr, FormInfo,
// optionally DataDicManager and OnValidate, call FormInit, optionally set
// SessionParamstr, run it modally, read SessionParamstr on OK, free it.
// Tfrm_sys_session "输入" is the plain parameter dialog: one input editor
// with "确定" and "取消" below it.
#include "core/VelClassRegistry.h"
#include "core/VelParameters.h"

#include <QDialog>
#include <functional>
#include <memory>

class QPushButton;
class QFrame;
class TVelDataDicManager;
class TVelFormInfo;
class TVelInputEditor;

// A last check of the values before OK closes the dialog.
using TVelValidateSessionEvent = std::function<bool(const QVariant& Value)>;

class TVelSessionDialog : public QDialog {
  Q_OBJECT
  // Query nodes and other callers make their dialogs by class name.
  VEL_ROOT_CLASS(TVelSessionDialog, QWidget*)

public:
  explicit TVelSessionDialog(QWidget* AOwner = nullptr);
  ~TVelSessionDialog() override;

  QVariant GlobalParamstr() const { return GetGlobalParamstr(); }
  void SetGlobalParamstr(const QVariant& Value) { DoSetGlobalParamstr(Value); }
  QVariant SessionParamstr() { return GetSessionParamstr(); }
  void SetSessionParamstr(const QVariant& Value) { DoSetSessionParamstr(Value); }
  TVelDataDicManager* DataDicManager() const { return FDataDicManager; }
  // Borrowed: the caller's cache outlives the dialog.
  void SetDataDicManager(TVelDataDicManager* Value) { FDataDicManager = Value; }
  TVelFormInfo* FormInfo() const { return FFormInfo; }
  void SetFormInfo(TVelFormInfo* Value) { FFormInfo = Value; }
  const TVelValidateSessionEvent& OnValidate() const { return FOnValidate; }
  void SetOnValidate(TVelValidateSessionEvent Value) { FOnValidate = std::move(Value); }
  int ButtonWidth() const { return FButtonWidth; }
  int ButtonHeight() const { return FButtonHeight; }
  // True when the dialog made its cache itself and frees it.
  bool OwnsDataDicManager() const { return bool(FOwnDataDicManager); }

  // Makes a cache when none was given (freed with the dialog).
  virtual void FormInit();
  // A button of the dialog's button size at that place; it is never a
  // default button (Enter does not press it).
  QPushButton* CreateButton(const QString& Caption, int Left, int Top, std::function<void()> OnClick);
  // The dialogs' common look: caption, object name and the 12-pixel 宋体.
  void SetDialogLook(const QString& Caption, const QString& Name);

protected:
  virtual QVariant GetGlobalParamstr() const { return FGlobalParam.Str(); }
  virtual void DoSetGlobalParamstr(const QVariant& Value) { FGlobalParam.SetStr(Value); }
  virtual QVariant GetSessionParamstr() { return FSessionParam.Str(); }
  virtual void DoSetSessionParamstr(const QVariant& Value) { FSessionParam.SetStr(Value); }
  // Called after the editor and buttons are made, before the window is sized.
  virtual void AfterCreateControls() {}
  // The panel an editor is laid out on, at 8, 8 ("ControlsPanel").
  QFrame* CreateControlsPanel();
  // "确定" (ConfirmButton) and "取消" (CancelButton, rejects) side by side
  // below the right end of Panel.
  void CreateConfirmButtons(const QFrame* Panel, std::function<void()> OnConfirm, QPushButton*& Confirm,
                            QPushButton*& Cancel);
  // The fixed client size around Panel and the button row below it.
  void FitToPanel(const QFrame* Panel);

  int FButtonWidth = 75;
  int FButtonHeight = 25;
  TVelParameters FGlobalParam;
  TVelParameters FSessionParam;

private:
  std::unique_ptr<TVelDataDicManager> FOwnDataDicManager;
  TVelDataDicManager* FDataDicManager = nullptr;
  TVelFormInfo* FFormInfo = nullptr;
  TVelValidateSessionEvent FOnValidate;
};

// Makes the parameter dialog of the class ClassName (registered, and a
// TVelSessionDialog), titled Caption, for the form definition FormInfo,
// and runs its FormInit. Raises a clear message for an unknown class or a
// class that is no parameter dialog.
std::unique_ptr<TVelSessionDialog> VelCreateSessionDialog(const QString& ClassName, const QString& Caption,
                                                          const QVariant& GlobalParamstr,
                                                          TVelDataDicManager* DataDicManager, TVelFormInfo* FormInfo);

class Tfrm_sys_session : public TVelSessionDialog {
  Q_OBJECT
  VEL_CLASS(Tfrm_sys_session, TVelSessionDialog)

public:
  explicit Tfrm_sys_session(QWidget* AOwner = nullptr);
  ~Tfrm_sys_session() override;

  void FormInit() override;
  // Back to the defaults.
  void Reset();
  // Checks the values (and OnValidate); closes with OK when they pass.
  void Confirm();

  QFrame* ControlsPanel() const { return FControlsPanel; }
  QPushButton* ConfirmButton() const { return FConfirmButton; }
  QPushButton* CancelButton() const { return FCancelButton; }
  TVelInputEditor* InputEditor() const { return FInputEditor.get(); }

protected:
  QVariant GetSessionParamstr() override;
  void DoSetSessionParamstr(const QVariant& Value) override;
  void showEvent(QShowEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

private:
  QFrame* FControlsPanel = nullptr;
  QPushButton* FConfirmButton = nullptr;
  QPushButton* FCancelButton = nullptr;
  std::unique_ptr<TVelInputEditor> FInputEditor;
};
