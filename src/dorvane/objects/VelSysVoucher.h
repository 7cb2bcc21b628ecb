#pragma once
// The voucher object: a voucher (单据) is a head with its detail lines,
// stored as one unit. Its data design says where each part lives: head
// elements (group "基本") and line elements (group "明细" or "明细扩展").
// When the line elements name another table than the design's, the head
// is a row of the design's table and the lines are rows of theirs, joined
// by vid; otherwise one table holds the lines with the head's values
// repeated on every line of the same vid. The storage rule is described in
// docs/business-logic.md.
#include "dorvane/VelDorvaneCall.h"

struct TVelDataDesign;

#include <QVector>

class TVelSysVoucher {
public:
  // Save, SaveSingle, Delete, Update, QueryHead, in that order.
  static QVector<TVelMethodDef> Methods();
  // The data object's built-in query of a voucher design whose lines live
  // in a table of their own: every head with its lines (head columns
  // "<head>_<column>", line columns "<lines>_<column>"), one row per line
  // (a head without lines once), under the condition, ordered by the
  // head's orderno and rid, then the lines' order. Empty for any other
  // design.
  static QString RowsQuery(TVelCallContext& c, const TVelDataDesign& design, const QString& where);
  // The data object's update of a voucher design under "审核", "反审核",
  // "结案" or "反结案" when the function has no logic of that name: one
  // voucher moved from the operation's old status to its new one, or, for
  // "审核" with "hChecked" and no change of status asked, the audit flag of
  // one line. False (nothing done) when the call's design is no voucher
  // (kind "单据" with a vid).
  static bool ChangeStatus(TVelCallContext& c, const QString& op);
};
