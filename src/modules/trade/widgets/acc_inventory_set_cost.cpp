/*
 * Supplies the step WalkRows runs for a row: TakeRow comes first, because the two received values
 * are then read from SessionParam, and StoreRow's answer is passed back to the walk.
 */
#include "modules/trade/widgets/acc_inventory_set_cost.h"

TVelActionResult Tacc_inventory_set_cost::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  const QString table = ActionTable();
  WalkRows(QString::fromUtf8("结算成本设置..."), QString::fromUtf8("正在进行结算成本的设置 (%1 / %2)"), [&](Tcio_sys_data& proxy) {
    TakeRow(table);
    return StoreRow(proxy, {{QStringLiteral("nPrice"), SessionParam.GetValue(QStringLiteral("nRecPrice"))},
                            {QStringLiteral("mCost"), SessionParam.GetValue(QStringLiteral("mRecCost"))}},
                    false);
  });
  return result;
}
