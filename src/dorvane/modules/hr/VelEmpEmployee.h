#pragma once
// Employee-file operations of the business server:
// - "离职红冲" on emp_employee (the row's sEmpCode, the new sKind and
//   sStatus): takes an employee who left back into the file. Only an
//   employee with a stop date ("员工“%s”没有离职记录，不需要红冲。"); the
//   kind and status must be values of the dictionaries "<系统>-员工分类" and
//   "<系统>-员工状态" of the calling function's system; the stop date is
//   cleared and one operation-log line written. Answers the stored row.
#include "dorvane/objects/VelModuleOperations.h"

#include <QVector>

namespace VelEmpEmployee {

QVector<TVelModuleOperation> Operations();

}  // namespace VelEmpEmployee
