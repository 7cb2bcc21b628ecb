#pragma once
// A link-cell action that shows a line about the clicked row: its
// parameter "Message" with the row's values filled in ("$field").
#include "editors/widgets/VelGridCellAction.h"

class TVelGridCellMessageAction : public TVelGridCellAction {
  VEL_CLASS(TVelGridCellMessageAction, TVelGridCellAction)

public:
  void Execute() override;
  // The text shown: Message (or the link's caption) with the row's values.
  QString MessageText() const;
};
