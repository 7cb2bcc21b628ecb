#pragma once
// Work calendars and shift schedules on the business server.
//
// - The writer of atm_calendar: a day inserted again replaces the stored
//   one (so generating a calendar twice leaves one row per day).
// - The writer of atm_schedule: every schedule written by the data object
//   names a stored employee who had not left before the day, has readable
//   moments "yyyy-MM-dd hh:mm:ss" with the end after the start, is not the
//   employee's second schedule of that shift on that day and overlaps none
//   of the employee's other schedules.
// - The schedule changes, operations of every function on atm_schedule,
//   each whole or not at all in the call's transaction; each answers the
//   schedules it changed:
//   "员工调班" (sEmpCode, begdate, enddate, sShiftName): the employee's
//     schedules of the range take the shift, their moments rebuilt from
//     atm_shift;
//   "整体调班" (sDept and/or sGroup, begdate, enddate, sShiftName): the same
//     for every employee of the department and group;
//   "员工换班" (sEmpCode, sEmpCode2, dTrxDate): the two employees swap that
//     day's shifts;
//   "班次时间调整" (sShiftName, begdate, enddate): the shift's definition
//     applied again to its schedules of the range.
#include "dorvane/objects/VelModuleOperations.h"

namespace VelAtmSchedule {

TVelTableWriter CalendarWriter();
TVelTableWriter ScheduleWriter();
// The four schedule changes, for the table atm_schedule.
QVector<TVelModuleOperation> Operations();

}  // namespace VelAtmSchedule
