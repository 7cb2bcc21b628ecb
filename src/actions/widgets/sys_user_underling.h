#pragma once
// Tsys_user_underling (用户下级): ticks the subordinates of the user of the
// grid's current row among the users below level 3 (GetAllUsers), read
// and written through GetUnderling/SetUnderling.
#include "runtime/widgets/VelActionButton.h"

class Tsys_user_underling : public TVelActionButton {
  VEL_CLASS(Tsys_user_underling, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
