/*
 * Asks the user for query conditions in a dialog whose input controls come from a query editor
 * chosen by the form information. FormInit creates the panel, the editor and then the buttons; the
 * other methods check for the editor because it does not exist before that. The entered conditions
 * leave through the session parameters.
 */
#include "statements/widgets/sys_gbf_frm.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelQueryEditor.h"

#include <QFrame>
#include <QPushButton>

Tfrm_sys_gbf::Tfrm_sys_gbf(QWidget* AOwner) : TVelSessionDialog(AOwner) {
  SetDialogLook(QStringLiteral("输入"), QStringLiteral("frm_sys_gbf"));
}

// The editor goes before the panel it built its controls on.
Tfrm_sys_gbf::~Tfrm_sys_gbf() { FQueryEditor.reset(); }

void Tfrm_sys_gbf::FormInit() {
  TVelSessionDialog::FormInit();
  FControlsPanel = CreateControlsPanel();
  if (FormInfo() && FormInfo()->Style() == frsMultiPage)
    FQueryEditor = std::make_unique<TVelTabbedQueryEditor>(FControlsPanel, FormInfo());
  else
    FQueryEditor = std::make_unique<TVelQueryEditor>(FControlsPanel, FormInfo());
  FQueryEditor->SetGlobalParamstr(GlobalParamstr());
  FQueryEditor->SetDataDicManager(DataDicManager());
  FQueryEditor->Initialize();
  FQueryEditor->Reset();
  CreateConfirmButtons(FControlsPanel, [this] { Confirm(); }, FConfirmButton, FCancelButton);
  AfterCreateControls();
  FitToPanel(FControlsPanel);
}

QString Tfrm_sys_gbf::WhereString() const { return FQueryEditor ? FQueryEditor->WhereString() : QString(); }

// The editor's own check comes first, then the optional OnValidate with the current session
// parameters. If either refuses, the dialog stays open.
void Tfrm_sys_gbf::Confirm() {
  if (!FQueryEditor || !FQueryEditor->Validate()) return;
  if (OnValidate() && !OnValidate()(SessionParamstr())) return;
  accept();
}

// Rebuilt from the editor on every call. The condition is set last, so it replaces any wherestr
// the editor supplied.
QVariant Tfrm_sys_gbf::GetSessionParamstr() {
  FSessionParam.Clear();
  if (FQueryEditor) FSessionParam.AddParamstr(FQueryEditor->SessionParamstr());
  FSessionParam.SetValue(QStringLiteral("wherestr"), WhereString());
  return FSessionParam.Str();
}

void Tfrm_sys_gbf::DoSetSessionParamstr(const QVariant& Value) {
  if (FQueryEditor) FQueryEditor->SetSessionParamstr(Value);
}

void Tfrm_sys_gbf::showEvent(QShowEvent* e) {
  TVelSessionDialog::showEvent(e);
  if (FQueryEditor) FQueryEditor->SetFocus();
}
