/*
 * Runs the sheets of another function in a dialog and hands one value of the chosen row back to an
 * edit. TVelEditTrace::Execute builds the dialog at the first click and keeps it; at each click it
 * passes in the editor's current values, which queries the sheets again, then runs the dialog
 * modally. On mrOk it writes ReturnValue into the edit. Inside the dialog, the function schema is
 * loaded first and the sheet manager is built on it.
 */
#include "runtime/widgets/sys_edit_trace_frm.h"

#include "definitions/VelEditUtils.h"
#include "definitions/VelFunctionSchema.h"
#include "editors/widgets/VelDBGrids.h"
#include "platform/dialogs/VelDialogs.h"
#include "runtime/widgets/VelSheetManager.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

Tfrm_sys_edit_trace::Tfrm_sys_edit_trace(QWidget* AOwner, bool IsMdiChild)
    : TVelForm(AOwner, IsMdiChild), FSessionParam(std::make_unique<TVelParameters>()) {
  setWindowTitle(QStringLiteral("字段追溯"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  pnl_frm = new QFrame(this);
  pnl_frm->setFrameShape(QFrame::NoFrame);
  btnOK = new QPushButton(QStringLiteral("确定"), this);
  btnCancel = new QPushButton(QStringLiteral("关闭"), this);
  btnOK->setFixedSize(75, 22);
  btnCancel->setFixedSize(75, 22);
  connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnOK);
  buttons->addWidget(btnCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 6);
  layout->addWidget(pnl_frm, 1);
  layout->addLayout(buttons);
  resize(758, 480);
}

// The sheet manager was built on a reference to the schema, so it goes first. Both go before the
// base class deletes the child widgets, pnl_frm among them.
Tfrm_sys_edit_trace::~Tfrm_sys_edit_trace() {
  FSheetManager.reset();
  FFunctionSchema.reset();
}

bool Tfrm_sys_edit_trace::FormInit() {
  const bool result = TVelForm::FormInit();
  FFunctionSchema = std::make_unique<TVelFunctionSchema>();
  FFunctionSchema->SetGlobalParamstr(GlobalParamstr());
  FFunctionSchema->Initialize();
  // The global values are read back after Initialize, so that the form and the sheet manager work
  // with the schema's set and not the one passed in.
  SetGlobalParamstr(FFunctionSchema->GlobalParamstr());
  FSheetManager = std::make_unique<TVelSheetManager>(pnl_frm, *FFunctionSchema);
  FSheetManager->SetGlobalParamStr(GlobalParamstr());
  FSheetManager->SetSessionParamStr(FSessionParam->Str());
  // A double click on a row acts as "确定": it clicks the button, which accepts the dialog.
  connect(FSheetManager.get(), &TVelSheetManager::DoubleClick, btnOK, &QPushButton::click);
  FSheetManager->Initialize();
  return result;
}

QVariant Tfrm_sys_edit_trace::SessionParamStr() const { return FSessionParam->Str(); }

// Before FormInit the values are only stored, and FormInit passes them on. Afterwards they go
// straight to the sheets with a new query.
void Tfrm_sys_edit_trace::SetSessionParamStr(const QVariant& Value) {
  FSessionParam->SetStr(Value);
  if (FSheetManager) {
    FSheetManager->SetSessionParamStr(Value);
    FSheetManager->Refresh();
  }
}

// Gives an invalid QVariant when FormInit has not run, no sheet is active, or the active sheet
// names no return field.
QVariant Tfrm_sys_edit_trace::ReturnValue() const {
  if (!FSheetManager || !FSheetManager->ActiveSheetInfo()) return QVariant();
  const QString name = FSheetManager->ActiveSheetInfo()->ReturnFullName();
  if (name.isEmpty()) return QVariant();
  TVelParameters row(FSheetManager->RetParamStr());
  return row.GetValue(name);
}

TVelEditTrace::TVelEditTrace() = default;
TVelEditTrace::~TVelEditTrace() = default;

void TVelEditTrace::Execute() {
  if (!FPopupForm) {
    TVelParameters global(GlobalParamstr());
    global.SetValue(QStringLiteral("功能信息.功能名称"), EditButtonInfo() ? EditButtonInfo()->Session() : QString());
    auto form = std::make_unique<Tfrm_sys_edit_trace>();
    form->SetGlobalParamstr(global.Str());
    form->FormInit();
    // Kept only once FormInit has come through: if it throws, FPopupForm stays null and the next
    // click builds the form anew.
    FPopupForm = std::move(form);
  }
  FPopupForm->SetSessionParamStr(SessionParamstr());
  if (VelDialogs::ExecModal(FPopupForm.get()) == mrOk) SetEditValue(FPopupForm->ReturnValue());
}
