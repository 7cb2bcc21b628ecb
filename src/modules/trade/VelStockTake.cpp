#include "modules/trade/VelStockTake.h"

#include "base/VelRound.h"
#include "core/VelParameters.h"
#include "platform/ado/VelRecordset.h"

const char* const kVelStockTakeColumns[11] = {
    "stk_item_sCode",        "stk_item_sName",         "stk_item_sSpec",         "stk_item_sType",
    "stk_item_sUom",         "stk_item_sStore",        "stk_trx_detail_sRotno",  "stk_trx_detail_sGrade",
    "stk_trx_detail_sIdno",  "stk_trx_detail_nActualQty", "stk_trx_detail_nBalanceQty"};

void VelStockTakeAdjustment(const TVelRecordset& Lines, int Row, bool Issue, TVelParameters& Session) {
  Session.Clear();
  static const char* const kGoods[][2] = {{"sCode", "sItemCode"}, {"sName", "sItemName"}, {"sSpec", "sItemSpec"},
                                          {"sType", "sItemType"}, {"sUom", "sItemUom"},   {"sStore", "sStore"}};
  for (const auto& g : kGoods) {
    const QString value = VelCellText(Lines, Row, QStringLiteral("stk_item_") + QString::fromLatin1(g[0]));
    Session.SetValue(QString::fromLatin1(g[0]), value);
    Session.SetValue(QString::fromLatin1(g[1]), value);
  }
  for (const char* f : {"sRotno", "sGrade", "sIdno"})
    Session.SetValue(QString::fromLatin1(f), VelCellText(Lines, Row, QStringLiteral("stk_trx_detail_") + QString::fromLatin1(f)));
  const double counted = VelCellText(Lines, Row, QStringLiteral("stk_trx_detail_nActualQty")).toDouble();
  const double book = VelCellText(Lines, Row, QStringLiteral("stk_trx_detail_nBalanceQty")).toDouble();
  Session.SetValue(Issue ? QStringLiteral("nIssQty") : QStringLiteral("nRecQty"), VelRoundHalfEven(counted - book, 6));
}
