#pragma once
// Tsys_user_grant (用户权限): opens the rights window "用户权限" for the user
// of the grid's current row. The business server lets only administrators
// read another user's rights and save any.
#include "runtime/widgets/VelActionButton.h"

class Tsys_user_grant : public TVelActionButton {
  VEL_CLASS(Tsys_user_grant, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
