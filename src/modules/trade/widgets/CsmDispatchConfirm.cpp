/*
 * Supplies the dispatch run with its source query, a server check before each push and the push
 * itself.
 */
#include "modules/trade/widgets/CsmDispatchConfirm.h"

#include "core/cio_sys_data.h"

TCsmDispatchConfirm::TCsmDispatchConfirm() { FActionName = QStringLiteral("配送确认"); }

QString TCsmDispatchConfirm::SourceOperation() const { return QStringLiteral("借调出库信息查询"); }

TCsmConfirm::TCheck TCsmDispatchConfirm::CheckItem(Tcio_sys_data& Data, const TVelPushInfo&) {
  if (Data.PushCheck(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) != 1) return TCheck::Fail;
  // The return value tells whether the call worked, rstno what it answered. An answer other than 1
  // with a text asks the user: Yes skips the item, No ends the run.
  if (rstno == 1) return TCheck::Push;
  if (!rststr.isEmpty() && !GoOn(rststr)) return TCheck::End;
  return TCheck::Skip;
}

bool TCsmDispatchConfirm::PushOne(Tcio_sys_data& Data, const TVelPushInfo&, const QString&, TVelFunctionSchema&) {
  return Data.Push(GlobalParamstr(), RecordParamstr(), SessionParamstr(), rstno, rststr, rstrs) == 1;
}
