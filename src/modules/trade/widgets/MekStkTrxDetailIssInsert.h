#pragma once
// 增加 on the chain stores' stock issues: a row entered with a lot is
// stored as by the generic insert; a row without one goes to the business
// server's first-in-first-out issue, which takes the quantity from the
// oldest lots and answers one issue row per lot, all appended to the grid.
#include "actions/widgets/VelInsertActions.h"

class TMekStkTrxDetailIssInsert : public TVelInsert {
  VEL_CLASS(TMekStkTrxDetailIssInsert, TVelInsert)

protected:
  bool DoInsert() override;
};
