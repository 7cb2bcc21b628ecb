#pragma once
// What the actions that work through every row of their grid share: the
// columns a user may choose to change on many records, the walk over the
// rows by bookmark (a row that a change moves or filters away is neither
// met twice nor lost), the grid kept quiet while the walk runs, and the
// call that stores one row through the generic data service with the
// row's own stamp, so the server refuses a save over a later change.
#include "editors/VelGridColumn.h"
#include "runtime/widgets/VelActionButton.h"

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

class TVelDBGridEh;
class TVelProgressIndicator;
class Tcio_sys_data;

// A column offered for a change of many records: its caption (the column's
// title) and its field name without the table's prefix.
struct TVelUpdateCandidate {
  QString Caption;
  QString ShortName;
};

// The visible columns with a field, in column order, whose short name (the
// field name less a leading "<Table>_", capitals ignored) is none of the
// names of Skip (capitals ignored).
QVector<TVelUpdateCandidate> VelUpdateCandidates(const QVector<TVelGridColumn>& Columns, const QString& Table,
                                                 const QStringList& Skip);
// The system columns neither the smear nor the batch update offers; the
// smear leaves out "sequenceno", the batch update "sequence".
QStringList VelSimilarUpdateSkips();
QStringList VelBatchUpdateSkips();
// The short names of the chosen captions (one per line), in the order
// chosen; a caption that is no candidate is passed over.
QStringList VelCandidateNames(const QVector<TVelUpdateCandidate>& Candidates, const QString& Captions);
// The captions, one per line, each ended by CR LF.
QString VelCandidateCaptions(const QVector<TVelUpdateCandidate>& Candidates);

// Two values as texts, capitals ignored (Empty and Null read as "").
bool VelSameText(const QVariant& A, const QVariant& B);

// The record grid behind an action's grid face; null without one.
TVelDBGridEh* VelActionRecordGrid(const TVelBaseAction& Action);

// Raises "返回的记录集缺少字段：…" when the recordset lacks the field of a
// visible grid column (the check column aside).
void VelRequireGridColumns(const TVelDBGridEh& Grid, const QVariant& Recordset);

// Turns the grid's painting off for a run and its first sort marker off
// (the rows then keep their places while their values change); both come
// back, and the current row to the record it was on, when the run ends,
// however it ends.
class TVelQuietGridRun {
public:
  TVelQuietGridRun(TVelDBGridEh* Grid, bool ClearSortMarker);
  ~TVelQuietGridRun();
  TVelQuietGridRun(const TVelQuietGridRun&) = delete;
  TVelQuietGridRun& operator=(const TVelQuietGridRun&) = delete;

private:
  TVelDBGridEh* FGrid;
  int FSortColumn = -1;
  TVelSortMarker FSortMarker = smNoneEh;
  TVelBookmark FCurrent = 0;
};

// Visits every row of the grid in its order when the walk starts: Visit
// gets the 1-based position and the row count, with the row current in
// the grid; it answers false to stop. Rows gone from the view meanwhile
// are passed over.
void VelForEachGridRow(TVelDBGridEh& Grid, const std::function<bool(int Position, int Count)>& Visit);

// Runs Visit in the progress window Caption over the grid's selection as
// it is when the run starts (by bookmark, in the order selected), each row
// made current first; a row gone meanwhile is passed over. Visit gets the
// 1-based position, the count and the indicator and answers false to stop;
// the bar steps after each row.
void VelForEachSelectedRow(TVelDBGridEh& Grid, const QString& Caption,
                           const std::function<bool(int Position, int Count, TVelProgressIndicator* Progress)>& Visit);

// The row action base: a store of the current row through the data
// service, with the row (full and short names) as the record set, so the
// server compares the stamp the row was read with.
class TVelRowAction : public TVelActionButton {
  VEL_CLASS(TVelRowAction, TVelActionButton)
protected:
  // The action's table: "会话信息.操作表名", else the function's own.
  QString ActionTable() const;
  // The record check of the current row for that operation; a refusal is
  // shown and answers false.
  bool RowMayChange(const QString& Table, const QString& Operation);
  // RecordParam := the current row under its full and short names.
  // Answers the row's string under its short names (for TakeRowAsSession).
  QVariant TakeRowAsRecord(const QString& Table);
  // SessionParam := the current row under its short names (Row, as
  // TakeRowAsRecord answered it for this row, or read again when Empty),
  // with "rid", "会话信息.操作表名" and "会话信息.操作名称".
  void TakeRowAsSession(const QString& Table, const QString& Operation, const QVariant& Row = QVariant());
  // The location of the account suite.
  QString Location() const;
  // The returned record written into the current row (fields it has).
  void ShowStoredRow(const QVariant& Stored);
};
