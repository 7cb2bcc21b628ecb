#pragma once
// A whole number ("输入") on the integer edit.
#include "core/widgets/dlg_input_box_frm.h"

class Tfrm_dlg_integer_input_box : public Tfrm_dlg_custom_input_box {
  Q_OBJECT
public:
  explicit Tfrm_dlg_integer_input_box(QWidget* parent = nullptr) : Tfrm_dlg_custom_input_box(parent) {}

protected:
  TVelCustomDBEdit* CreateEdit() override;
};
