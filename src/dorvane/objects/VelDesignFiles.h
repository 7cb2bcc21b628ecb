#pragma once
// The design object's file methods: a data design written as a document
// (SaveDataAsXml) and read back (LoadDataDesign), data dictionary files
// (LoadDataDic) and data relation files (LoadRelation). Each load replaces
// the design, dictionary or relation of the file's name, binds every
// value and takes only attributes that name a column of the suite's table.
#include "dorvane/VelDorvaneCall.h"

namespace VelDesignFiles {
void SaveDataAsXml(TVelCallContext& c);
void LoadDataDesign(TVelCallContext& c);
void LoadDataDic(TVelCallContext& c);
void LoadRelation(TVelCallContext& c);
}  // namespace VelDesignFiles
