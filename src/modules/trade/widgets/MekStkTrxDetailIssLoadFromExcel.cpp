/*
 * Imports one workbook row, choosing by sRotno between the inherited import and FIFOIssue, whose
 * returned rows are appended to the grid.
 */
#include "modules/trade/widgets/MekStkTrxDetailIssLoadFromExcel.h"

#include "core/cio_mek_stk_special.h"
#include "runtime/widgets/VelGridActionAdapter.h"

bool TMekStkTrxDetailIssLoadFromExcel::ImportRecord(QString& ErrorText) {
  if (!SessionParam.GetValue(QStringLiteral("sRotno")).toString().trimmed().isEmpty()) return TVelLoadFromExcel::ImportRecord(ErrorText);
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), TableName);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  Tcio_mek_stk_special proxy(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  // Keeps the proxy from showing its own message, since a refusal is passed on in ErrorText.
  proxy.SetSilenceMode(true);
  if (proxy.FIFOIssue(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) {
    ErrorText = rststr;
    return false;
  }
  DBGrid()->GridAppendRecord(rstrs);
  return true;
}
