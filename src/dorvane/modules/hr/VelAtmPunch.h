#pragma once
// Punches on the business server: the writer of atm_checkin. Every punch
// the data object inserts has a date "yyyy-MM-dd" and a time "hh:mm:ss"
// that exist ("hh:mm" is completed with ":00"), else "打卡时间“%1 %2”不正确。";
// names a stored employee; takes its checking person and date from the
// log-on user and the server's day. A punch already stored (employee, date
// and time) is not stored a second time: the insert then answers no row;
// a change that would make one punch into another is refused.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelAtmPunch {

TVelTableWriter PunchWriter();

}  // namespace VelAtmPunch
