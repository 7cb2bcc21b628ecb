#pragma once
// 装入 on the chain stores' stock issues: a workbook row with a lot is
// stored as by the generic import; a row without one goes, silently, to the
// business server's first-in-first-out issue, whose rows (one per lot) join
// the grid. A refused row keeps the server's message as its "装入状态".
#include "workflow/widgets/VelLoadFromExcel.h"

class TMekStkTrxDetailIssLoadFromExcel : public TVelLoadFromExcel {
  VEL_CLASS(TMekStkTrxDetailIssLoadFromExcel, TVelLoadFromExcel)

protected:
  bool ImportRecord(QString& ErrorText) override;
};
