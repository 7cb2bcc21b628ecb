#include "dorvane/objects/VelSysNotify.h"

#include "dorvane/objects/VelMethodTable.h"
#include "dorvane/schema/VelSuiteSchema.h"

namespace VelSysNotifyImpl {

// The session user's messages, newest first; whatever user the call names,
// only the logged-on one's.
void GetMessages(TVelCallContext& c) {
  c.Answer(c.Query(QStringLiteral("SELECT %1 FROM sys_message WHERE sUserName = ? ORDER BY dTrxDate DESC, tTrxTime DESC, rid DESC")
                       .arg(VelSelectList(QStringLiteral("sys_message"))),
                   {c.User.UserName}));
}

}  // namespace VelSysNotifyImpl

QVector<TVelMethodDef> TVelSysNotify::Methods() {
  using namespace VelSysNotifyImpl;
  // Reminder items, their counts and message writing come with the
  // reminder window and the document windows.
  return {VelMethod("GetItems", {}), VelMethod("QueryCount", {}), VelReading(VelMethod("GetMessages", GetMessages)),
          VelMethod("WriteMessage", {})};
}
