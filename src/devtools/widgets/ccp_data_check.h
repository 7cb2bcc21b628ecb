#pragma once
// Tccp_data_check (检查 of the data objects): the selected data objects of
// the grid are listed in the data definition check window, which is shown
// modally.
#include "runtime/widgets/VelActionButton.h"

class Tccp_data_check : public TVelActionButton {
  VEL_CLASS(Tccp_data_check, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
};
