#pragma once
// Proxy of the generic data object: records of any business table, named
// queries and operation logics, booking, push, sharing, field mappings and
// report formulas, and the rows of an import sent in one call (LoadRows).
// The first eleven remote names are sent in small letters.
#include "core/cio_base.h"

// Remote methods in the order of the business object's interface:
// (C++ name, name sent and matched by InvokeMethodByName).
#define VEL_CIO_SYS_DATA_METHODS(M) \
  M(define, "define") \
  M(load, "load") \
  M(insert, "insert") \
  M(update, "update") \
  M(delete_, "delete") \
  M(view, "view") \
  M(exchgorderno, "exchgorderno") \
  M(clear, "clear") \
  M(query, "query") \
  M(capture, "capture") \
  M(remind, "remind") \
  M(Trace, "Trace") \
  M(Audit, "Audit") \
  M(Book, "Book") \
  M(GetBookInfo, "GetBookInfo") \
  M(Push, "Push") \
  M(PushCheck, "PushCheck") \
  M(GetPushItems, "GetPushItems") \
  M(GetData, "GetData") \
  M(GetCheckInfo, "GetCheckInfo") \
  M(UpdateVoucherHead, "UpdateVoucherHead") \
  M(DeleteVoucher, "DeleteVoucher") \
  M(Share, "Share") \
  M(GetRecordGrant, "GetRecordGrant") \
  M(QueryCount, "QueryCount") \
  M(InvokeFormula, "InvokeFormula") \
  M(GetMappings, "GetMappings") \
  M(GetAllTables, "GetAllTables") \
  M(GetTableInfo, "GetTableInfo") \
  M(GetTableData, "GetTableData") \
  M(LoadRows, "LoadRows")

class Tcio_sys_data : public Tcio_base {
public:
  VEL_PROXY_CLASS(Tcio_sys_data)
  VEL_CIO_SYS_DATA_METHODS(VEL_PROXY_METHOD)
};
