/*
 * Prices receipt rows in a callback given to WalkRows, where true goes on to the next row and
 * false ends the run.
 */
#include "modules/trade/widgets/InvTrxDetailRecCalc.h"

#include "platform/dialogs/VelDialogs.h"

namespace {
QString RcT(const char* utf8) { return QString::fromUtf8(utf8); }
}  // namespace

TVelActionResult TInvTrxDetailRecCalc::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  FTableName = ActionTable();
  WalkRows(RcT("入库核价..."), RcT("正在进行入库核价 (%1 / %2)"), [&](Tcio_sys_data& proxy) {
    // Rows already marked are passed over before any question or update, so a repeated run only
    // works on the rest.
    if (DBGrid()->GridFieldValue(FTableName + RcT("_sCalcStatus")).toString().trimmed() == RcT("已核")) return true;
    TakeRow(FTableName);
    const TVelDecimal price = VelParamDecimal(SessionParam, QStringLiteral("nRecPrice"));
    // Yes returns true without reaching StoreRow, so the row keeps its status and is asked about
    // again in the next run.
    if (price.IsZero())
      return VelDialogs::MessageBox(RcT("入库单号为“%1”，存货名称为“%2”的入库记录，其入库单价为0，是否继续？")
                                        .arg(SessionParam.GetValue(QStringLiteral("sVocno")).toString(),
                                             SessionParam.GetValue(QStringLiteral("sItemName")).toString()),
                                    RcT("警告"), TVelMsgIcon::Warning, mbYes | mbNo) == mrYes;
    // Rounded once, on the product: 3 at 0.335 make 1.005, stored as 1.00.
    const TVelDecimal cost = (VelParamDecimal(SessionParam, QStringLiteral("nRecQty")) * price).Rounded(2);
    return StoreRow(proxy,
                    {{QStringLiteral("nRecCostPrice"), QVariant(price.ToDouble())},
                     {QStringLiteral("mRecCost"), QVariant(cost.ToDouble())},
                     {QStringLiteral("sCalcStatus"), QVariant(RcT("已核"))}},
                    true);
  });
  return result;
}
