/*
 * Holds what the actions on grid rows share: choosing the fields offered for an update, walking
 * over selected or all rows, and turning the current row into parameters. The walks note bookmarks
 * before the first visit and look each row up again, because a visit may change, move or remove
 * rows. TVelQuietGridRun keeps the grid from refreshing during such work and restores sort marker
 * and current row at its end. TVelRowAction fills the record parameters from the row first, and
 * the string it returns can then fill the session parameters without a second reading.
 */
#include "actions/widgets/VelRowActions.h"

#include "actions/widgets/VelInsertActions.h"
#include "actions/widgets/sys_field_sel_frm.h"
#include "base/VelError.h"
#include "base/VelVariant.h"
#include "editors/VelDBGridColumns.h"
#include "editors/widgets/VelDBGrids.h"
#include "editors/widgets/VelProgress.h"
#include "platform/dialogs/VelDialogs.h"

#include <QRegularExpression>
#include <algorithm>
#include <QSet>

namespace {

// Short names, without the table's prefix; they are compared with capitals ignored.
QStringList SystemSkips() {
  return {QStringLiteral("selectcol"), QStringLiteral("rid"),      QStringLiteral("orderno"),   QStringLiteral("irecno"),
          QStringLiteral("nreserve"),  QStringLiteral("breserve"), QStringLiteral("vid"),       QStringLiteral("hsystime"),
          QStringLiteral("howner"),    QStringLiteral("hcreater"), QStringLiteral("hcdate"),    QStringLiteral("hmodifier"),
          QStringLiteral("hmdate"),    QStringLiteral("hsheet"),   QStringLiteral("hstatus"),   QStringLiteral("hcmode"),
          QStringLiteral("hattach"),   QStringLiteral("hctrlid")};
}

// For table "abc", "ABC_name" becomes "name". An empty table leaves the field as it is; otherwise
// the head would be "_" and a name such as "_x" would lose its first character.
QString ShortName(const QString& Field, const QString& Table) {
  const QString head = Table + QLatin1Char('_');
  return !Table.isEmpty() && Field.startsWith(head, Qt::CaseInsensitive) ? Field.mid(head.size()) : Field;
}

}  // namespace

QStringList VelSimilarUpdateSkips() { return SystemSkips() << QStringLiteral("sequenceno"); }
QStringList VelBatchUpdateSkips() { return SystemSkips() << QStringLiteral("sequence"); }

QVector<TVelUpdateCandidate> VelUpdateCandidates(const QVector<TVelGridColumn>& Columns, const QString& Table,
                                                 const QStringList& Skip) {
  QVector<TVelUpdateCandidate> out;
  for (const TVelGridColumn& c : Columns) {
    if (!c.Visible || c.FieldName.trimmed().isEmpty()) continue;
    const QString name = ShortName(c.FieldName.trimmed(), Table);
    if (Skip.contains(name, Qt::CaseInsensitive)) continue;
    // A column without a title is offered under its short name, so each candidate has a caption to
    // be picked by.
    out.push_back({c.Title.isEmpty() ? name : c.Title, name});
  }
  return out;
}

// Turns the chosen captions, one a line, back into short names in the order of the lines. A line
// that matches no caption is dropped, a field named twice comes back once, and where two
// candidates share a caption the first is taken.
QStringList VelCandidateNames(const QVector<TVelUpdateCandidate>& Candidates, const QString& Captions) {
  QStringList names;
  for (const QString& line : VelTextLines(Captions)) {
    for (const TVelUpdateCandidate& c : Candidates)
      if (c.Caption == line) {
        if (!names.contains(c.ShortName, Qt::CaseInsensitive)) names << c.ShortName;
        break;
      }
  }
  return names;
}

QString VelCandidateCaptions(const QVector<TVelUpdateCandidate>& Candidates) {
  QStringList captions;
  for (const TVelUpdateCandidate& c : Candidates) captions << c.Caption;
  return VelLinesText(captions);
}

// Empty, Null and an empty text count as equal, and so do "a" and "A".
bool VelSameText(const QVariant& A, const QVariant& B) {
  auto text = [](const QVariant& v) { return VarIsEmptyOrNull(v) ? QString() : v.toString(); };
  return text(A).compare(text(B), Qt::CaseInsensitive) == 0;
}

// Null without a grid or when the grid object is of another class, so callers have to test the
// result.
TVelDBGridEh* VelActionRecordGrid(const TVelBaseAction& Action) {
  return Action.DBGrid() ? qobject_cast<TVelDBGridEh*>(Action.DBGrid()->GridObject()) : nullptr;
}

// Collects all missing columns before it throws, so that one message names them all. A value that
// holds no recordset passes without a check.
void VelRequireGridColumns(const TVelDBGridEh& Grid, const QVariant& Recordset) {
  const TVelRecordsetPtr rows = VarToRecordset(Recordset);
  if (!rows) return;
  QStringList missing;
  for (const TVelGridColumn& c : Grid.Columns()) {
    if (!c.Visible || c.FieldName.isEmpty() || c.FieldName.compare(QStringLiteral("selectcol"), Qt::CaseInsensitive) == 0) continue;
    if (!rows->HasField(c.FieldName)) missing << QStringLiteral("%1(%2)").arg(c.Caption(), c.FieldName);
  }
  if (!missing.isEmpty()) throw EVelError(QString::fromUtf8(kVelGridMissingFields) + missing.join(QLatin1Char('\r')));
}

TVelQuietGridRun::TVelQuietGridRun(TVelDBGridEh* Grid, bool ClearSortMarker) : FGrid(Grid) {
  if (!FGrid) return;
  // The current record is noted before the sort is taken off, since that can move it to another
  // row.
  if (const TVelRecordsetPtr& rows = FGrid->DataSet(); rows && !rows->IsEmpty() && rows->RecNo() > 0) FCurrent = rows->Bookmark();
  if (ClearSortMarker && !FGrid->SortMarkedColumns().isEmpty()) {
    // Only the first marked column is taken off; the destructor puts it back in front of the rest.
    FSortColumn = FGrid->SortMarkedColumns().first();
    FSortMarker = FGrid->Columns()[FSortColumn].SortMarker;
    FGrid->SetSortMarker(FSortColumn, smNoneEh);
    FGrid->ApplySortMarkers();
  }
  FGrid->Set_Refresh(false);
}

// Exceptions end inside, because one that left a destructor while another was under way would
// terminate the program.
TVelQuietGridRun::~TVelQuietGridRun() {
  if (!FGrid) return;
  try {
    FGrid->Set_Refresh(true);
    if (FSortColumn >= 0 && FSortColumn < FGrid->Columns().size()) {
      // The marker goes back in its place among the others.
      QList<int> order = FGrid->SortMarkedColumns();
      // Markers are set again from the front to restore their order: with column 2 taken off and 5
      // still marked, 5 is cleared, then 2 is set, then 5.
      QVector<TVelSortMarker> markers;
      for (int c : order) markers << FGrid->Columns()[c].SortMarker;
      for (int c : order) FGrid->SetSortMarker(c, smNoneEh);
      FGrid->SetSortMarker(FSortColumn, FSortMarker);
      for (int i = 0; i < order.size(); ++i) FGrid->SetSortMarker(order[i], markers[i]);
      FGrid->ApplySortMarkers();
    }
    const TVelRecordsetPtr& rows = FGrid->DataSet();
    // A record deleted in the meantime has no valid bookmark, and the grid then stays on the row
    // it is on.
    if (FCurrent && rows && rows->BookmarkValid(FCurrent)) {
      const int row = rows->ViewRowOf(FCurrent);
      if (row >= 0) FGrid->Set_Row(row + 1);
    }
  } catch (...) {
  }
}

// Visits the selected rows with a progress display, counting positions from 1. A visitor that
// returns false ends the walk at once.
void VelForEachSelectedRow(TVelDBGridEh& Grid, const QString& Caption,
                           const std::function<bool(int Position, int Count, TVelProgressIndicator* Progress)>& Visit) {
  // The selection as it is now: changing rows changes the grid's own list.
  const QVector<TVelBookmark> selected = Grid.SelectedBookmarks();
  const int max = int(selected.size());
  ExecuteWithProgress(Caption, max, [&](TVelProgressIndicator* progress, QObject*) {
    for (int i = 0; i < max; ++i) {
      // Fetched for each row, as a visit may have given the grid another recordset. A bookmark
      // that leads nowhere is passed over, but still steps the bar.
      const TVelRecordsetPtr rows = Grid.DataSet();
      if (rows && rows->GotoBookmark(selected[i])) {
        Grid.Set_Row(rows->RecNo());
        if (!Visit(i + 1, max, progress)) return;
      }
      progress->StepIt();
    }
  });
}

void VelForEachGridRow(TVelDBGridEh& Grid, const std::function<bool(int Position, int Count)>& Visit) {
  const TVelRecordsetPtr rows = Grid.DataSet();
  if (!rows) return;
  QVector<TVelBookmark> marks;
  marks.reserve(rows->RecordCount());
  // All rows are marked before the first visit, so a row added on the way is not visited and a
  // moved one is visited once.
  for (int r = 0; r < rows->RecordCount(); ++r) marks << rows->BookmarkAt(r);
  const int count = int(marks.size());
  for (int i = 0; i < count; ++i) {
    const TVelRecordsetPtr now = Grid.DataSet();
    const int row = now ? now->ViewRowOf(marks[i]) : -1;
    // A row no longer in view is skipped but keeps its number: if the second of three is gone, the
    // visitor gets 1 of 3 and then 3 of 3.
    if (row < 0) continue;
    Grid.Set_Row(row + 1);
    if (!Visit(i + 1, count)) return;
  }
}

// ---- TVelRowAction ------------------------------------------------------------------

QString TVelRowAction::ActionTable() const { return VelRecordActionTable(FunctionSchema(), GlobalParam, SessionParam); }

// Shows the refusal itself, so a caller only has to stop when the answer is false.
bool TVelRowAction::RowMayChange(const QString& Table, const QString& Operation) {
  const QString refusal = CheckRecordState(Table, Operation);
  if (refusal.isEmpty()) return true;
  VelDialogs::ShowInfo(refusal);
  return false;
}

// Fills the record parameters with the current row and returns the row under its short names, in
// the form TakeRowAsSession accepts.
QVariant TVelRowAction::TakeRowAsRecord(const QString& Table) {
  // The record is the row's full names merged, then its short names: each
  // merge sets every entry in turn with its value as text. Without a Null
  // blob (which a row string leaves out, so a merge leaves its name alone)
  // that is one pass over the entries, with no row string in between; the
  // short names come back with their texts, which merge as the row string
  // would into the cleared set TakeRowAsSession fills.
  if (DBGrid() && !DBGrid()->GridRowIsEmpty()) {
    const TVelRecordsetPtr rows = DBGrid()->GridDataSet();
    QStringList shortNames;
    QVariantList values;
    GetRecordsetRowEntries(*rows, DBGrid()->GridCurrentRow(), Table, shortNames, values);
    // One Empty value among the entries sends the whole row down the slower way below, through row
    // strings.
    if (std::none_of(values.cbegin(), values.cend(), [](const QVariant& v) { return VarIsEmpty(v); })) {
      // Converted first (a value that cannot be stored raises under its
      // short name, before the record changes); a field's full name takes
      // the same text.
      QList<QPair<QString, QVariant>> shortEntries, record;
      shortEntries.reserve(shortNames.size());
      record.reserve(2 * shortNames.size());
      for (qsizetype i = 0; i < shortNames.size(); ++i)
        shortEntries.append({shortNames[i], TVelParameters::StoredValue(shortNames[i], values[i])});
      // Entry i must belong to field i of the recordset. Three fields give six entries: three full
      // names first, then the three short ones.
      for (qsizetype i = 0; i < shortEntries.size(); ++i) record.append({rows->FieldDef(int(i)).Name, shortEntries[i].second});
      record += shortEntries;
      RecordParam.Clear();
      RecordParam.SetValues(record);
      TVelParameters row;
      row.SetValues(shortEntries);
      return row.Str();
    }
  }
  // Same result by merging: full names first, then short names, as above.
  const QVariant row = GetCurrentRecordParamStr(Table);
  RecordParam.Clear();
  RecordParam.AddParamstr(GetCurrentRecordParamStr(QString()));
  RecordParam.AddParamstr(row);
  return row;
}

// An Empty Row means that the current row is read from the grid. The table and operation are set
// last, because Clear would wipe them and a field of the same name could replace them.
void TVelRowAction::TakeRowAsSession(const QString& Table, const QString& Operation, const QVariant& Row) {
  SessionParam.Clear();
  SessionParam.AddParamstr(VarIsEmpty(Row) ? GetCurrentRecordParamStr(Table) : Row);
  VelSetRecordTarget(SessionParam, DBGrid(), Table, Operation);
}

QString TVelRowAction::Location() const { return GlobalParam.GetValue(QStringLiteral("帐套信息.帐套位置")).toString(); }

// A result that is no recordset, or one without rows, leaves the grid row as it is.
void TVelRowAction::ShowStoredRow(const QVariant& Stored) {
  const TVelRecordsetPtr row = VarToRecordset(Stored);
  if (DBGrid() && row && !row->IsEmpty()) DBGrid()->GridUpdateRecord(Stored);
}
