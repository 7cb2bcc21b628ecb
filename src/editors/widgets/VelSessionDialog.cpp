/*
 * Builds parameter dialogs: an editor laid out on a panel, a button row below it, and the entered
 * values handed back as one parameter string. The factory checks the class name against the
 * registry, hands over titles, parameters, cache and form definition, and then runs FormInit,
 * which reads them, so they have to be set first. Confirming runs the editor's own check and then
 * the optional callback before the dialog closes. Until FormInit has run there is no editor, so
 * reads give an empty set and writes have no effect.
 */
#include "editors/widgets/VelSessionDialog.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelInputEditor.h"
#include "core/widgets/VelDialogEnter.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

TVelSessionDialog::TVelSessionDialog(QWidget* AOwner) : QDialog(AOwner) {}

TVelSessionDialog::~TVelSessionDialog() = default;

void TVelSessionDialog::FormInit() {
  // A cache supplied by the caller wins, and a second call finds the pointer already set, so it
  // makes no second cache.
  if (FDataDicManager) return;
  FOwnDataDicManager = std::make_unique<TVelDataDicManager>();
  FOwnDataDicManager->SetGlobalParamstr(GlobalParamstr());
  FDataDicManager = FOwnDataDicManager.get();
}

QPushButton* TVelSessionDialog::CreateButton(const QString& Caption, int Left, int Top, std::function<void()> OnClick) {
  auto* b = new QPushButton(Caption, this);
  // Qt turns autoDefault on for push buttons inside a dialog, which would let Enter press them.
  b->setAutoDefault(false);
  b->setDefault(false);
  b->setGeometry(Left, Top, FButtonWidth, FButtonHeight);
  if (OnClick) connect(b, &QPushButton::clicked, this, [OnClick = std::move(OnClick)] { OnClick(); });
  return b;
}

void TVelSessionDialog::SetDialogLook(const QString& Caption, const QString& Name) {
  setWindowTitle(Caption);
  setObjectName(Name);
  QFont f(QStringLiteral("宋体"));
  f.setPixelSize(12);
  setFont(f);
}

QFrame* TVelSessionDialog::CreateControlsPanel() {
  auto* panel = new QFrame(this);
  panel->setObjectName(QStringLiteral("ControlsPanel"));
  panel->move(8, 8);
  return panel;
}

void TVelSessionDialog::CreateConfirmButtons(const QFrame* Panel, std::function<void()> OnConfirm, QPushButton*& Confirm,
                                             QPushButton*& Cancel) {
  // Right-aligns the pair with the panel. With the panel at x 8 and 400 wide, left is 8 + 400 -
  // 150 - 5 = 253; the second button starts at 333 and ends at 408, the panel's right edge.
  const int left = Panel->x() + Panel->width() - 2 * FButtonWidth - 5;
  const int top = Panel->y() + Panel->height() + 5;
  Confirm = CreateButton(QStringLiteral("确定"), left, top, std::move(OnConfirm));
  Confirm->setObjectName(QStringLiteral("ConfirmButton"));
  Cancel = CreateButton(QStringLiteral("取消"), left + FButtonWidth + 5, top, [this] { reject(); });
  Cancel->setObjectName(QStringLiteral("CancelButton"));
}

void TVelSessionDialog::FitToPanel(const QFrame* Panel) {
  setFixedSize(Panel->width() + 16, Panel->y() + Panel->height() + FButtonHeight + 5 + 8);
}

std::unique_ptr<TVelSessionDialog> VelCreateSessionDialog(const QString& ClassName, const QString& Caption,
                                                          const QVariant& GlobalParamstr,
                                                          TVelDataDicManager* DataDicManager, TVelFormInfo* FormInfo) {
  const TVelClassRegistry& registry = VelClassRegistry();
  if (!registry.IsRegistered(ClassName))
    throw EVelClassNotFound(QStringLiteral("未找到名为“%1”的对话框类。").arg(ClassName));
  if (!registry.InheritsFrom(ClassName, TVelSessionDialog::StaticClassName()))
    throw EVelClassError(QStringLiteral("类“%1”不是参数对话框，不能用来输入查询条件。").arg(ClassName));
  // Created without a parent, so the smart pointer is the sole owner and frees the dialog if
  // FormInit throws.
  std::unique_ptr<TVelSessionDialog> dialog(registry.CreateObject<TVelSessionDialog>(ClassName, nullptr));
  dialog->setWindowTitle(Caption);
  dialog->SetGlobalParamstr(GlobalParamstr);
  dialog->SetDataDicManager(DataDicManager);
  dialog->SetFormInfo(FormInfo);
  dialog->FormInit();
  return dialog;
}

Tfrm_sys_session::Tfrm_sys_session(QWidget* AOwner) : TVelSessionDialog(AOwner) {
  SetDialogLook(QStringLiteral("输入"), QStringLiteral("frm_sys_session"));
}

// The editor goes before the panel it built its controls on.
Tfrm_sys_session::~Tfrm_sys_session() { FInputEditor.reset(); }

void Tfrm_sys_session::FormInit() {
  TVelSessionDialog::FormInit();
  FControlsPanel = CreateControlsPanel();
  FInputEditor = std::make_unique<TVelInputEditor>(FControlsPanel, FormInfo());
  FInputEditor->SetGlobalParamstr(GlobalParamstr());
  FInputEditor->SetDataDicManager(DataDicManager());
  FInputEditor->Initialize();
  FInputEditor->Reset();
  // The buttons take their place from the panel's current geometry, so the editor has to be
  // initialised before this.
  CreateConfirmButtons(FControlsPanel, [this] { Confirm(); }, FConfirmButton, FCancelButton);
  // Enter moves from input to input and confirms in the last one.
  VelConfirmOnEnterInLastInput(FControlsPanel, FConfirmButton);
  AfterCreateControls();
  FitToPanel(FControlsPanel);
}

void Tfrm_sys_session::Reset() {
  if (FInputEditor) FInputEditor->Reset();
}

void Tfrm_sys_session::Confirm() {
  // A failed check leaves the dialog open; the callback sees values the editor has already
  // accepted.
  if (!FInputEditor || !FInputEditor->Validate()) return;
  if (OnValidate() && !OnValidate()(SessionParamstr())) return;
  accept();
}

QVariant Tfrm_sys_session::GetSessionParamstr() {
  // Rebuilt from the editor at each read, so entries left from an earlier read do not survive.
  FSessionParam.Clear();
  if (FInputEditor) FSessionParam.AddParamstr(FInputEditor->SessionParamstr());
  return FSessionParam.Str();
}

void Tfrm_sys_session::DoSetSessionParamstr(const QVariant& Value) {
  if (FInputEditor) FInputEditor->SetSessionParamstr(Value);
}

void Tfrm_sys_session::showEvent(QShowEvent* e) {
  TVelSessionDialog::showEvent(e);
  if (FInputEditor) FInputEditor->SetFocus();
}

void Tfrm_sys_session::keyPressEvent(QKeyEvent* e) {
  // Enter outside the inputs does nothing; Escape cancels (the dialog's own rule).
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  TVelSessionDialog::keyPressEvent(e);
}
