/*
 * Gives the terminal actions their common start: Execute runs the inherited button action, insists
 * on a grid and settles the operation table, while each getter builds its own TVelTerminal from
 * VelTerminalRoots().
 */
#include "modules/trade/widgets/smlt_stk_exchange.h"

#include "base/VelError.h"
#include "modules/trade/VelStkExchange.h"

TVelActionResult Tsmlt_stk_exchange::Execute(QVariant& rec) {
  const TVelActionResult result = TVelActionButton::Execute(rec);
  // Derived Execute methods call this one first, so without a grid they stop before any work of
  // their own.
  if (!DBGrid()) throw EVelError(QStringLiteral("外部程序未传递Grid"));
  FTableName = VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam);
  return result;
}

QString Tsmlt_stk_exchange::GetTerminalRoot() const { return TVelTerminal(VelTerminalRoots()).GetTerminalRoot(); }

void Tsmlt_stk_exchange::GetDownloadInfo(const QString& Kind, QString& Rule, QString& Folder) const {
  TVelTerminal(VelTerminalRoots()).GetDownloadInfo(Kind, Rule, Folder);
}

void Tsmlt_stk_exchange::GetUploadInfo(const QString& Kind, QString& Rule, QString& Folder) const {
  TVelTerminal(VelTerminalRoots()).GetUploadInfo(Kind, Rule, Folder);
}
