#pragma once
// The design object's reading of one data object's definition: for the
// definition checker its sys_data row and its sys_element rows, each a
// persisted recordset (GetDataDefine); the SELECT statement of a named
// statement row built from the object's elements (GenSqlString).
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

namespace VelDataDefine {

// The methods of the design object provided here (design level).
QVector<TVelMethodDef> Methods();

}  // namespace VelDataDefine
