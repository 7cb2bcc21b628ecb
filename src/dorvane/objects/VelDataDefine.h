#pragma once
// The design object's reading of one data object's definition for the
// definition checker (GetDataDefine): its sys_data row and its sys_element
// rows, each a persisted recordset.
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

namespace VelDataDefine {

// The methods of the design object provided here (design level).
QVector<TVelMethodDef> Methods();

}  // namespace VelDataDefine
