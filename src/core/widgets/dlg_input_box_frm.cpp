/*
 * Builds a one-value dialog in two steps: the constructor makes the buttons, and FormInit later
 * makes the edit from the stored prompt, flag and value. The wait is needed because CreateEdit is
 * virtual and belongs to the descendants, whose overrides a base constructor cannot reach.
 */
#include "core/widgets/dlg_input_box_frm.h"

#include "controls/VelEdit.h"
#include "controls/VelFloatEdit.h"

#include <QPushButton>

Tfrm_dlg_custom_input_box::Tfrm_dlg_custom_input_box(QWidget* parent) : TVelDialogForm(parent) {
  setWindowTitle(QStringLiteral("输入"));
  SetClientSize(this, 320, 105);
  btn_ok = MakeOkButton(this, QStringLiteral("btn_ok"), 152, 68);
  BitBtn2 = MakeCancelButton(this, QStringLiteral("BitBtn2"), 233, 68);
  connect(btn_ok, &QPushButton::clicked, this, [this] { btn_okClick(); });
}

// Before FormInit this answers the preset value, afterwards what the edit holds.
QVariant Tfrm_dlg_custom_input_box::Value1() const { return FControl1 ? FControl1->_Value() : FValue1; }

void Tfrm_dlg_custom_input_box::FormInit() {
  BeforeInit();
  FControl1 = CreateEdit();
  FControl1->_EditLabel()->SetCaption(FPrompt);
  FControl1->Set_LabelPosition(lpAbove);
  FControl1->Set_Empty(FAllowEmpty);
  FControl1->Set_Value(FValue1);
  if (!FRange) FControl1->SetBounds(15, 30, width() - 30, FControl1->height());
  // Enter presses OK, unless a number edit's calculator is open and takes it.
  std::function<bool()> popupOpen;
  if (auto* number = qobject_cast<TVelCustomDBFloatEdit*>(FControl1))
    popupOpen = [number] { return number->CalculatorVisible(); };
  RouteEnterToButton(FControl1, btn_ok, popupOpen);
  setTabOrder(FControl1, btn_ok);
  FControl1->setFocus();
}

void Tfrm_dlg_custom_input_box::btn_okClick() {
  // Returning without a modal result keeps the dialog open for another try.
  if (FControl1 && !FControl1->_Validity()) return;
  SetModalResult(mrOk);
}

TVelCustomDBEdit* Tfrm_dlg_input_box::CreateEdit() { return new TVelEdit(this); }

void Tfrm_dlg_input_box::FormInit() {
  // The inherited call comes first because it makes FControl1.
  Tfrm_dlg_custom_input_box::FormInit();
  if (FMaxLength > 0) FControl1->SetMaxLength(FMaxLength);
}
