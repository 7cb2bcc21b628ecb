#pragma once
// The one-value input dialogs ("输入"): a prompt above one data edit, OK
// when the edit's emptiness check passes. Tfrm_dlg_custom_input_box holds
// what the text, float and integer dialogs share; each makes its own edit.
#include "core/widgets/VelDialogForm.h"

#include <QVariant>

class TVelCustomDBEdit;

class Tfrm_dlg_custom_input_box : public TVelDialogForm {
  Q_OBJECT
public:
  explicit Tfrm_dlg_custom_input_box(QWidget* parent = nullptr);

  QPushButton* btn_ok;
  QPushButton* BitBtn2;

  const QString& Prompt() const { return FPrompt; }
  void SetPrompt(const QString& Value) { FPrompt = Value; }
  bool AllowEmpty() const { return FAllowEmpty; }
  void SetAllowEmpty(bool Value) { FAllowEmpty = Value; }
  // Kept for callers that set it; no dialog makes a second edit, and Value2
  // always reads Empty.
  bool Range() const { return FRange; }
  void SetRange(bool Value) { FRange = Value; }
  // The edit's value once the edit is made (Empty when it is empty).
  QVariant Value1() const;
  void SetValue1(const QVariant& Value) { FValue1 = Value; }
  QVariant Value2() const { return QVariant(); }

  // Makes the edit with the prompt above it, the empty flag and the value.
  virtual void FormInit();
  TVelCustomDBEdit* FControl1 = nullptr;
  TVelCustomDBEdit* FControl2 = nullptr;

protected:
  // The edit of this dialog, owned by the form.
  virtual TVelCustomDBEdit* CreateEdit() = 0;
  // A hook before the edit is made; does nothing here.
  virtual void BeforeInit() {}

private:
  void btn_okClick();
  QString FPrompt;
  bool FAllowEmpty = false;
  bool FRange = false;
  QVariant FValue1;
};

class Tfrm_dlg_input_box : public Tfrm_dlg_custom_input_box {
  Q_OBJECT
public:
  explicit Tfrm_dlg_input_box(QWidget* parent = nullptr) : Tfrm_dlg_custom_input_box(parent) {}
  int MaxLength() const { return FMaxLength; }
  void SetMaxLength(int Value) { FMaxLength = Value; }
  void FormInit() override;

protected:
  TVelCustomDBEdit* CreateEdit() override;

private:
  int FMaxLength = 0;
};
