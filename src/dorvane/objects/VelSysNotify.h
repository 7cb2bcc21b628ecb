#pragma once
// The notification object (Tcio_sys_notify): reminder items, their counts,
// the user's messages and message writing.
//
// GetItems lists the enabled reminder items (sys_notify) of the functions
// the caller may use. QueryCount counts one item by its rid: the server
// runs the item's own stored statement, read-only, never a statement the
// call sends. GetMessages answers the logged-on user's own messages.
// WriteMessage writes a message from the logged-on user to the named users
// through VelWriteMessages, the one routine that writes sys_message.
#include "dorvane/VelDorvaneCall.h"

#include <QStringList>
#include <QVector>

class TVelSysNotify {
public:
  // GetItems, QueryCount, GetMessages, WriteMessage, in that order.
  static QVector<TVelMethodDef> Methods();
};

// One message as the server writes it; the sender, date and time come from
// the call's session and the clock.
struct TVelMessage {
  QString Kind = QStringLiteral("系统消息");
  QString System;
  QString Function;
  QString Action;
  QString Content;
  qint64 RefId = 0;
};

// Bounds of one WriteMessage.
inline constexpr int kVelMaxMessageReceivers = 1000;
inline constexpr int kVelMaxMessageLength = 4000;

struct TVelMessageWrite {
  int Written = 0;
  QStringList Skipped;  // names that are no enabled user
};

// Writes one sys_message row per receiver, inside the caller's transaction:
// receivers are user names (blank ones and repeats passed over); a name
// that is no enabled user of the suite gets nothing and is named in
// Skipped. No receiver at all, more
// than kVelMaxMessageReceivers receivers or a content longer than
// kVelMaxMessageLength raise the user's message and write nothing.
TVelMessageWrite VelWriteMessages(TVelCallContext& c, const QStringList& receivers, const TVelMessage& message);
