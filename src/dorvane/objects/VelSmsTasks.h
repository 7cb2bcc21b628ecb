#pragma once
// The SMS outbox (sys_sms_task) as callers may write it: a new task is
// always the caller's, made today, waiting to be sent, whatever the call
// says; its mobile number must look like one; what the sender records
// (status, send time, result, tries) and who made the task when never
// change through a call.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelSmsTasks {
// The writer of sys_sms_task, registered once by the business server.
TVelTableWriter Writer();
// True for a number of "+", digits, blanks and "-" holding 5 to 20 digits.
bool IsMobileNumber(const QString& number);
}  // namespace VelSmsTasks
