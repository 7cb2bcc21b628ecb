/*
 * Shows a record form in an editor and passes confirmed input to the opening action. FormInit
 * builds the editor and buttons, DoSetSessionParamstr loads a record, Confirm checks and
 * calculates before calling OnAction, and GetSessionParamstr hands the editor's values out.
 * FormInit has to run before a record is loaded, since without an editor the loading step returns
 * early. For vouchers FVid travels with the values, and -1 means that no vid is passed on.
 */
#include "actions/widgets/sys_gaf_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelInputEditor.h"
#include "editors/widgets/VelTabbedEditor.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

Tfrm_sys_gaf::Tfrm_sys_gaf(QWidget* AOwner) : TVelSessionDialog(AOwner) {
  SetDialogLook(QStringLiteral("输入"), QStringLiteral("frm_sys_gaf"));
}

// The editor goes before the panel it built its controls on.
Tfrm_sys_gaf::~Tfrm_sys_gaf() { FInputEditor.reset(); }

bool Tfrm_sys_gaf::IsVoucher() const {
  return FGlobalParam.GetValue(QStringLiteral("数据信息.分类")).toString() == QStringLiteral("单据");
}

void Tfrm_sys_gaf::FormInit() {
  TVelSessionDialog::FormInit();
  FVid = -1;
  FReadOnly = false;
  FControlsPanel = new QFrame(this);
  FControlsPanel->setObjectName(QStringLiteral("ControlsPanel"));
  FControlsPanel->move(8, 8);
  if (FormInfo() && FormInfo()->Style() == frsMultiPage)
    FInputEditor = std::make_unique<TVelTabbedEditor>(FControlsPanel, FormInfo());
  else
    FInputEditor = std::make_unique<TVelInputEditor>(FControlsPanel, FormInfo());
  // The editor gets its parameters, dictionaries and schema before Initialize(), and the button
  // positions are taken from the panel's size afterwards.
  FInputEditor->SetGlobalParamstr(GlobalParamstr());
  FInputEditor->SetDataDicManager(DataDicManager());
  if (FunctionSchema) FInputEditor->SetFunctionSchema(FunctionSchema);
  FInputEditor->Initialize();
  FInputEditor->Reset();
  const int top = FControlsPanel->y() + FControlsPanel->height() + 5;
  // The two buttons end flush with the panel: with x 8, width 400 and buttons 80 wide, "确定" starts
  // at 8 + 400 - 160 - 5 = 243 and "取消" at 328, ending at 408.
  const int left = FControlsPanel->x() + FControlsPanel->width() - 2 * FButtonWidth - 5;
  FConfirmButton = CreateButton(QStringLiteral("确定"), left, top, [this] { Confirm(); });
  FConfirmButton->setObjectName(QStringLiteral("ConfirmButton"));
  FCancelButton = CreateButton(QStringLiteral("取消"), left + FButtonWidth + 5, top, [this] { reject(); });
  FCancelButton->setObjectName(QStringLiteral("CancelButton"));
  if (IsVoucher()) {
    FNewVoucherButton = CreateButton(QStringLiteral("新单"), FControlsPanel->x(), top, [this] { NewVoucher(); });
    FNewVoucherButton->setObjectName(QStringLiteral("NewVoucherButton"));
  }
  setFixedSize(FControlsPanel->width() + 16, FControlsPanel->y() + FControlsPanel->height() + FButtonHeight + 5 + 8);
  FOpeningCaption = windowTitle();
}

// A failed validation or an OnAction that answers false keeps the dialog open. After a successful
// save, repeat mode clears the editor for the next record, while copy mode with repeat keeps the
// values in place.
void Tfrm_sys_gaf::Confirm() {
  if (!FInputEditor || !FInputEditor->Validate()) return;
  FInputEditor->SetModifyMode(!DoRepeat);
  FInputEditor->CalcFormulae();
  if (!OnAction) {
    accept();
    return;
  }
  if (!OnAction(this)) return;
  FInputEditor->SetChanged(false);
  FInputEditor->RefreshDataDics();
  if (!DoRepeat) {
    accept();
    return;
  }
  if (IsCopyMode) return;
  FRequireFillHead = false;
  // The lock set after a saved voucher lasts until NewVoucher or done() releases it.
  if (FNewVoucherButton) FInputEditor->LockControls();
  FInputEditor->Reset();
  FInputEditor->SetFocus();
}

void Tfrm_sys_gaf::NewVoucher() {
  FRequireFillHead = true;
  if (!FInputEditor) return;
  FInputEditor->UnlockControls();
  FInputEditor->Reset();
  FInputEditor->SetFocus();
  FVid = -1;
}

void Tfrm_sys_gaf::SetReadOnly(bool Value) {
  if (Value == FReadOnly) return;
  FReadOnly = Value;
  if (FNewVoucherButton) FNewVoucherButton->setVisible(!Value);
  if (FConfirmButton) FConfirmButton->setVisible(!Value);
  // Switched off again, the dialog reads as it did when it was opened.
  setWindowTitle(Value ? QStringLiteral("查看") : FOpeningCaption);
}

QVariant Tfrm_sys_gaf::GetSessionParamstr() {
  FSessionParam.Clear();
  if (FInputEditor) FSessionParam.AddParamstr(FInputEditor->SessionParamstr());
  if (FVid != -1) FSessionParam.SetValue(QStringLiteral("vid"), FVid);
  return FSessionParam.Str();
}

void Tfrm_sys_gaf::DoSetSessionParamstr(const QVariant& Value) {
  FOriginParam.Clear();
  FOriginParam.AddParamstr(Value);
  if (IsVoucher()) {
    bool ok = false;
    // A vid that is empty or no whole number becomes -1; "12" gives 12.
    const int v = FOriginParam.GetValue(QStringLiteral("vid")).toString().toInt(&ok);
    FVid = ok ? v : -1;
  }
  if (!FInputEditor) return;
  if (!Value.isValid() || Value.isNull() || (Value.typeId() == QMetaType::QString && Value.toString().isEmpty()))
    FInputEditor->Reset();
  else
    FInputEditor->SetSessionParamstr(Value);
}

void Tfrm_sys_gaf::showEvent(QShowEvent* e) {
  TVelSessionDialog::showEvent(e);
  FRequireFillHead = true;
  if (FInputEditor) FInputEditor->SetFocus();
  // Decided at showing time, so DoRepeat may be set after FormInit.
  if (FNewVoucherButton) FNewVoucherButton->setVisible(DoRepeat && !FReadOnly);
}

void Tfrm_sys_gaf::keyPressEvent(QKeyEvent* e) {
  // Enter is swallowed here; QDialog would otherwise press its default button.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  if (e->key() == Qt::Key_Escape) {
    reject();
    return;
  }
  TVelSessionDialog::keyPressEvent(e);
}

void Tfrm_sys_gaf::done(int r) {
  // accept() and reject() both end in done(), so the controls are unlocked whichever of them
  // closes the dialog.
  if (FNewVoucherButton && FInputEditor) FInputEditor->UnlockControls();
  TVelSessionDialog::done(r);
}
