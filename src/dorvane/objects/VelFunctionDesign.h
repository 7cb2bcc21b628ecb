#pragma once
// The design object's reading of one function's whole design: the twelve
// recordsets the script converter of the developer tools writes a
// definition script from (GetFunctionSchema); and the removal of one
// system's definitions before its design folders are loaded again
// (DeleteSystem).
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

namespace VelFunctionDesign {

// The methods of the design object provided here (design level).
QVector<TVelMethodDef> Methods();

}  // namespace VelFunctionDesign
