#pragma once
// 套料出库: asks its values in the form "套料出库" ("输入"), lists the
// components through the query "子件查询" and issues each one as a record
// of the function's table, all under the voucher number the first insert
// answers. The first refused component ends the run.
#include "runtime/widgets/VelActionButton.h"

class TVelProgressIndicator;

class TStkTrxDetailIssByBom : public TVelActionButton {
  VEL_CLASS(TStkTrxDetailIssByBom, TVelActionButton)
public:
  TVelActionResult Execute(QVariant& rec) override;
  // The issue run over the components (the progress window's action).
  void Issue(TVelProgressIndicator* Indicator);

protected:
  bool GetEnabled() const override { return true; }

private:
  QString FTableName;
};
