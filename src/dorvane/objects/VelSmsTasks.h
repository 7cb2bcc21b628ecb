#pragma once
// The SMS outbox (sys_sms_task) as callers may write it: a new task is
// always the caller's, made today, waiting to be sent, whatever the call
// says; its mobile number must look like one; what the sender records
// (status, send time, result, tries) and who made the task when never
// change through a call.
#include "dorvane/objects/VelModuleOperations.h"

#include <functional>

namespace VelSmsTasks {
// An outbox table written this way (columns sKind, sPerson, dCreateDate,
// sStatus, sSendTime, sResult, iTries and an address column): Check
// answers the refusal of a bad address, empty when it is good.
struct TOutbox {
  QString Table;
  QString AddressColumn;
  std::function<QString(const QString&)> Check;
};
TVelTableWriter OutboxWriter(const TOutbox& box);
// The writer of sys_sms_task, registered once by the business server.
TVelTableWriter Writer();
// True for a number of "+", digits, blanks and "-" holding 5 to 20 digits.
bool IsMobileNumber(const QString& number);
}  // namespace VelSmsTasks
