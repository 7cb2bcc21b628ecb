#include "editors/widgets/VelSessionDialog.h"

#include "definitions/VelFunctionSchema.h"
#include "editors/VelDataDicManager.h"
#include "editors/widgets/VelInputEditor.h"

#include <QFrame>
#include <QKeyEvent>
#include <QPushButton>

TVelSessionDialog::TVelSessionDialog(QWidget* AOwner) : QDialog(AOwner) {}

TVelSessionDialog::~TVelSessionDialog() = default;

void TVelSessionDialog::FormInit() {
  if (FDataDicManager) return;
  FOwnDataDicManager = std::make_unique<TVelDataDicManager>();
  FOwnDataDicManager->SetGlobalParamstr(GlobalParamstr());
  FDataDicManager = FOwnDataDicManager.get();
}

QPushButton* TVelSessionDialog::CreateButton(const QString& Caption, int Left, int Top, std::function<void()> OnClick) {
  auto* b = new QPushButton(Caption, this);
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

Tfrm_sys_session::Tfrm_sys_session(QWidget* AOwner) : TVelSessionDialog(AOwner) {
  SetDialogLook(QStringLiteral("输入"), QStringLiteral("frm_sys_session"));
}

// The editor goes before the panel it built its controls on.
Tfrm_sys_session::~Tfrm_sys_session() { FInputEditor.reset(); }

void Tfrm_sys_session::FormInit() {
  TVelSessionDialog::FormInit();
  FControlsPanel = new QFrame(this);
  FControlsPanel->setObjectName(QStringLiteral("ControlsPanel"));
  FControlsPanel->move(8, 8);
  FInputEditor = std::make_unique<TVelInputEditor>(FControlsPanel, FormInfo());
  FInputEditor->SetGlobalParamstr(GlobalParamstr());
  FInputEditor->SetDataDicManager(DataDicManager());
  FInputEditor->Initialize();
  FInputEditor->Reset();
  const int left = FControlsPanel->x() + FControlsPanel->width() - 2 * FButtonWidth - 5;
  const int top = FControlsPanel->y() + FControlsPanel->height() + 5;
  FConfirmButton = CreateButton(QStringLiteral("确定"), left, top, [this] { Confirm(); });
  FConfirmButton->setObjectName(QStringLiteral("ConfirmButton"));
  FCancelButton = CreateButton(QStringLiteral("取消"), left + FButtonWidth + 5, top, [this] { reject(); });
  FCancelButton->setObjectName(QStringLiteral("CancelButton"));
  AfterCreateControls();
  setFixedSize(FControlsPanel->width() + 16, FControlsPanel->y() + FControlsPanel->height() + FButtonHeight + 5 + 8);
}

void Tfrm_sys_session::Reset() {
  if (FInputEditor) FInputEditor->Reset();
}

void Tfrm_sys_session::Confirm() {
  if (!FInputEditor || !FInputEditor->Validate()) return;
  if (OnValidate() && !OnValidate()(SessionParamstr())) return;
  accept();
}

QVariant Tfrm_sys_session::GetSessionParamstr() {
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
  // Enter does nothing by itself; Escape cancels (the dialog's own rule).
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    e->accept();
    return;
  }
  TVelSessionDialog::keyPressEvent(e);
}
