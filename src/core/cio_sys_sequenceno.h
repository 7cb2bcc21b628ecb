#pragma once
// Proxy of the sequence-number object: the next voucher number of a numbering
// rule.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_SEQUENCENO_METHODS(M) \
  M(GetVocno, "GetVocno") \
  VEL_PROXY_TABLE_METHODS(M)

class Tcio_sys_sequenceno : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_sequenceno)
  VEL_CIO_SYS_SEQUENCENO_METHODS(VEL_PROXY_METHOD)
};

// The next number of a numbering rule: calls "GetVocno" on the suite named
// by the global "帐套信息.帐套位置" (the warning box shows a failure) and
// reads "Seqno" from the returned parameter string. False on failure.
bool GetNextSequenceNo(const QVariant& GlobalParamstr, const QVariant& SessionParamstr, QString& Seqno, int& rstno,
                       QString& rststr, QVariant& rstrs);
