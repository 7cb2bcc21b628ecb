#include "modules/trade/widgets/CsmReturnConfirm.h"

#include "core/cio_mek_stk_special.h"
#include "definitions/VelFunctionSchema.h"

TCsmReturnConfirm::TCsmReturnConfirm() { FActionName = QStringLiteral("返仓确认"); }

// The stock proxy is not silent: a refused issue shows the server's
// message first, then the run's question.
bool TCsmReturnConfirm::PushOne(Tcio_sys_data&, const TVelPushInfo&, const QString& TargetTable, TVelFunctionSchema& Target) {
  SessionParam.SetValue(QStringLiteral("会话信息.操作表名"), TargetTable);
  SessionParam.SetValue(QStringLiteral("会话信息.操作名称"), QStringLiteral("增加"));
  Tcio_mek_stk_special stock(GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  return stock.FIFOIssue(Target.GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1;
}
