#pragma once
// The design object's file methods: a data design written as a document
// (SaveDataAsXml) and read back (LoadDataDesign), data dictionary files
// (LoadDataDic) and data relation files (LoadRelation). Each load replaces
// the design, dictionary or relation of the file's name, binds every
// value and takes only attributes that name a column of the suite's table.
//
// The three loads parse their file in their Prepare step (FileParser),
// before the call takes the suite's write lock; the handler reads the
// parsed document and reports a parse failure only after the session and
// level checks.
#include "dorvane/VelDorvaneCall.h"

namespace VelDesignFiles {
// The Prepare step of a load: parses the session's "Xml", a file of the
// kind What names in messages ("数据设计文件").
TVelMethodHandler FileParser(const QString& What);
void SaveDataAsXml(TVelCallContext& c);
void LoadDataDesign(TVelCallContext& c);
void LoadDataDic(TVelCallContext& c);
void LoadRelation(TVelCallContext& c);
}  // namespace VelDesignFiles
