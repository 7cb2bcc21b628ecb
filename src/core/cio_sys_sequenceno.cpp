/*
 * Generates the sequence-number proxy from its header's table and adds a helper that fetches one
 * number in a single call.
 */
#include "core/cio_sys_sequenceno.h"

#include "core/VelParameters.h"

VEL_PROXY_IMPLEMENT(Tcio_sys_sequenceno, VEL_CIO_SYS_SEQUENCENO_METHODS)

bool GetNextSequenceNo(const QVariant& GlobalParamstr, const QVariant& SessionParamstr, QString& Seqno, int& rstno,
                       QString& rststr, QVariant& rstrs) {
  const TVelParameters global(GlobalParamstr);
  Tcio_sys_sequenceno proxy(global.GetValue(QStringLiteral("帐套信息.帐套位置")).toString());
  // On failure Seqno keeps the caller's value, and rstrs is not parsed.
  if (proxy.GetVocno(GlobalParamstr, QVariant(), SessionParamstr, rstno, rststr, rstrs) == 0) return false;
  const TVelParameters result(rstrs);
  Seqno = result.GetValue(QStringLiteral("Seqno")).toString();
  return true;
}
