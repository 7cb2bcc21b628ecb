#pragma once
// What the statement windows share without widgets: the running head/tail
// balance over a result, and the one table that says how a statement kind
// applies the result of a toolbar or tree-node action.
#include "core/utl_public.h"
#include "platform/ado/VelRecordset.h"

#include <QStringList>

// Running balance over Source for head and tail fields paired by order:
// a copy in which, per pair, tail k holds the sum of head + tail over rows
// 1..k and head k (k > 1) the new tail of row k-1. Null cells count as 0.
// Lists of unequal length raise "参与运算的蛇头和蛇尾字段数量必须相同。".
TVelRecordsetPtr CalcSnakeBalance(const TVelRecordsetPtr& Source, const QStringList& HeadFields, const QStringList& TailFields);

// The statement kinds and how each reacts to an action's result.
enum class TVelStatementKind { skGrid, skMultiColumn, skPlain, skRelated, skLookAhead, skHtml };

enum class TVelStatementReaction {
  srNothing,
  srOptionsRule,          // grid statement: options compared, columns rebuilt when changed, query
  srAppendRows,           // the output rows appended to the grid
  srClearMergeQuery,      // session cleared, output merged, query
  srMergeQuery,           // output merged into the session without clearing, query
  srDefaultsMergeQuery,   // session cleared, default options restored, output merged, query
  srSetRecordset          // the output becomes the grid's recordset
};

// The reaction of Kind to Result of a toolbar button (FromNode false) or
// of an action node (FromNode true).
TVelStatementReaction VelStatementReaction(TVelStatementKind Kind, bool FromNode, TVelActionResult Result);

// True when two option texts are the same, capitals ignored.
bool VelSameQueryOption(const QString& A, const QString& B);

// The full names a grouped grid shows: the group-by fields (";"-separated
// in GroupBy) and Statistics, without the multi-column base field. Empty
// when GroupBy names no field (every column is made then).
QStringList VelGroupedColumns(const QString& GroupBy, const QStringList& Statistics, const QString& MultiColumnBase);
// True when a column of that full name is left out under the grouped list.
bool VelSkipGroupedColumn(const QStringList& Grouped, const QString& FullName);

// The caption of a date-range menu entry without the accelerator that a
// menu adds ("本月(&M)" → "本月").
QString VelDateRangeCaption(const QString& Caption);
// The date-range entries of the menu in order ("-" is the separator).
QStringList VelDateRangeCaptions();
