#pragma once
// Quantity edit buttons: TVelUnitConvertion asks the business server for
// the item's conversion rules (the button's Logic, a named query of the
// function) and opens "单位换算" over them; TVelUomConvert converts a
// number of packages of the record's package unit ("nConvertRate",
// "sItemPkgUom", "sPkgSpec" of the edited record). Both write the new
// quantity into the edit only on OK.
#include "editors/VelEditAction.h"

class TVelUnitConvertion : public TVelEditAction {
  VEL_CLASS(TVelUnitConvertion, TVelEditAction)

public:
  void Execute() override;
};

class TVelUomConvert : public TVelEditAction {
  VEL_CLASS(TVelUomConvert, TVelEditAction)

public:
  void Execute() override;
};
