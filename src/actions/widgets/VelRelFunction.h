#pragma once
// TVelRelFunction: a toolbar action that shows the current record in the
// related sheet "数据关联" of a target function (the button parameter
// "TargetFunction", else the function name, "-" and the caption with "\"
// turned into "-"). The window is built on the first run, after a check
// that the user may use the target, and kept for the action's life; later
// runs load the new record and show it again.
#include "runtime/widgets/VelActionButton.h"

#include <memory>

class Tfrm_sys_related_sheet;

class TVelRelFunction : public TVelActionButton {
  VEL_CLASS(TVelRelFunction, TVelActionButton)
public:
  TVelRelFunction();
  ~TVelRelFunction() override;
  TVelActionResult Execute(QVariant& rec) override;
  Tfrm_sys_related_sheet* Form() const { return frm_sys_related_sheet.get(); }
  // The function the sheet is built from.
  QString TargetFunction() const;

private:
  std::unique_ptr<Tfrm_sys_related_sheet> frm_sys_related_sheet;
};
