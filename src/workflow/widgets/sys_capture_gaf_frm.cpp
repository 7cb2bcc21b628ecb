/*
 * The session input dialog with one extra check box beside its confirm button, whose state callers
 * read and set through NotRemind and SetNotRemind.
 */
#include "workflow/widgets/sys_capture_gaf_frm.h"

#include "base/VelVariant.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>

Tfrm_sys_capture_gaf::Tfrm_sys_capture_gaf(QWidget* AOwner) : Tfrm_sys_session(AOwner) {
  SetDialogLook(QStringLiteral("输入"), QStringLiteral("frm_sys_capture_gaf"));
}

Tfrm_sys_capture_gaf::~Tfrm_sys_capture_gaf() = default;

// The box exists only from AfterCreateControls on; before that this answers false and SetNotRemind
// does nothing.
bool Tfrm_sys_capture_gaf::NotRemind() const { return FNotRemind && FNotRemind->isChecked(); }

void Tfrm_sys_capture_gaf::SetNotRemind(bool Value) {
  if (FNotRemind) FNotRemind->setChecked(Value);
}

void Tfrm_sys_capture_gaf::AfterCreateControls() {
  FNotRemind = new QCheckBox(QStringLiteral("直接进行处理，不再显示该画面"), this);
  FNotRemind->setObjectName(QStringLiteral("chk_not_remind"));
  // Sized before the move, as the centring uses its height: a box 17 high beside a button 25 high
  // sits 4 lower than the button's top.
  FNotRemind->adjustSize();
  // Left-aligned with the editor's panel, centred on the buttons.
  const QPushButton* ok = ConfirmButton();
  FNotRemind->move(ControlsPanel()->x(), ok->y() + (ok->height() - FNotRemind->height()) / 2);
}

void Tfrm_sys_capture_gaf::DoSetSessionParamstr(const QVariant& Value) {
  if (VarIsEmptyOrNull(Value)) {
    Reset();
    return;
  }
  Tfrm_sys_session::DoSetSessionParamstr(Value);
}
