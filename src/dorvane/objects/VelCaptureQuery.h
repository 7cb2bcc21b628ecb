#pragma once
// Hand-over along a data relation: the check object's CaptureCheck and the
// query object's CaptureQuery.
//
// A hand-over copies records of the capture function's data (the source)
// into records of the function that opened it (the target, named by
// "功能信息.来源功能"). The relation "RelationName" pairs target fields
// (sSrcFieldName) with source columns (sDestFieldName): 匹配 pairs tell
// which target records stem from a source row, 平衡 pairs what is still
// owed.
#include "dorvane/VelDorvaneCall.h"

#include <QVector>

class TVelSysCheck {
public:
  static QVector<TVelMethodDef> Methods();
};

namespace VelCaptureQuery {
// Answers 1 when the relation exists, the user may use the capture
// function and holds "增加" of the target function; otherwise raises the
// reason.
void CaptureCheck(TVelCallContext& c);
// The capture function's rows as its "查询" reads them; with 平衡 pairs
// (S, D) every row also carries S = the sum of S over the target records
// matched to it and "D__Owed" = D - S, and rows with nothing owed are left
// out.
void CaptureQuery(TVelCallContext& c);
}  // namespace VelCaptureQuery
