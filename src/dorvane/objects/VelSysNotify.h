#pragma once
// The notification object (Tcio_sys_notify): reminder items, their counts,
// the user's messages and message writing. GetMessages answers the
// logged-on user's own messages (sys_message) only.
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

class TVelSysNotify {
public:
  // GetItems, QueryCount, GetMessages, WriteMessage, in that order.
  static QVector<TVelMethodDef> Methods();
};
