#pragma once
// Tsys_param_update (系统参数 → 修改): edits the value of the parameter in
// the grid's current row in "系统参数维护" and stores it through the data
// object's update, sending the value shown with the row so a value changed
// meanwhile is refused. The dialog is made once per action and stays open
// when the save fails.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_param_gaf;

class Tsys_param_update : public TVelActionButton {
  VEL_CLASS(Tsys_param_update, TVelActionButton)
public:
  Tsys_param_update();
  ~Tsys_param_update() override;
  TVelActionResult Execute(QVariant& rec) override;
  Tfrm_sys_param_gaf* Dialog() const { return FDialog.get(); }
  // The dialog's "确定": true when stored (the dialog then closes).
  bool Confirm();

private:
  QString FTableName;
  std::unique_ptr<Tfrm_sys_param_gaf> FDialog;
};
