#pragma once
// Compares two bills of materials as the business server answers them (rows
// with iLevel, sCode, nInRate, depth first, each after its parent). Rows
// match by the path of item codes from the top (the n-th occurrence of the
// same path matching the n-th). A matched row is "相同" or, when its
// nInRate differs, "用量不同"; a row only on the left is "删除", one only on
// the right "新增", and so is its whole branch. A difference counts once:
// a changed quantity once for both sides, an unmatched row once with its
// branch.
#include "platform/ado/VelRecordset.h"

#include <QString>
#include <vector>

struct TVelBomComparison {
  std::vector<QString> Left;   // the status of each left row, in row order
  std::vector<QString> Right;  // the same for the right rows
  int Differences = 0;
};

TVelBomComparison VelCompareBoms(const TVelRecordset& Left, const TVelRecordset& Right);
