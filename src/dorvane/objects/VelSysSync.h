#pragma once
// The synchronisation object: records exchanged with another system
// through an exchange table the other side reads and writes.
//
// A definition (sys_sync, by "SyncInfo_SyncName") binds a function to the
// data design of an exchange table: a designed table with the columns
// sSyncStatus and sSyncTime besides the exchanged fields. Fields pair by
// name, or by the sys_mapping rows the definition names (sFieldName the
// function's field, sSource the exchange table's); sKeyFields (function
// field names, "," or ";" between them) find a record's counterpart.
//
// - inward (any direction but "反向"): the other side writes rows
//   "待同步"; SyncIn takes one in through the function's own insert or
//   update ("增加"/"修改", its logics) and marks it "已同步".
// - outward ("反向"): SyncOut writes the function's record into the
//   exchange row of its key as "待取" for the other side to fetch.
//
// Every value comes from the database: the client names a row by its rid
// only, so a changed client can neither write other values nor take a row
// in twice.
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

class TVelSysSync {
public:
  static QVector<TVelMethodDef> Methods();
};
