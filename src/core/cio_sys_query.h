#pragma once
// Proxy of the query object: SQL text the client composes and the special
// queries of statements and analyses.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_QUERY_METHODS(M) \
  M(ExecSQL, "ExecSQL") \
  M(QueryBySQL, "QueryBySQL") \
  M(RecursiveQuery, "RecursiveQuery") \
  M(IncreaseQuery, "IncreaseQuery") \
  M(DataMining, "DataMining") \
  M(QueryByData, "QueryByData") \
  M(AdvancedQuery, "AdvancedQuery") \
  M(PivotQuery, "PivotQuery") \
  M(CaptureQuery, "CaptureQuery") \
  M(HBAnalyse, "HBAnalyse") \
  M(TBAnalyse, "TBAnalyse")

class Tcio_sys_query : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_query)
  VEL_CIO_SYS_QUERY_METHODS(VEL_PROXY_METHOD)
};
