#pragma once
// The operation-log rows of record deletes and recoveries. Every delete of
// the data object and the voucher object writes, in the delete's own
// transaction, one sys_log row (action "删除") whose parameter text keeps
// the stored record (core/VelOperationLog.h). A recovery is an insert that
// names the log row in "会话信息.恢复日志号": the server checks the row and
// the caller's rights, and logs the recovery as "恢复" whatever the client
// asks of the log.
#include "dorvane/VelDorvaneCall.h"
#include "dorvane/objects/VelDataTables.h"

// Writes the "删除" row of the record of that id, as stored now (BLOB
// columns left out); call it before the row goes.
void VelLogDeletedRecord(TVelCallContext& c, const QString& Function, const TVelTableColumns& Cols, qint64 Rid);

// The log row a recovering insert names (0 for an ordinary insert). For a
// recovery it raises unless the caller may "恢复" in 操作日志, the row is a
// "删除" of this function and its record belongs to this table.
qint64 VelRequireRecovery(TVelCallContext& c, const QString& Function, const TVelTableColumns& Cols);

// Writes the "恢复" row of a recovered record (its new id and the log row).
void VelLogRecovery(TVelCallContext& c, const QString& Function, const TVelTableColumns& Cols, qint64 LogRid, qint64 Rid);
