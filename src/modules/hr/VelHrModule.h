#pragma once
// The hr module, human resources and office: work calendars and shifts,
// punches, attendance and salary, exams, property charges, internal messages
// and office tasks.
//
// Where its parts go: logic without widgets in this folder (library
// velmor_modules_hr); windows and actions in widgets/
// (velmor_modules_hr_widgets, registered by RegisterHrClasses); operations,
// queries and table writers of the business server in src/dorvane/modules/hr/
// (registered by RegisterHrOperations, see
// dorvane/objects/VelModuleOperations.h); tests in tests/modules_hr/ and
// tests/dorvane/.
