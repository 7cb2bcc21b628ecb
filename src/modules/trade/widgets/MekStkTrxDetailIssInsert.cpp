/*
 * Routes an insert by sRotno: blank or only spaces means FIFOIssue, whose answer is left in the
 * inherited rstno, rststr and rstrs.
 */
#include "modules/trade/widgets/MekStkTrxDetailIssInsert.h"

#include "core/cio_mek_stk_special.h"

bool TMekStkTrxDetailIssInsert::DoInsert() {
  if (!SessionParam.GetValue(QStringLiteral("sRotno")).toString().trimmed().isEmpty()) return TVelInsert::DoInsert();
  // The proxy shows the server's message itself.
  Tcio_mek_stk_special proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  return proxy.FIFOIssue(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1;
}
